// WebP through libwebp; an animation gives its first frame as composed on the canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "image/details/decoders.hpp"
#include "image/details/pixel_buffer.hpp"

namespace kelpmoor_lib::image::details {
namespace {

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Takes the sides that decode_webp has already checked against the decode limit, and returns a
// copy of the first composed canvas in a buffer of its own.
DecodeResult first_frame(std::span<const uint8_t> bytes, uint32_t width, uint32_t height) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::unexpected(ImageError::Decoding);
    // Straight alpha, as in the still path; MODE_rgbA would premultiply it.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only borrows the input, so the bytes must stay valid until the decoder is deleted.
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    if (!decoder) return std::unexpected(ImageError::Decoding);
    WebPAnimInfo info;
    // The copy below reads as many bytes as the buffer for width × height holds, so a canvas of
    // other sides must not get that far.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != width ||
        info.canvas_height != height)
        return std::unexpected(ImageError::Decoding);
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        return std::unexpected(ImageError::Decoding);
    auto pixels = PixelBuffer::allocate(width, height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    // The frame belongs to the decoder and goes away with it on return, hence a copy.
    std::memcpy(pixels->data(), frame, pixels->size());
    return std::move(*pixels).image();
}

}  // namespace

DecodeResult decode_webp(std::span<const uint8_t> bytes) {
    WebPBitstreamFeatures features;
    // Sides are checked while still signed: cast to uint32_t, -1 would become 4294967295.
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK ||
        features.width <= 0 || features.height <= 0)
        return std::unexpected(ImageError::Decoding);
    const auto width = static_cast<uint32_t>(features.width);
    const auto height = static_cast<uint32_t>(features.height);
    // For an animation these are the canvas's sides, which the animation decoder allocates.
    if (!fits_decode_limit(width, height)) return std::unexpected(ImageError::Decoding);
    // Animations must branch off here, since the plain decoding call below handles still images
    // only.
    if (features.has_animation) return first_frame(bytes, width, height);

    auto pixels = PixelBuffer::allocate(width, height);
    if (!pixels) return std::unexpected(ImageError::Decoding);
    // Rows are packed without padding: 100 pixels take 400 bytes.
    const int stride = features.width * 4;
    // Fills the whole buffer or fails.
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels->data(), pixels->size(), stride) ==
        nullptr)
        return std::unexpected(ImageError::Decoding);
    return std::move(*pixels).image();
}

}  // namespace kelpmoor_lib::image::details
