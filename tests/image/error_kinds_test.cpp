// How the error kinds compose their texts: an inner text goes in unchanged, an image error
// inside a save shows as itself, and no two kinds share a text. The texts themselves are
// checked where a failure produces them (the command contract, the capture and paste tests).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <system_error>

#include "capture/capture_error.hpp"
#include "image/image_error.hpp"
#include "ocr/ocr_error.hpp"
#include "output/save_error.hpp"
#include "t3code/focus_error.hpp"

namespace {

using namespace kelpmoor_lib::capture;
using kelpmoor_lib::image::ImageError;
using kelpmoor_lib::ocr::OcrError;
using kelpmoor_lib::output::SaveError;
using kelpmoor_lib::t3code::FocusError;

TEST(ErrorKinds, InnerTextsGoInUnchanged) {
    const std::string inner = " XShm: \"kaputt\" ";  // no quoting, no trimming
    EXPECT_EQ(display_text(CaptureError::system(inner)), "Bildschirmaufnahme: " + inner);
    EXPECT_EQ(diagnostic(CaptureError::system(inner)), "System(" + inner + ")");

    EXPECT_EQ(display_text(SaveError::io("Is a directory")),
              "Speichern fehlgeschlagen: Is a directory");
    EXPECT_EQ(diagnostic(SaveError::io("Is a directory")), "Io(Is a directory)");
    // An operating-system error brings its own text.
    const auto code = std::make_error_code(std::errc::is_a_directory);
    EXPECT_EQ(display_text(SaveError::io(code)), display_text(SaveError::io(code.message())));

    EXPECT_EQ(display_text(OcrError{"out of range"}), "Texterkennung fehlgeschlagen: out of range");
    EXPECT_EQ(diagnostic(OcrError{"x"}), "OcrError(x)");
}

TEST(ErrorKinds, AnImageErrorWhileSavingShowsAsItself) {
    for (const ImageError e : {ImageError::Graphics, ImageError::Encoding, ImageError::Decoding}) {
        EXPECT_EQ(display_text(SaveError::image(e)), std::string(display_text(e)));
        EXPECT_EQ(diagnostic(SaveError::image(e)), "Image(" + std::string(diagnostic(e)) + ")");
    }
}

TEST(ErrorKinds, EveryKindHasItsOwnTexts) {
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {std::string(display_text(ImageError::Graphics)),
         std::string(diagnostic(ImageError::Graphics))},
        {std::string(display_text(ImageError::Encoding)),
         std::string(diagnostic(ImageError::Encoding))},
        {std::string(display_text(ImageError::Decoding)),
         std::string(diagnostic(ImageError::Decoding))},
        {display_text(CaptureError::timeout()), diagnostic(CaptureError::timeout())},
        {display_text(CaptureError::no_display()), diagnostic(CaptureError::no_display())},
        {display_text(CaptureError::no_window()), diagnostic(CaptureError::no_window())},
        {display_text(FocusError{}), diagnostic(FocusError{})},
    };
    std::set<std::string> displays, diagnostics;
    for (const auto& [display, diag] : kinds) {
        EXPECT_FALSE(display.empty());
        displays.insert(display);
        diagnostics.insert(diag);
    }
    EXPECT_EQ(displays.size(), kinds.size());
    EXPECT_EQ(diagnostics.size(), kinds.size());
}

}  // namespace
