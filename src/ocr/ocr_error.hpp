#pragma once
// The failure of text recognition: the recognition chain's text, or a failed size
// conversion's. display_text() is what a user sees, diagnostic() is for developers only.

#include <string>

namespace kelpmoor_lib::ocr {

struct OcrError {
    std::string message;
};

inline std::string display_text(const OcrError& error) {
    return "Texterkennung fehlgeschlagen: " + error.message;
}

inline std::string diagnostic(const OcrError& error) { return "OcrError(" + error.message + ")"; }

}  // namespace kelpmoor_lib::ocr
