#include <gtest/gtest.h>

#include <system_error>

#include "actions/save_error.hpp"
#include "capture/capture_error.hpp"
#include "image/image_error.hpp"
#include "ocr/ocr_error.hpp"
#include "t3code/focus_error.hpp"

namespace {

using namespace kelpmoor_lib::capture;
using kelpmoor_lib::actions::SaveError;
using kelpmoor_lib::image::ImageError;
using kelpmoor_lib::ocr::OcrError;
using kelpmoor_lib::t3code::FocusError;

TEST(ErrorKinds, DisplayAndDiagnosticTexts) {
    const struct {
        std::string display, diagnostic, expected_display, expected_diagnostic;
    } cases[] = {
        {std::string(display_text(ImageError::Graphics)),
         std::string(diagnostic(ImageError::Graphics)), "Bild konnte nicht verarbeitet werden",
         "Graphics"},
        {std::string(display_text(ImageError::Encoding)),
         std::string(diagnostic(ImageError::Encoding)), "Bild konnte nicht kodiert werden",
         "Encoding"},
        {std::string(display_text(ImageError::Decoding)),
         std::string(diagnostic(ImageError::Decoding)), "Datei ist kein lesbares Bild", "Decoding"},
        // The inner text goes in unchanged: no quotes, no trimming.
        {display_text(CaptureError::system(" XShm: \"kaputt\" ")),
         diagnostic(CaptureError::system(" XShm: \"kaputt\" ")),
         "Bildschirmaufnahme:  XShm: \"kaputt\" ", "System( XShm: \"kaputt\" )"},
        {display_text(CaptureError::timeout()), diagnostic(CaptureError::timeout()),
         "Die Bildschirmaufnahme hat nicht rechtzeitig geantwortet", "Timeout"},
        {display_text(CaptureError::no_display()), diagnostic(CaptureError::no_display()),
         "Kein Bildschirm gefunden", "NoDisplay"},
        {display_text(CaptureError::no_window()), diagnostic(CaptureError::no_window()),
         "Kein passendes Fenster gefunden", "NoWindow"},
        {display_text(SaveError::io("Is a directory")), diagnostic(SaveError::io("Is a directory")),
         "Speichern fehlgeschlagen: Is a directory", "Io(Is a directory)"},
        // An encoder failure while saving shows the image text alone.
        {display_text(SaveError::image(ImageError::Encoding)),
         diagnostic(SaveError::image(ImageError::Encoding)), "Bild konnte nicht kodiert werden",
         "Image(Encoding)"},
        {display_text(OcrError{"out of range integral type conversion attempted"}),
         diagnostic(OcrError{"x"}),
         "Texterkennung fehlgeschlagen: out of range integral type conversion attempted",
         "OcrError(x)"},
        {display_text(FocusError{}), diagnostic(FocusError{}),
         "Das Fenster ließ sich nicht nach vorn holen", "FocusError"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.display, c.expected_display);
        EXPECT_EQ(c.diagnostic, c.expected_diagnostic);
    }
    EXPECT_EQ(static_cast<int>(ImageError::Graphics), 0);
    EXPECT_EQ(static_cast<int>(ImageError::Encoding), 1);
    EXPECT_EQ(static_cast<int>(ImageError::Decoding), 2);
    static_assert(sizeof(ImageError) == 1);
    // An operating-system error brings its own text.
    EXPECT_EQ(
        display_text(SaveError::io(std::make_error_code(std::errc::is_a_directory))),
        "Speichern fehlgeschlagen: " + std::make_error_code(std::errc::is_a_directory).message());
}

}  // namespace
