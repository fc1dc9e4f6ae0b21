/*
 * Picks a decoder by the leading signature bytes and turns encoded data into an RGBA image.
 * decode_image calls decode_by_format, which asks sniff_format for the format and hands the whole
 * byte span to the matching decoder. Unknown content and exhausted memory both come back as a
 * Decoding error.
 */
#include "image/decode.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "image/details/decoders.hpp"

namespace kelpmoor_lib::image {
namespace {

// The size check comes first, so input shorter than the signature counts as no match and is not
// read past its end.
bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> prefix,
                 std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Makes a byte array from a literal at compile time. N counts the terminating NUL, which is left
// out, so "BM" gives two bytes.
template <std::size_t N>
constexpr std::array<uint8_t, N - 1> sig(const char (&text)[N]) {
    std::array<uint8_t, N - 1> out{};
    for (std::size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(text[i]);
    return out;
}

constexpr std::array<uint8_t, 8> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
constexpr auto kGif87 = sig("GIF87a");
constexpr auto kGif89 = sig("GIF89a");
constexpr auto kRiff = sig("RIFF");
constexpr auto kWebp = sig("WEBP");
constexpr std::array<uint8_t, 4> kTiffLe{'I', 'I', 0x2A, 0x00};
constexpr std::array<uint8_t, 4> kTiffBe{'M', 'M', 0x00, 0x2A};
constexpr auto kBmp = sig("BM");

}  // namespace

ImageFormat sniff_format(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, kPng)) return ImageFormat::Png;
    if (starts_with(bytes, kJpeg)) return ImageFormat::Jpeg;
    if (starts_with(bytes, kGif87) || starts_with(bytes, kGif89)) return ImageFormat::Gif;
    // RIFF is a container shared with other formats, and bytes 4 to 7 hold its length, so the WEBP
    // tag at byte 8 must match too.
    if (starts_with(bytes, kRiff) && starts_with(bytes, kWebp, 8)) return ImageFormat::WebP;
    if (starts_with(bytes, kTiffLe) || starts_with(bytes, kTiffBe)) return ImageFormat::Tiff;
    if (starts_with(bytes, kBmp)) return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

namespace {

details::DecodeResult decode_by_format(std::span<const uint8_t> bytes) {
    switch (sniff_format(bytes)) {
        case ImageFormat::Png:
            return details::decode_png(bytes);
        case ImageFormat::Jpeg:
            return details::decode_jpeg(bytes);
        case ImageFormat::Gif:
            return details::decode_gif(bytes);
        case ImageFormat::WebP:
            return details::decode_webp(bytes);
        case ImageFormat::Tiff:
            return details::decode_tiff(bytes);
        case ImageFormat::Bmp:
            return details::decode_bmp(bytes);
        case ImageFormat::Unknown:
            break;
    }
    // Reached for Unknown, whose case leaves the switch.
    return std::unexpected(ImageError::Decoding);
}

}  // namespace

std::expected<DecodedImage, ImageError> decode_image(std::span<const uint8_t> bytes) {
    // Covers the decoder call and the building of the result, so a failed allocation in either
    // reaches the caller as an error value and not as an exception.
    try {
        auto result = decode_by_format(bytes);
        if (!result) return std::unexpected(result.error());
        return DecodedImage{std::move(*result), 1.0};
    } catch (const std::bad_alloc&) {
        // Within the size limit memory can still run out; that is an unreadable image too.
        return std::unexpected(ImageError::Decoding);
    }
}

}  // namespace kelpmoor_lib::image
