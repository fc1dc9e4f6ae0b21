#pragma once
// The failures of screen and window capture. A plain value that owns its data; display_text()
// is all a user ever sees of it (a notification body or a command reply), diagnostic() is for
// developers only. A placeholder takes the inner text unchanged.

#include <string>
#include <utility>
#include <variant>

namespace kelpmoor_lib::capture {

struct CaptureError {
    struct System {
        std::string message;  // the capture library's or recorder's own message
    };
    struct Timeout {};
    struct NoDisplay {};
    struct NoWindow {};
    std::variant<System, Timeout, NoDisplay, NoWindow> kind;

    static CaptureError system(std::string message) { return {System{std::move(message)}}; }
    static CaptureError timeout() { return {Timeout{}}; }
    static CaptureError no_display() { return {NoDisplay{}}; }
    static CaptureError no_window() { return {NoWindow{}}; }
};

// What a user sees.

inline std::string display_text(const CaptureError& error) {
    struct Visit {
        std::string operator()(const CaptureError::System& s) const {
            return "Bildschirmaufnahme: " + s.message;
        }
        std::string operator()(CaptureError::Timeout) const {
            return "Die Bildschirmaufnahme hat nicht rechtzeitig geantwortet";
        }
        std::string operator()(CaptureError::NoDisplay) const { return "Kein Bildschirm gefunden"; }
        std::string operator()(CaptureError::NoWindow) const {
            return "Kein passendes Fenster gefunden";
        }
    };
    return std::visit(Visit{}, error.kind);
}

// The diagnostic form: variant name, then its field in parentheses.

inline std::string diagnostic(const CaptureError& error) {
    struct Visit {
        std::string operator()(const CaptureError::System& s) const {
            return "System(" + s.message + ")";
        }
        std::string operator()(CaptureError::Timeout) const { return "Timeout"; }
        std::string operator()(CaptureError::NoDisplay) const { return "NoDisplay"; }
        std::string operator()(CaptureError::NoWindow) const { return "NoWindow"; }
    };
    return std::visit(Visit{}, error.kind);
}

}  // namespace kelpmoor_lib::capture
