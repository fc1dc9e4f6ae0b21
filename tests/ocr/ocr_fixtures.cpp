// Builds the RGBA images the recognition tests read. Text goes through a temporary file to a
// pango-view child process, and its PNG is decoded and pasted onto a canvas of the requested size;
// QR codes are scaled up from ZXing's module matrix. solid() and paste() serve render_text() and
// also let tests compose pages. The macro must come before the ZXing headers for them to see it.
#define ZX_USE_UTF8 1
#include "ocr/ocr_fixtures.hpp"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fakes/temp_folder.hpp"
#include "image/decode.hpp"

namespace kelpmoor_test {

using kelpmoor_lib::image::RgbaImage;
using kelpmoor_lib::image::SharedImage;

std::optional<SharedImage> render_text(const std::string& text, const TextLook& look) {
    const TempFolder dir;
    const auto text_file = dir / "text.txt";
    const auto png = dir / "text.png";
    write_text(text_file, text);
    const std::string fg = look.dark ? "#e8e8e8" : "#1e1e1e";
    const std::string bg = look.dark ? "#2b2b2b" : "#ffffff";
    const std::string font = fmt::format("--font=DejaVu Sans {}px", look.pixel_size);
    // The argument strings are built before fork(), so the child has nothing left to do but exec.
    const std::string fore = "--foreground=" + fg, back = "--background=" + bg;
    const std::string in = text_file.string(), out = "--output=" + png.string();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("pango-view", "pango-view", "-q", "--dpi=96", "--margin=12", "--hinting=full",
               font.c_str(), fore.c_str(), back.c_str(), out.c_str(), in.c_str(),
               static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit() ends the child without running the test program's
        // exit handlers or flushing its copied stdio buffers, and the non-zero status becomes
        // nullopt in the parent.
        _exit(127);
    }
    int status = 0;
    // The fork check must come first: waitpid() with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in_png(png, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in_png)), {});
    auto decoded = kelpmoor_lib::image::decode_image(bytes);
    if (!decoded) return std::nullopt;
    // Same colour as the background given to pango-view, so the padding shows no edge.
    const uint32_t rgb = look.dark ? 0x2b2b2b : 0xffffff;
    return paste(solid(static_cast<uint32_t>(look.width), static_cast<uint32_t>(look.height), rgb),
                 decoded->image, 0, 0);
}

SharedImage render_qr(const std::string& text, int module, bool inverted) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(4);
    const auto matrix = writer.encode(text, 0, 0);  // one pixel per module
    const uint32_t w = static_cast<uint32_t>(matrix.width() * module);
    const uint32_t h = static_cast<uint32_t>(matrix.height() * module);
    std::vector<uint8_t> px(std::size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Integer division maps a block of pixels to one module: with module 4, x 0 to 3 read
            // column 0 and x 4 reads column 1. module must be positive.
            const bool set = matrix.get(static_cast<int>(x) / module, static_cast<int>(y) / module);
            // Inverting flips the quiet zone too, so an inverted code carries its own black
            // border.
            const uint8_t v = (set != inverted) ? 0 : 255;
            auto* p = &px[(std::size_t{y} * w + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return RgbaImage::make(w, h, std::move(px));
}

SharedImage solid(uint32_t width, uint32_t height, uint32_t rgb) {
    std::vector<uint8_t> px(std::size_t{width} * height * 4);
    // The casts keep the low byte: 0x112233 gives 0x11, 0x22, 0x33.
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(rgb >> 16);
        px[i + 1] = static_cast<uint8_t>(rgb >> 8);
        px[i + 2] = static_cast<uint8_t>(rgb);
        px[i + 3] = 255;
    }
    return RgbaImage::make(width, height, std::move(px));
}

// Works on a copy, so dst stays as it was. Pixels are overwritten, alpha included, not blended. In
// a dst 300 wide, x = 290 leaves room for 10 source columns.
SharedImage paste(const SharedImage& dst, const SharedImage& src, uint32_t x, uint32_t y) {
    std::vector<uint8_t> px(dst->pixels().begin(), dst->pixels().end());
    for (uint32_t row = 0; row < src->height() && y + row < dst->height(); ++row)
        for (uint32_t col = 0; col < src->width() && x + col < dst->width(); ++col)
            for (int c = 0; c < 4; ++c)
                px[((std::size_t{y} + row) * dst->width() + x + col) * 4 + c] =
                    src->pixels()[(std::size_t{row} * src->width() + col) * 4 + c];
    return RgbaImage::make(dst->width(), dst->height(), std::move(px));
}

}  // namespace kelpmoor_test
