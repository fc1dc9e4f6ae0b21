#pragma once
// Where a region dragged in the overlay goes when it is not delivered as a capture: text and
// QR recognition, the recording frame, or the paste into "T3 Code". Each runs on the delivery
// worker of a finished selection and answers its error's display text.

#include <cstdint>
#include <expected>
#include <string>

#include "actions/program.hpp"
#include "geometry/logical.hpp"
#include "image/rgba_image.hpp"
#include "ocr/recognize.hpp"

namespace kelpmoor_lib::actions {

enum class RecognitionKind : uint8_t { Text, Code, Nothing };

inline RecognitionKind recognition_kind(ocr::Found found) {
    switch (found) {
        case ocr::Found::Text:
            return RecognitionKind::Text;
        case ocr::Found::Code:
            return RecognitionKind::Code;
        case ocr::Found::Nothing:
            break;
    }
    return RecognitionKind::Nothing;
}

// What the region held: a QR code's or the recognised text's content, or nothing.
struct Recognition {
    RecognitionKind found = RecognitionKind::Nothing;
    std::string text;

    bool operator==(const Recognition&) const = default;
};

// What recognize_and_copy's outcome means for the region: the recognition failure's display
// text, or "Zwischenablage: {}" when the found text could not be written (as the paste says),
// so no "Text kopiert" follows a copy that did not happen.
inline std::expected<Recognition, std::string> recognition_outcome(
    std::expected<ocr::Recognized, ocr::OcrError> found) {
    if (!found) return std::unexpected(ocr::display_text(found.error()));
    if (!found->copied) return std::unexpected("Zwischenablage: " + found->copied.error());
    return Recognition{recognition_kind(found->found), std::move(found->text)};
}

// Reads codes, else text, from the cropped region (device pixels) and puts what it found on
// the clipboard. The caller shows the notification.
std::expected<Recognition, std::string> recognize_and_copy(const Program& program,
                                                           const image::SharedImage& crop);

// Pastes the cropped region (device pixels) into the outside application "T3 Code".
std::expected<void, std::string> paste_into_t3(const Program& program,
                                               const image::SharedImage& crop);

// Opens the recording frame and bar around rect (logical, in that display's overlay
// coordinates) on the display with this id and logical desktop frame; a second press starts.
std::expected<void, std::string> prepare_recording(const Program& program, uint32_t display_id,
                                                   const geometry::LogicalRect& display_frame,
                                                   const geometry::LogicalRect& rect);

}  // namespace kelpmoor_lib::actions
