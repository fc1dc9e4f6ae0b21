#pragma once
// The program's global hotkeys: the key grabber and the registry over it, kept for the whole
// run so the settings page can suspend and resume them.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "action/action.hpp"
#include "hotkeys/hotkey_registry.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/key_grabber.hpp"
#include "settings/settings.hpp"

namespace kelpmoor_lib::hotkeys {

class Hotkeys {
  public:
    using Grabber = std::expected<std::unique_ptr<platform::KeyGrabber>, std::string>;

    // grabber: the opened key grabber, or why none could be opened. A pressed hotkey calls
    // run_action on the grabber's thread.
    Hotkeys(Grabber grabber, std::function<void(action::Action)> run_action);
    // Where the desktop keeps the shortcuts itself: every action is offered, the set
    // accelerators proposed as triggers; a press calls run_action on the shortcuts' thread.
    // When the desktop's answer changes what works (it refused them all, or took them after a
    // refusal), answer_changed runs on that thread.
    Hotkeys(platform::GlobalShortcuts& shortcuts, std::function<void(action::Action)> run_action,
            std::function<void()> answer_changed = {});

    // Binds the set accelerators; one failure text "{accelerator}: {reason}" per hotkey that
    // could not be bound (every set one when there is no grabber). With the desktop's
    // shortcuts none: the desktop answers later, and its failures are logged. Main thread.
    std::vector<std::string> register_hotkeys(const settings::Hotkeys& hotkeys);
    void suspend();

    // The failure texts of the last registration, for the page that shows the hotkeys (the
    // welcome and settings windows open later than the start's registration). Any thread.
    std::vector<std::string> refused() const;
    // These hotkeys less the ones the last registration refused, none while the desktop
    // refuses its shortcuts: what the tray offers. Any thread (the recording control and the
    // update check rebuild the tray too).
    settings::Hotkeys working(const settings::Hotkeys& hotkeys) const;
    // A page that suspended the hotkeys and was then reloaded can no longer resume them: bind
    // these again when they are suspended. Main thread.
    void resume_if_suspended(const settings::Hotkeys& hotkeys);
    // No way of ours to take hotkeys, neither a grabber nor the desktop's shortcuts (or the
    // desktop refused them): only the desktop's own keyboard settings can start the actions
    // (`tovrin --action <id>`). Any thread.
    bool assigned_by_desktop() const;

  private:
    std::unique_ptr<platform::KeyGrabber> grabber_;
    std::unique_ptr<HotkeyRegistry> registry_;
    std::string unavailable_;  // why no grabber could be opened
    platform::GlobalShortcuts* shortcuts_ = nullptr;
    std::function<void(action::Action)> run_action_;  // with shortcuts_
    std::function<void()> answer_changed_;            // with shortcuts_
    std::vector<platform::ShortcutRequest> bound_;    // what shortcuts_ was given last
    mutable std::mutex mutex_;                        // over the last registration's refusals
    std::vector<std::string> refused_texts_;
    std::vector<action::Action> refused_actions_;
    bool desktop_refused_ = false;  // the desktop's last answer to shortcuts_
};

}  // namespace kelpmoor_lib::hotkeys
