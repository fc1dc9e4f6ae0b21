/*
 * Keeps images and their details in a map behind one mutex. The insert variants all go through
 * store, which takes the given id or draws the next one; png fills in missing PNG bytes on demand
 * and caches them in the entry. Replaced and removed entries are moved out under the lock and
 * freed after it, so releasing large buffers does not hold up other threads.
 */
#include "shots/shots.hpp"

#include "image/encode.hpp"

namespace kelpmoor_lib::shots {

ShotInfo Shots::insert(image::SharedImage image, double scale, std::vector<uint8_t> png,
                       std::string mime) {
    // The pointer is non-null even for an empty vector, so png() hands out these bytes and never
    // encodes this shot.
    return store(std::nullopt, std::move(image), scale,
                 std::make_shared<const std::vector<uint8_t>>(std::move(png)), std::move(mime));
}

ShotInfo Shots::insert_frozen(image::SharedImage image, double scale) {
    return store(std::nullopt, std::move(image), scale, nullptr, "image/png");
}

// Only advances the counter: once 7 is reserved, an insert takes 8, and insert_frozen_as(7) later
// fills 7 without touching the counter.
uint32_t Shots::reserve_id() {
    std::lock_guard lock(mutex_);
    return ++counter_;  // unsigned: wraps from u32 max to 0 by design
}

ShotInfo Shots::insert_frozen_as(uint32_t id, image::SharedImage image, double scale) {
    return store(id, std::move(image), scale, nullptr, "image/png");
}

ShotInfo Shots::store(std::optional<uint32_t> id, image::SharedImage image, double scale,
                      PngBytes bytes, std::string mime) {
    // The image must not be null: its size is read here, before the lock.
    ShotInfo info{0, image->width(), image->height(), scale};
    Shot dropped;  // a replaced shot (only after wrap-around) is freed outside the lock
    {
        std::lock_guard lock(mutex_);
        info.id = id ? *id : ++counter_;  // unsigned: wraps from u32 max to 0 by design
        // For a new id this creates an empty entry, so dropped then receives nothing to free.
        auto& slot = shots_[info.id];
        dropped = std::move(slot);
        slot = Shot{std::move(bytes), std::move(image), std::move(mime), info};
    }
    return info;
}

void Shots::set_current(uint32_t id) {
    Shot dropped;
    {
        std::lock_guard lock(mutex_);
        auto previous = current_;
        // With 3 current, setting 5 erases 3; setting 5 again erases nothing.
        current_ = id;
        if (previous && *previous != id) {
            if (auto it = shots_.find(*previous); it != shots_.end()) {
                dropped = std::move(it->second);
                shots_.erase(it);
            }
        }
    }
}

std::optional<ShotInfo> Shots::info(uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (auto it = shots_.find(id); it != shots_.end()) return it->second.info;
    return std::nullopt;
}

std::optional<std::pair<image::SharedImage, double>> Shots::image(uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (auto it = shots_.find(id); it != shots_.end())
        return std::pair{it->second.image, it->second.info.scale};
    return std::nullopt;
}

bool Shots::remove_unless_current(uint32_t id) {
    Shot dropped;
    {
        std::lock_guard lock(mutex_);
        // False stands for two cases, the current shot and an id that is not stored.
        if (current_ && *current_ == id) return false;
        auto it = shots_.find(id);
        if (it == shots_.end()) return false;
        dropped = std::move(it->second);
        shots_.erase(it);
    }
    return true;
}

std::optional<ShotInfo> Shots::current_info() const {
    std::lock_guard lock(mutex_);
    if (!current_) return std::nullopt;
    if (auto it = shots_.find(*current_); it != shots_.end()) return it->second.info;
    return std::nullopt;
}

std::expected<PngBytes, image::ImageError> Shots::png(uint32_t id, threads::Bands& bands) {
    image::SharedImage frozen;
    {
        std::lock_guard lock(mutex_);
        auto it = shots_.find(id);
        if (it == shots_.end()) return nullptr;
        if (it->second.png) return it->second.png;
        frozen = it->second.image;
    }
    // Runs unlocked, so two callers may encode the same shot at once; the first to store wins. A
    // failure is not remembered, and the next call tries again.
    auto encoded = image::encode_png(*frozen, bands);
    if (!encoded) return std::unexpected(encoded.error());
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*encoded));
    std::lock_guard lock(mutex_);
    // The map may have changed, so the old iterator is not reused. frozen still holds its image,
    // so a new image cannot have the same address and the comparison below reliably recognises the
    // shot.
    auto it = shots_.find(id);
    // Another caller may have encoded it meanwhile (the same bytes), or it was removed.
    if (it == shots_.end() || it->second.image != frozen) return bytes;
    if (!it->second.png) it->second.png = std::move(bytes);
    return it->second.png;
}

}  // namespace kelpmoor_lib::shots
