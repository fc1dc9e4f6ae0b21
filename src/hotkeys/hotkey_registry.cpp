/*
 * Pairs the settings' hotkey fields with actions by position and binds the set ones through a key
 * grabber. A registration releases everything first, then tries each accelerator in turn; one that
 * fails to parse or to grab is noted both as a text for the caller and as an action in refused_,
 * and the rest are still tried. Suspending is a release plus a flag that the next registration
 * clears.
 */
#include "hotkeys/hotkey_registry.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "hotkeys/accelerator.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::hotkeys {

namespace {

// The record's fields in the order of kHotkeyActions.
template <class Record>
auto fields_of(Record& h) {
    std::array values = {
        &h.fullscreen,   &h.area, &h.t3Area, &h.repeatArea,       &h.anyWindow,
        &h.activeWindow, &h.ocr,  &h.record, &h.recordFullscreen, &h.showApp,
    };
    // This checks the count only. Two entries swapped in the list above would still compile and
    // give each of the two actions the other's accelerator.
    static_assert(values.size() == kHotkeyActions.size());
    return values;
}

}  // namespace

std::vector<HotkeyBinding> bindings_of(const settings::Hotkeys& h) {
    const auto values = fields_of(h);
    std::vector<HotkeyBinding> bindings;
    for (std::size_t i = 0; i < kHotkeyActions.size(); ++i)
        bindings.push_back({kHotkeyActions[i].action, *values[i]});
    return bindings;
}

settings::Hotkeys without(const settings::Hotkeys& hotkeys, std::span<const action::Action> gone) {
    settings::Hotkeys kept = hotkeys;
    // The pointers lead into the copy, so the resets leave the caller's record unchanged.
    const auto values = fields_of(kept);
    for (std::size_t i = 0; i < kHotkeyActions.size(); ++i)
        if (std::ranges::find(gone, kHotkeyActions[i].action) != gone.end()) values[i]->reset();
    return kept;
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
    refused_.clear();
    std::vector<std::string> failures;
    for (const HotkeyBinding& binding : bindings) {
        if (!binding.accelerator) continue;
        const std::string& text = *binding.accelerator;
        auto chord = parse_accelerator(text);
        if (!chord) {
            failures.push_back(fmt::format("{}: {}", text, chord.error()));
            refused_.push_back(binding.action);
            continue;
        }
        // The callback runs later on the grabber's thread, so it carries its own copies of the
        // function and the action and needs neither this object nor bindings.
        auto grabbed =
            grabber_.grab(*chord, [run = run_action_, action = binding.action] { run(action); });
        if (!grabbed) {
            failures.push_back(fmt::format("{}: {}", text, grabbed.error()));
            refused_.push_back(binding.action);
        }
    }
    return failures;
}

void HotkeyRegistry::unregister_hotkeys() {
    release_all();
    // refused_ stays as the last registration left it.
    suspended_ = true;
}

}  // namespace kelpmoor_lib::hotkeys
