#pragma once
// The three ways an image leaves the program after a capture or an edit: to the clipboard, to
// a new file in the save folder, to a file the user named. Used by the delivery of a capture
// and by the page's export commands. Any thread; no state.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

#include "clipboard/clipboard.hpp"
#include "image/encode.hpp"
#include "image/rgba_image.hpp"
#include "output/save_error.hpp"
#include "settings/settings.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::output {

// PNG of every pixel onto the clipboard. Fails when encoding fails (Image) or the clipboard
// write fails (Clipboard, logged as well). The clipboard is taken while the PNG is encoded
// (encode_while_offered, on a thread from runner).
std::expected<void, SaveError> copy_capture(threads::Runner& runner,
                                            clipboard::Clipboard& clipboard,
                                            const image::SharedImage& image);

// Takes the clipboard for the PNG of every pixel while a thread from runner encodes it, so the
// program owns the clipboard once the image exists instead of after the encoding (at 4K most
// of the time from hotkey to clipboard); a paste that asks earlier waits for the bytes.
// Without that thread, encodes first and sets the clipboard after. Answers the PNG; once it
// is made, `written` holds the clipboard's answer (a failure logged already).
std::expected<image::EncodedBytes, image::ImageError> encode_while_offered(
    threads::Runner& runner, clipboard::Clipboard& clipboard, const image::SharedImage& image,
    clipboard::Result& written);

// Downscaled when asked, encoded as PNG or JPEG (saveFormat, auto by colour variety), written
// to a new file in the save folder. Answers the file's path. Large images are resized and
// encoded in bands on bands.
std::expected<std::filesystem::path, SaveError> save_capture(threads::Bands& bands,
                                                             const image::SharedImage& image,
                                                             double scale,
                                                             const settings::Settings& settings);

// Downscaled when asked, JPEG for a .jpg/.jpeg name (any case), else PNG, written to exactly
// target (replaced atomically; its folder is not created). Bands as for save_capture.
std::expected<void, SaveError> save_capture_as(threads::Bands& bands,
                                               const image::SharedImage& image, double scale,
                                               const settings::Settings& settings,
                                               const std::filesystem::path& target);

// ---- the rules, exposed for tests ----

// The size a save writes for scale > 1 with downscale on: each side divided by the scale,
// rounded half away from zero, at least 1. None: keep the image as it is.
std::optional<std::pair<uint64_t, uint64_t>> downscaled_size(uint64_t width, uint64_t height,
                                                             double scale, bool downscale);

// The auto format rule: at most 160000 evenly spaced pixels sampled; JPEG when more than a
// fifth of them are distinct RGBA values.
bool prefers_jpeg(const image::RgbaImage& image);

// Save-as format: the file name's extension is jpg or jpeg, ASCII case-insensitively.
bool names_jpeg(const std::filesystem::path& target);

}  // namespace kelpmoor_lib::output
