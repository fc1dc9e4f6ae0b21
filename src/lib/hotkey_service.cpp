/*
 * Connects the key grabber to the registry, sends pressed hotkeys to the main loop, and, when no
 * grabber could be opened, keeps the reason and reports it at each registration.
 */
#include "lib/hotkey_service.hpp"

#include "logging/log.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib {

HotkeyService::HotkeyService(Grabber grabber, std::function<void(action::Action)> run_action) {
    if (!grabber) {
        unavailable_ = grabber.error();
        return;
    }
    grabber_ = std::move(*grabber);
    registry_ = std::make_unique<hotkeys::HotkeyRegistry>(
        *grabber_, [run = std::move(run_action)](action::Action action) {
            // Called on the grabber's thread: the action starts from the main loop.
            shell::post_to_main([run, action] { run(action); });
        });
}

std::vector<std::string> HotkeyService::register_hotkeys(const settings::Hotkeys& hotkeys) {
    const auto bindings = hotkeys::bindings_of(hotkeys);
    if (!registry_) return hotkeys::failures_without_grabber(bindings, unavailable_);
    return registry_->register_hotkeys(bindings);
}

void HotkeyService::resume_if_suspended(const settings::Hotkeys& hotkeys) {
    // Hotkeys that are still bound are left alone, so a reload without a suspension changes
    // nothing.
    if (!registry_ || !registry_->suspended()) return;
    KM_LOG_INFO("kelpmoor_lib::hotkeys", "Kürzel nach neu geladener Seite wieder gebunden");
    for (const auto& failure : register_hotkeys(hotkeys))
        KM_LOG_WARN("kelpmoor_lib::hotkeys", "Kürzel nicht verfügbar: {}", failure);
}

void HotkeyService::suspend() {
    if (registry_) registry_->unregister_hotkeys();
}

}  // namespace kelpmoor_lib
