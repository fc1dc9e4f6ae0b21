#define ZX_USE_UTF8 1
#include "ocr/qr.hpp"

#include <ZXing/ReadBarcode.h>

#include <climits>

namespace kelpmoor_lib::ocr {
namespace {

std::vector<std::string> read_codes(const GreyImage& grey) {
    if (grey.width == 0 || grey.height == 0 || grey.width > INT_MAX || grey.height > INT_MAX)
        return {};
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true).setTryRotate(false);
    const ZXing::ImageView view(grey.pixels.data(), static_cast<int>(grey.width),
                                static_cast<int>(grey.height), ZXing::ImageFormat::Lum);
    std::vector<std::string> texts;
    for (const auto& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid()) texts.push_back(result.text());
    return texts;
}

}  // namespace

std::vector<std::string> decode_qr_codes(const GreyImage& grey) {
    auto codes = read_codes(grey);
    if (codes.empty()) codes = read_codes(inverted(grey));
    return codes;
}

}  // namespace kelpmoor_lib::ocr
