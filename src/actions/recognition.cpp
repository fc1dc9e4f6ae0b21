/*
 * Runs code and text recognition on one image, copies what it found and reports it.
 * recognize_and_copy does the work and hands back the recognition; recognize_region turns that
 * into one of three notifications, or passes the error on without notifying.
 */
#include "actions/recognition.hpp"

namespace kelpmoor_lib::actions {

std::expected<ocr::Recognition, std::string> recognize_and_copy(const Program& program,
                                                                const image::RgbaImage& image) {
    auto found = ocr::recognize(image, program.qr_reader, program.text_engine,
                                program.runner.bands(), program.store.get().ocrRemoveLineBreaks);
    if (!found) return std::unexpected(ocr::display_text(found.error()));
    if (found->found == ocr::Found::Nothing) return *found;  // the clipboard stays as it was
    auto copied = program.clipboard.set_text(found->text);
    clipboard::log_clipboard_error(copied);
    if (!copied) return std::unexpected("Zwischenablage: " + copied.error());
    return *found;
}

std::expected<void, std::string> recognize_region(const Program& program,
                                                  const image::SharedImage& crop) {
    auto found = recognize_and_copy(program, *crop);
    if (!found) return std::unexpected(std::move(found.error()));
    switch (found->found) {
        case ocr::Found::Text:
            program.notify("Text kopiert", recognition_excerpt(found->text));
            break;
        case ocr::Found::Code:
            program.notify("QR-Code kopiert", recognition_excerpt(found->text));
            break;
        // Finding nothing counts as success: the user gets a notification, the caller no error.
        case ocr::Found::Nothing:
            program.notify("Kein Text erkannt", "Im gewählten Bereich wurde kein Text gefunden.");
            break;
    }
    return {};
}

std::string recognition_excerpt(std::string_view text) {
    constexpr std::size_t kLimit = 120;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A scalar value starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Tested before counting, so a text of exactly 120 scalars comes back whole. With 121
        // times "ä" (two bytes each) the last one starts at byte 240, and cutting there splits no
        // character.
        if (scalars == kLimit) return std::string(text.substr(0, i)) + "…";
        ++scalars;
    }
    return std::string(text);
}

}  // namespace kelpmoor_lib::actions
