#pragma once
// The shot store: every captured, loaded or pinned image under a u32 id, and the current shot
// (the last delivered result). One mutex; every operation holds it only for the map access.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/image_error.hpp"
#include "image/rgba_image.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::shots {

struct ShotInfo {
    uint32_t id = 0;
    uint64_t width = 0;   // image pixels
    uint64_t height = 0;  // image pixels
    double scale = 1.0;   // device pixels per logical pixel

    bool operator==(const ShotInfo&) const = default;
};

using PngBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct Shot {
    PngBytes png;  // none yet for a frozen display until its PNG is asked for
    image::SharedImage image;
    std::string mime;
    ShotInfo info;
};

class Shots {
  public:
    // Stores a new shot under the next id (1 for the first; wraps after u32 max). Never
    // changes the current shot.
    ShotInfo insert(image::SharedImage image, double scale, std::vector<uint8_t> png,
                    std::string mime);

    // Stores a frozen display under the next id, like insert; its PNG is encoded only when
    // png() first asks for it (the overlay paints from the pixels, so most are never encoded).
    ShotInfo insert_frozen(image::SharedImage image, double scale);
    // The next id, taken now for a frozen display grabbed later (its overlay is made while the
    // grab runs); insert_frozen_as stores it. An id never stored holds nothing.
    uint32_t reserve_id();
    ShotInfo insert_frozen_as(uint32_t id, image::SharedImage image, double scale);

    // Makes id current; the previous current shot, when different, is dropped. id need not be
    // in the store.
    void set_current(uint32_t id);

    std::optional<ShotInfo> info(uint32_t id) const;
    // The shared image and its scale; the reference outlives a later removal.
    std::optional<std::pair<image::SharedImage, double>> image(uint32_t id) const;
    // Drops id unless it is the current shot.
    // True when the shot was there and is now gone.
    bool remove_unless_current(uint32_t id);

    // Info of the current shot; none when no id is current or its shot is gone.
    std::optional<ShotInfo> current_info() const;
    // The PNG bytes of a shot, shared (no copy under the lock); nullptr when id is gone. A
    // frozen display's are encoded by the first caller, outside the lock, and kept; the
    // encoder's error when that fails; a large one is encoded in bands on bands. Any thread.
    std::expected<PngBytes, image::ImageError> png(uint32_t id, threads::Bands& bands);

  private:
    // Under id, or the next one when none is given.
    ShotInfo store(std::optional<uint32_t> id, image::SharedImage image, double scale,
                   PngBytes bytes, std::string mime);

    mutable std::mutex mutex_;
    std::optional<uint32_t> current_;
    std::unordered_map<uint32_t, Shot> shots_;
    uint32_t counter_ = 0;
};

}  // namespace kelpmoor_lib::shots
