#include "clipboard/clipboard.hpp"

#include <mutex>

#include "image/decode.hpp"
#include "image/encode.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::clipboard {

void copy_image_to_clipboard(Clipboard& clipboard, std::span<const uint8_t> bytes) {
    auto decoded = image::decode_image(bytes);
    if (!decoded) {
        KM_LOG_WARN(kTarget, "Zwischenablage: Bild nicht lesbar");
        return;
    }
    const auto& img = *decoded->image;
    const auto width = img.width();
    const auto height = img.height();
    std::vector<uint8_t> png;
    if (image::sniff_format(bytes) == image::ImageFormat::Png) {
        png.assign(bytes.begin(), bytes.end());
    } else {
        auto encoded = image::encode_png(img);
        if (!encoded) {
            KM_LOG_WARN(kTarget, "Zwischenablage: Bild nicht lesbar");
            return;
        }
        png = std::move(*encoded);
    }
    log_clipboard_error(clipboard.set_png(std::move(png), width, height));
}

Result Clipboard::offer_png(PendingPng png, uint32_t width, uint32_t height) {
    const PngBytes bytes = png.get();
    if (!bytes) return std::unexpected(std::string("no image data"));
    return set_png(*bytes, width, height);
}

void log_clipboard_error(const Result& result) {
    if (!result) KM_LOG_WARN(kTarget, "Zwischenablage: {}", result.error());
}

namespace {

class Unavailable final : public Clipboard {
  public:
    Result set_png(std::vector<uint8_t>, uint32_t, uint32_t) override { return fail(); }
    Result set_text(std::string) override { return fail(); }
    std::optional<std::vector<uint8_t>> read_png() override { return std::nullopt; }

  private:
    static Result fail() { return std::unexpected("Zwischenablage ist noch nicht verfügbar"); }
};

std::mutex g_mutex;
std::shared_ptr<Clipboard> g_clipboard;

}  // namespace

std::shared_ptr<Clipboard> system_clipboard() {
    std::lock_guard lock(g_mutex);
    if (!g_clipboard) g_clipboard = std::make_shared<Unavailable>();
    return g_clipboard;
}

void install_system_clipboard(std::shared_ptr<Clipboard> clipboard) {
    std::lock_guard lock(g_mutex);
    g_clipboard = std::move(clipboard);
}

}  // namespace kelpmoor_lib::clipboard
