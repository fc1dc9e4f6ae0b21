#include "lib/hotkey_service.hpp"

#include "actions/runner.hpp"
#include "platform/linux/key_grabber_x11.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib {
namespace {

std::vector<hotkeys::HotkeyBinding> bindings_of(const settings::Hotkeys& h) {
    const std::optional<std::string>* values[] = {
        &h.fullscreen,   &h.area, &h.t3Area, &h.repeatArea,       &h.anyWindow,
        &h.activeWindow, &h.ocr,  &h.record, &h.recordFullscreen, &h.showApp,
    };
    std::vector<hotkeys::HotkeyBinding> bindings;
    for (std::size_t i = 0; i < hotkeys::kHotkeyActions.size(); ++i)
        bindings.push_back({std::string(hotkeys::kHotkeyActions[i].action_id), *values[i]});
    return bindings;
}

}  // namespace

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
    return registry_->register_hotkeys(bindings_of(hotkeys));
}

void HotkeyService::suspend() {
    if (registry_) registry_->unregister_hotkeys();
}

}  // namespace kelpmoor_lib
