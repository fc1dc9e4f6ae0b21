#pragma once
// System-wide key combinations: a grabber takes a resolved key chord and calls its handler
// on every press of that combination anywhere on the desktop.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelpmoor_lib::platform {

// Modifier bits of a chord, in our own numbering (the system's masks are looked up).
enum KeyModifier : uint8_t {
    kModControl = 1,
    kModAlt = 2,
    kModShift = 4,
    kModSuper = 8,
};

// A key combination as the accelerator parser resolved it.
struct KeyChord {
    uint8_t modifiers = 0;  // KeyModifier bits
    // The key's symbol on its first level (X keysym numbering, equal to GDK's keyvals).
    uint32_t keysym = 0;
    // Evdev scancode of a physical key code (KeyA, F5, ...); none for a bare character.
    std::optional<uint16_t> scancode;
    // A key of the writing system (letters, digits, punctuation): its symbol follows the
    // layout, so the physical key counts even when it shows another symbol there.
    bool layout_key = false;
    std::string key_name;  // the key as written, for failure texts

    bool same_keys(const KeyChord& other) const {
        return modifiers == other.modifiers && keysym == other.keysym && scancode == other.scancode;
    }
};

// Failure texts every grabber uses for the same situations.
inline constexpr std::string_view kKeyTakenElsewhere =
    "Das Kürzel ist schon von einem anderen Programm belegt";
inline constexpr std::string_view kKeyTakenHere = "Das Kürzel ist schon vergeben";
inline std::string key_not_on_keyboard(std::string_view key_name) {
    return "Die Taste „" + std::string(key_name) + "“ gibt es auf dieser Tastatur nicht";
}

using GrabId = uint64_t;

class KeyGrabber {
  public:
    virtual ~KeyGrabber() = default;

    // Grabs the chord system-wide. on_press runs once per press of the combination (not on
    // release, not on auto-repeat), on the grabber's own thread. Main thread. Fails with a
    // German text when the key is missing or the combination is taken, here or elsewhere.
    virtual std::expected<GrabId, std::string> grab(const KeyChord& chord,
                                                    std::function<void()> on_press) = 0;

    // Releases one grab; an unknown id is ignored. Main thread.
    virtual void ungrab(GrabId id) = 0;

    // Releases every grab of this grabber. Main thread. Fails with the system's text; the
    // grabs are forgotten either way.
    virtual std::expected<void, std::string> ungrab_all() = 0;
};

}  // namespace kelpmoor_lib::platform
