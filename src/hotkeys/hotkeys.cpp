/*
 * Serves the hotkeys in one of three ways, fixed by the constructor: a registry over a key
 * grabber, the desktop's own shortcuts, or neither, with the reason kept for the failure texts.
 * The registry reports its failures at once, while the desktop's answer comes later through a
 * callback. The refusals from both are kept under mutex_, because other threads may ask for them
 * while the main thread registers.
 */
#include "hotkeys/hotkeys.hpp"

#include "hotkeys/shortcut_requests.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::hotkeys {

Hotkeys::Hotkeys(Grabber grabber, std::function<void(action::Action)> run_action) {
    if (!grabber) {
        unavailable_ = grabber.error();
        return;
    }
    grabber_ = std::move(*grabber);
    // The registry keeps a reference to the grabber, so the grabber is moved into its member
    // first; being declared before registry_, it is also destroyed after it.
    registry_ = std::make_unique<HotkeyRegistry>(*grabber_, std::move(run_action));
}

Hotkeys::Hotkeys(platform::GlobalShortcuts& shortcuts,
                 std::function<void(action::Action)> run_action,
                 std::function<void()> answer_changed)
    : shortcuts_(&shortcuts),
      run_action_(std::move(run_action)),
      answer_changed_(std::move(answer_changed)) {}

std::vector<std::string> Hotkeys::register_hotkeys(const settings::Hotkeys& hotkeys) {
    if (shortcuts_) {
        auto requests = shortcut_requests(hotkeys);
        // The same shortcuts again (a page that reloaded): a new binding would only have the
        // desktop ask its user once more.
        if (requests == bound_) return {};
        bound_ = requests;
        shortcuts_->bind(
            std::move(requests),
            [run = run_action_](std::string_view id) {
                if (const auto action = action::parse_action(id)) run(*action);
            },
            [this](bool taken) {
                bool changed = false;
                {
                    std::lock_guard lock(mutex_);
                    // True only when the answer flips: a first refusal compares false with false
                    // and counts, a first acceptance compares false with true and does not.
                    changed = desktop_refused_ == taken;
                    desktop_refused_ = !taken;
                }
                // Called with the lock released: a handler that asks working() takes the same
                // mutex, which is not recursive, and would deadlock.
                if (changed && answer_changed_) answer_changed_();
            });
        return {};
    }
    const auto bindings = bindings_of(hotkeys);
    std::vector<std::string> texts;
    std::vector<action::Action> actions;
    if (registry_) {
        texts = registry_->register_hotkeys(bindings);
        actions = registry_->refused();
    } else {
        texts = failures_without_grabber(bindings, unavailable_);
        for (const HotkeyBinding& binding : bindings)
            if (binding.accelerator) actions.push_back(binding.action);
    }
    std::lock_guard lock(mutex_);
    refused_texts_ = texts;
    refused_actions_ = std::move(actions);
    return texts;
}

std::vector<std::string> Hotkeys::refused() const {
    std::lock_guard lock(mutex_);
    return refused_texts_;
}

settings::Hotkeys Hotkeys::working(const settings::Hotkeys& hotkeys) const {
    std::lock_guard lock(mutex_);
    if (!desktop_refused_) return without(hotkeys, refused_actions_);
    std::vector<action::Action> every;
    for (const HotkeyBinding& binding : bindings_of(hotkeys)) every.push_back(binding.action);
    return without(hotkeys, every);
}

bool Hotkeys::assigned_by_desktop() const {
    // Read without the lock, since grabber_ is set in the constructor and not changed afterwards.
    if (grabber_) return false;
    std::lock_guard lock(mutex_);
    return !shortcuts_ || desktop_refused_;
}

void Hotkeys::resume_if_suspended(const settings::Hotkeys& hotkeys) {
    // Only a registry can be suspended, so without one, or when nothing was suspended, the
    // bindings stay untouched.
    if (!registry_ || !registry_->suspended()) return;
    KM_LOG_INFO("kelpmoor_lib::hotkeys", "Kürzel nach neu geladener Seite wieder gebunden");
    for (const auto& failure : register_hotkeys(hotkeys))
        KM_LOG_WARN("kelpmoor_lib::hotkeys", "Kürzel nicht verfügbar: {}", failure);
}

void Hotkeys::suspend() {
    // The desktop's shortcuts stay: they are its keys, and binding them again would have it ask
    // its user again.
    if (registry_) registry_->unregister_hotkeys();
}

}  // namespace kelpmoor_lib::hotkeys
