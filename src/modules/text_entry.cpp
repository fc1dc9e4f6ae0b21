// Built into the text module only (tovrin-ocr.so).
#include "modules/text_entry.hpp"

#include <new>
#include <string_view>

#include "ocr/qr.hpp"
#include "ocr/tesseract_pool.hpp"

extern "C" kelpmoor_lib::ocr::TextEngine* km_make_text_engine(
    const char* build, const std::function<std::string()>* languages,
    kelpmoor_lib::threads::Runner* runner) {
    // build is tested for null before the comparison, because a string_view may not be built from
    // a null pointer.
    if (build == nullptr || languages == nullptr || runner == nullptr ||
        std::string_view(build) != KM_MODULE_BUILD)
        return nullptr;
    // A failed allocation gives nullptr, the same answer as a refused build tag, so the program's
    // side has one case to handle.
    return new (std::nothrow) kelpmoor_lib::ocr::TesseractPool(*runner, *languages);
}

extern "C" kelpmoor_lib::ocr::QrReader* km_make_qr_reader(const char* build) {
    if (build == nullptr || std::string_view(build) != KM_MODULE_BUILD) return nullptr;
    return new (std::nothrow) kelpmoor_lib::ocr::ZxingQrReader();
}
