#pragma once
// The program's global hotkeys: binds each set accelerator to its action through a key
// grabber and reports the ones that could not be bound.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "action/action.hpp"
#include "platform/key_grabber.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::hotkeys {

// Which setting binds which action, in registration order.
struct HotkeyField {
    std::string_view field;  // key in the settings' hotkeys record
    action::Action action;
};
inline constexpr std::array<HotkeyField, 10> kHotkeyActions = {{
    {"fullscreen", action::Action::CaptureFullscreen},
    {"area", action::Action::CaptureArea},
    {"t3Area", action::Action::CaptureAreaT3},
    {"repeatArea", action::Action::CaptureRepeatArea},
    {"anyWindow", action::Action::CaptureAnyWindow},
    {"activeWindow", action::Action::CaptureActiveWindow},
    {"ocr", action::Action::RecognizeText},
    {"record", action::Action::RecordArea},
    {"recordFullscreen", action::Action::RecordFullscreen},
    {"showApp", action::Action::ShowApp},
}};

// One action and its accelerator text; none: no hotkey.
struct HotkeyBinding {
    action::Action action;
    std::optional<std::string> accelerator;
};

// The settings' hotkeys as bindings, in registration order.
std::vector<HotkeyBinding> bindings_of(const settings::Hotkeys& hotkeys);

// The record with the hotkeys of these actions unset: what the program really answers to.
settings::Hotkeys without(const settings::Hotkeys& hotkeys, std::span<const action::Action> gone);

// What registering answers when no key grabber could be opened: one "{accelerator}: {reason}"
// per set accelerator, in order.
std::vector<std::string> failures_without_grabber(std::span<const HotkeyBinding> bindings,
                                                  std::string_view reason);

class HotkeyRegistry {
  public:
    // run_action receives the action of a pressed hotkey, on the grabber's thread; the caller
    // hands it on to the main loop.
    using RunAction = std::function<void(action::Action)>;

    HotkeyRegistry(platform::KeyGrabber& grabber, RunAction run_action)
        : grabber_(grabber), run_action_(std::move(run_action)) {}

    // Releases every hotkey, then binds each set accelerator in order. Returns one text
    // "{accelerator}: {reason}" per accelerator that could not be bound, in order. Also
    // serves resuming after a suspension. Main thread.
    std::vector<std::string> register_hotkeys(std::span<const HotkeyBinding> bindings);

    // Releases every hotkey until the next register_hotkeys (suspension while the settings
    // page records a combination). Main thread.
    void unregister_hotkeys();

    // True from unregister_hotkeys until the next register_hotkeys: the program has no
    // hotkeys while a page records one.
    bool suspended() const { return suspended_; }

    // The actions whose accelerator the last register_hotkeys could not bind, in order.
    const std::vector<action::Action>& refused() const { return refused_; }

  private:
    void release_all();

    platform::KeyGrabber& grabber_;
    RunAction run_action_;
    bool suspended_ = false;
    std::vector<action::Action> refused_;
};

}  // namespace kelpmoor_lib::hotkeys
