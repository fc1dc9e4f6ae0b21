#include "hotkeys/hotkey_registry.hpp"

#include <fmt/format.h>

#include <iterator>

#include "hotkeys/accelerator.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::hotkeys {

std::vector<HotkeyBinding> bindings_of(const settings::Hotkeys& h) {
    const std::optional<std::string>* values[] = {
        &h.fullscreen,   &h.area, &h.t3Area, &h.repeatArea,       &h.anyWindow,
        &h.activeWindow, &h.ocr,  &h.record, &h.recordFullscreen, &h.showApp,
    };
    static_assert(std::size(values) == kHotkeyActions.size());
    std::vector<HotkeyBinding> bindings;
    for (std::size_t i = 0; i < kHotkeyActions.size(); ++i)
        bindings.push_back({kHotkeyActions[i].action, *values[i]});
    return bindings;
}

std::vector<std::string> failures_without_grabber(std::span<const HotkeyBinding> bindings,
                                                  std::string_view reason) {
    std::vector<std::string> failures;
    for (const HotkeyBinding& binding : bindings)
        if (binding.accelerator)
            failures.push_back(fmt::format("{}: {}", *binding.accelerator, reason));
    return failures;
}

namespace {
constexpr const char* kTarget = "kelpmoor_lib::hotkeys";
}

void HotkeyRegistry::release_all() {
    if (auto released = grabber_.ungrab_all(); !released)
        KM_LOG_WARN(kTarget, "Kürzel konnten nicht gelöst werden: {}", released.error());
}

std::vector<std::string> HotkeyRegistry::register_hotkeys(std::span<const HotkeyBinding> bindings) {
    release_all();
    suspended_ = false;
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
            grabber_.grab(*chord, [run = run_action_, action = binding.action] { run(action); });
        if (!grabbed) failures.push_back(fmt::format("{}: {}", text, grabbed.error()));
    }
    return failures;
}

void HotkeyRegistry::unregister_hotkeys() {
    release_all();
    suspended_ = true;
}

}  // namespace kelpmoor_lib::hotkeys
