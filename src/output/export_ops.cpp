/*
 * Turns a captured image into bytes for the clipboard or a file. Both saves share one path:
 * downscale if asked, choose JPEG or PNG, encode, write, with each step's failure turned into a
 * SaveError. Copying never downscales and runs two things at once, a thread that encodes the PNG
 * and the clipboard offer that waits for its bytes through a future.
 */
#include "output/export_ops.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_set>

#include "files/save_file.hpp"
#include "files/save_folder.hpp"
#include "image/encode.hpp"
#include "image/resize.hpp"

namespace kelpmoor_lib::output {

namespace {

constexpr uint64_t kMaxSamples = 160000;

// Divides one side by the scale: 1920 at 1.5 gives 1280, and 1081 at 2 gives 540.5, rounded to
// 541.
uint64_t scaled_side(uint64_t side, double scale) {
    const double v = std::round(static_cast<double>(side) / scale);  // half away from zero
    if (!(v > 1.0)) return 1;  // negative, zero and NaN count as 0, then at least 1
    // As a double this constant is 2^64, the first value that no longer fits; converting it or
    // anything larger to uint64_t would be undefined.
    if (v >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

std::expected<image::SharedImage, SaveError> prepared(threads::Bands& bands,
                                                      const image::SharedImage& image, double scale,
                                                      bool downscale) {
    auto size = downscaled_size(image->width(), image->height(), scale, downscale);
    // No size means no resizing: the given image goes on to the encoder as it is.
    if (!size) return image;
    auto resized = image::resize_image(image, size->first, size->second, bands);
    if (!resized) return std::unexpected(SaveError::image(resized.error()));
    return std::move(*resized);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::optional<std::pair<uint64_t, uint64_t>> downscaled_size(uint64_t width, uint64_t height,
                                                             double scale, bool downscale) {
    // Written as a negated comparison so that a NaN scale also means no downscaling.
    if (!downscale || !(scale > 1.0)) return std::nullopt;
    return std::pair{scaled_side(width, scale), scaled_side(height, scale)};
}

bool prefers_jpeg(const image::RgbaImage& image) {
    const uint64_t n = uint64_t{image.width()} * uint64_t{image.height()};
    if (n == 0) return false;
    // Rounded up, so the samples never exceed the cap: 3840 × 2160 is 8294400 pixels, giving step
    // 52 and 159508 samples. Up to 160000 pixels the step is 1 and every pixel counts.
    const uint64_t step = std::max<uint64_t>(1, (n + kMaxSamples - 1) / kMaxSamples);
    const auto pixels = image.pixels();
    std::unordered_set<uint32_t> distinct;
    distinct.reserve(static_cast<std::size_t>(std::min(n, kMaxSamples)));
    uint64_t samples = 0;
    for (uint64_t i = 0; i < n; i += step) {
        uint32_t value;
        // Copies the four bytes of a pixel into one integer without relying on the buffer's
        // alignment. Byte order does not matter, as values are only compared for equality.
        std::memcpy(&value, pixels.data() + i * 4, 4);
        distinct.insert(value);
        ++samples;
    }
    // With 159508 samples JPEG needs at least 31902 distinct values. Exactly a fifth still gives
    // PNG.
    return static_cast<double>(distinct.size()) / static_cast<double>(samples) > 0.2;
}

bool names_jpeg(const std::filesystem::path& target) {
    const std::string ext = target.extension().string();  // ".jpg", "" for ".bashrc"
    if (ext.size() < 2) return false;
    const std::string_view name = std::string_view(ext).substr(1);
    return ascii_iequals(name, "jpg") || ascii_iequals(name, "jpeg");
}

std::expected<void, SaveError> copy_capture(threads::Runner& runner,
                                            clipboard::Clipboard& clipboard,
                                            const image::SharedImage& image) {
    // The bytes are made from this image: no need to decode them again to check them.
    clipboard::Result written;
    auto png = encode_while_offered(runner, clipboard, image, written);
    // Checked before written, which holds no clipboard answer when the encoding failed.
    if (!png) return std::unexpected(SaveError::image(png.error()));
    if (!written) return std::unexpected(SaveError::clipboard(std::move(written.error())));
    return {};
}

std::expected<image::EncodedBytes, image::ImageError> encode_while_offered(
    threads::Runner& runner, clipboard::Clipboard& clipboard, const image::SharedImage& image,
    clipboard::Result& written) {
    const uint32_t width = image->width(), height = image->height();
    using Encoded = std::expected<image::EncodedBytes, image::ImageError>;
    // Outlives the encoding thread, which fulfils it whatever happens.
    std::promise<clipboard::PngBytes> made;
    // Written by the encoding thread and read here only after the join, which is what orders the
    // two accesses without a lock.
    std::optional<Encoded> encoded;
    auto encoding = runner.start_joined("encode", [&made, &encoded, &image, &runner] {
        encoded = image::encode_png(*image, runner.bands());
        try {
            // The clipboard gets a vector of its own, so the encoded result stays whole for the
            // return value. A null pointer tells it that there is no PNG.
            made.set_value(*encoded ? std::make_shared<const std::vector<uint8_t>>(**encoded)
                                    : nullptr);
        } catch (...) {
            made.set_exception(std::current_exception());
        }
    });
    // With no thread nothing would fulfil the promise, so the offer is not made; the finished
    // bytes are set directly.
    if (!encoding) {
        auto png = image::encode_png(*image, runner.bands());
        if (!png) return png;
        written = clipboard.set_png(*png, width, height);
        clipboard::log_clipboard_error(written);
        return png;
    }
    auto offered = clipboard.offer_png(made.get_future().share(), width, height);
    encoding->join();
    Encoded png = std::move(*encoded);
    // When encoding failed, the clipboard's answer is dropped and written stays untouched; the
    // caller gets the image error instead.
    if (png) {
        clipboard::log_clipboard_error(offered);
        written = std::move(offered);
    }
    return png;
}

std::expected<std::filesystem::path, SaveError> save_capture(threads::Bands& bands,
                                                             const image::SharedImage& image,
                                                             double scale,
                                                             const settings::Settings& settings) {
    auto ready = prepared(bands, image, scale, settings.downscaleOnSave);
    if (!ready) return std::unexpected(std::move(ready.error()));
    // Judged on the pixels that will be written, after any downscaling. Any format setting other
    // than Auto gives PNG, and the same flag picks the extension below, so name and content agree.
    const bool jpeg = settings.saveFormat == settings::SaveFormat::Auto && prefers_jpeg(**ready);
    auto bytes = image::encode_image(*ready, jpeg, bands);
    if (!bytes) return std::unexpected(SaveError::image(bytes.error()));
    const auto folder = files::save_folder(settings.saveFolder);
    auto path = files::save_image_file(folder, *bytes, jpeg ? "jpg" : "png");
    if (!path) return std::unexpected(SaveError::io(path.error(), folder));
    return std::move(*path);
}

std::expected<void, SaveError> save_capture_as(threads::Bands& bands,
                                               const image::SharedImage& image, double scale,
                                               const settings::Settings& settings,
                                               const std::filesystem::path& target) {
    // The name alone decides here: saveFormat is not consulted, and of the settings only
    // downscaleOnSave counts. "shot.JPG" gives JPEG, "shot.jpg.png" gives PNG.
    const bool jpeg = names_jpeg(target);
    auto ready = prepared(bands, image, scale, settings.downscaleOnSave);
    if (!ready) return std::unexpected(std::move(ready.error()));
    auto bytes = image::encode_image(*ready, jpeg, bands);
    if (!bytes) return std::unexpected(SaveError::image(bytes.error()));
    if (auto written = files::save_image_as(target, *bytes); !written)
        return std::unexpected(SaveError::io(written.error(), target.parent_path()));
    return {};
}

}  // namespace kelpmoor_lib::output
