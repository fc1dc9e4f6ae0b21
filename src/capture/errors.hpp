#pragma once
// The failure kinds of the capture pipeline besides ImageError. Each is a plain value that owns
// its data; display_text() is all a user ever sees of it (a notification body or a command
// reply), diagnostic() is for developers only. A placeholder takes the inner text unchanged.

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "image/image_error.hpp"

namespace kelpmoor_lib::capture {

using image::ImageError;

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

struct SaveError {
    struct Io {
        std::string message;  // the operating system's text of the failed call
    };
    std::variant<Io, ImageError> kind;

    static SaveError io(std::string message) { return {Io{std::move(message)}}; }
    static SaveError io(const std::error_code& code) { return {Io{code.message()}}; }
    static SaveError image(ImageError error) { return {error}; }
};

struct OcrError {
    std::string message;  // the recognition chain's text, or a failed size conversion's
};

struct FocusError {};

// ---- display texts ----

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

inline std::string display_text(const SaveError& error) {
    if (const auto* io = std::get_if<SaveError::Io>(&error.kind))
        return "Speichern fehlgeschlagen: " + io->message;
    return std::string(image::display_text(std::get<ImageError>(error.kind)));
}

inline std::string display_text(const OcrError& error) {
    return "Texterkennung fehlgeschlagen: " + error.message;
}

inline std::string display_text(FocusError) {
    return "Das Fenster ließ sich nicht nach vorn holen";
}

// ---- diagnostic forms: variant name, then its field in parentheses ----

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

inline std::string diagnostic(const SaveError& error) {
    if (const auto* io = std::get_if<SaveError::Io>(&error.kind)) return "Io(" + io->message + ")";
    return "Image(" + std::string(image::diagnostic(std::get<ImageError>(error.kind))) + ")";
}

inline std::string diagnostic(const OcrError& error) { return "OcrError(" + error.message + ")"; }

inline std::string diagnostic(FocusError) { return "FocusError"; }

}  // namespace kelpmoor_lib::capture
