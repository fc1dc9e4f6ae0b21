#include "fakes/fake_desktop.hpp"

#include <fmt/format.h>

#include <mutex>

namespace kelpmoor_lib::platform::fake {

namespace {

image::SharedImage solid(uint32_t width, uint32_t height, uint8_t tone) {
    std::vector<uint8_t> pixels(std::size_t{width} * height * 4, tone);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return image::RgbaImage::make(width, height, std::move(pixels));
}

}  // namespace

std::expected<image::SharedImage, std::string> FakeStills::grab_display(
    uint32_t display_id, geometry::PhysicalRect rect) {
    {
        std::lock_guard lock(grabs_mutex);
        display_grabs.push_back(display_id);
    }
    if (const auto it = display_errors.find(display_id); it != display_errors.end())
        return std::unexpected(it->second);
    auto image = solid(rect.width, rect.height, static_cast<uint8_t>(display_id));
    if (after_display_grab) after_display_grab(display_id);
    return image;
}

std::expected<image::SharedImage, std::string> FakeStills::grab_window(uint32_t window_id,
                                                                       WindowRead /*read*/) {
    {
        std::lock_guard lock(grabs_mutex);
        window_grabs.push_back(window_id);
    }
    const auto it = window_sizes.find(window_id);
    if (it == window_sizes.end()) return std::unexpected(fmt::format("no window {}", window_id));
    return solid(it->second.width, it->second.height, static_cast<uint8_t>(window_id));
}

}  // namespace kelpmoor_lib::platform::fake
