#include "lib/hotkey_service.hpp"

#include "actions/runner.hpp"
#include "logging/log.hpp"
#include "platform/linux/key_grabber_x11.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib {

HotkeyService::HotkeyService(shell::App app) : app_(app) {
    auto grabber = platform::x11::X11KeyGrabber::open();
    if (!grabber) {
        unavailable_ = grabber.error();
        return;
    }
    grabber_ = std::move(*grabber);
    registry_ = std::make_unique<hotkeys::HotkeyRegistry>(*grabber_, [app](const std::string& id) {
        // Called on the grabber's thread: the action starts from the main loop.
        shell::post_to_main([app, id] {
            if (auto action = actions::parse_action(id)) actions::dispatch_action(app, *action);
        });
    });
}

std::vector<std::string> HotkeyService::register_hotkeys(const settings::Hotkeys& hotkeys) {
    if (!registry_) return {unavailable_};
    return registry_->register_hotkeys(hotkeys::bindings_of(hotkeys));
}

void HotkeyService::resume_if_suspended(const settings::Hotkeys& hotkeys) {
    if (!registry_ || !registry_->suspended()) return;
    KM_LOG_INFO("kelpmoor_lib::hotkeys", "Kürzel nach neu geladener Seite wieder gebunden");
    for (const auto& failure : register_hotkeys(hotkeys))
        KM_LOG_WARN("kelpmoor_lib::hotkeys", "Kürzel nicht verfügbar: {}", failure);
}

void HotkeyService::suspend() {
    if (registry_) registry_->unregister_hotkeys();
}

}  // namespace kelpmoor_lib
