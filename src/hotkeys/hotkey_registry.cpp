#include "hotkeys/hotkey_registry.hpp"

#include <fmt/format.h>

#include "hotkeys/accelerator.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::hotkeys {
namespace {
constexpr const char* kTarget = "kelpmoor_lib::hotkeys";
}

void HotkeyRegistry::release_all() {
    if (auto released = grabber_.ungrab_all(); !released)
        KM_LOG_WARN(kTarget, "Kürzel konnten nicht gelöst werden: {}", released.error());
}

std::vector<std::string> HotkeyRegistry::register_hotkeys(std::span<const HotkeyBinding> bindings) {
    release_all();
    std::vector<std::string> failures;
    for (const HotkeyBinding& binding : bindings) {
        if (!binding.accelerator) continue;
        const std::string& text = *binding.accelerator;
        auto chord = parse_accelerator(text);
        if (!chord) {
            failures.push_back(fmt::format("{}: {}", text, chord.error()));
            continue;
        }
        auto grabbed =
            grabber_.grab(*chord, [run = run_action_, action = binding.action_id] { run(action); });
        if (!grabbed) failures.push_back(fmt::format("{}: {}", text, grabbed.error()));
    }
    return failures;
}

void HotkeyRegistry::unregister_hotkeys() { release_all(); }

}  // namespace kelpmoor_lib::hotkeys
