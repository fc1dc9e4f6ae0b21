/*
 * Stands in for the program's services when commands run under test. State queries answer from
 * public fields or real in-memory stores, and requests with an outside effect are recorded in
 * public containers instead of being carried out. A test presets fields such as the error
 * optionals, runs a command against the object, then reads what was recorded. Work handed to spawn
 * or spawn_thread sits in one queue until run_tasks drains it, and folder pickers wait until
 * answer_folder. Results of such work are therefore visible only after the test has made those
 * calls.
 */
#pragma once
// The command services over real stores and fakes for everything that would touch the
// desktop: a clipboard in memory, a pointer that stands where the test puts it, windows that
// are only recorded, tasks that wait until the test runs them.

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/records.hpp"
#include "commands/services.hpp"
#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_text_engine.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"

namespace kelpmoor_test {

struct OpenedWindow {
    std::string label;
    kelpmoor_lib::geometry::LogicalRect rect;
};
struct EmittedEvent {
    std::string label, name, payload;
};

class FakeServices final : public kelpmoor_lib::commands::Services {
  public:
    using Result = kelpmoor_lib::commands::Result;

    explicit FakeServices(const std::filesystem::path& settings_file)
        : store_(settings_file, std::nullopt) {}

    // The pointer is to a member, so it is never null here and stays valid as long as this object
    // lives.
    kelpmoor_lib::shots::Shots* shots() override { return &shots_; }
    kelpmoor_lib::settings::Store* store() override { return &store_; }
    kelpmoor_lib::updater::Updates* updates() override { return &updates_; }
    kelpmoor_lib::clipboard::Clipboard& clipboard() override { return clipboard_; }
    void notify(std::string title, std::string body) override {
        notifications.push_back({std::move(title), std::move(body)});
    }
    kelpmoor_lib::geometry::LogicalPoint cursor_position() override { return cursor; }
    kelpmoor_lib::ocr::TextEngine& text_engine() override { return text_engine_; }

    Result open_pin_window(uint32_t shot_id,
                           const kelpmoor_lib::geometry::LogicalRect& rect) override {
        // The error is copied out and stays set, so each later open, hide or destroy fails too
        // until the test resets it. Returning first means a failed call leaves no trace in the
        // records.
        if (window_error) return std::unexpected(*window_error);
        opened.push_back({"pin-" + std::to_string(shot_id), rect});
        // The label is built from the shot id, so shot 7 becomes "pin-7". Opening it twice adds
        // two entries to opened but only one to existing, which is a set.
        existing.insert("pin-" + std::to_string(shot_id));
        return {};
    }
    Result open_editor_window(bool always_on_top) override {
        if (window_error) return std::unexpected(*window_error);
        // The editor is entered in existing only, not in opened, because opened holds a label with
        // a rectangle and none is given here.
        existing.insert("editor");
        editor_on_top = always_on_top;
        return {};
    }
    bool window_exists(std::string_view label) override {
        return existing.contains(std::string(label));
    }
    Result hide_window(std::string_view label) override {
        if (window_error) return std::unexpected(*window_error);
        hidden.emplace_back(label);
        return {};
    }
    Result destroy_window_later(std::string_view label) override {
        if (window_error) return std::unexpected(*window_error);
        // Only the request is recorded. The label stays in existing, so window_exists still
        // answers true until the test erases it.
        destroyed.emplace_back(label);
        return {};
    }
    // The label is ignored, and the flag goes to the same field that open_editor_window writes. It
    // fails through its own on_top_error, so a test can let the window open and make only this
    // call fail.
    Result set_always_on_top(std::string_view, bool on) override {
        if (on_top_error) return std::unexpected(*on_top_error);
        editor_on_top = on;
        return {};
    }
    void emit_to(std::string_view label, std::string_view event, std::string payload) override {
        events.push_back({std::string(label), std::string(event), std::move(payload)});
    }
    std::optional<kelpmoor_lib::actions::OverlayInfo> overlay_info(
        std::string_view label) override {
        overlay_calls.push_back("info " + std::string(label));
        return overlay;
    }
    Result overlay_ready(std::string_view label) override {
        // Logged before the error check, unlike the window calls, so a failing call still shows up
        // in overlay_calls.
        overlay_calls.push_back("ready " + std::string(label));
        if (overlay_error) return std::unexpected(*overlay_error);
        return {};
    }
    void overlay_finish(std::string_view label,
                        const kelpmoor_lib::actions::Selection& selection) override {
        overlay_calls.push_back("finish " + std::string(label));
        // finished_labels and finished grow together, so the same index in both describes one
        // finish.
        finished_labels.emplace_back(label);
        finished.push_back(selection);
    }

    void dispatch_action(kelpmoor_lib::action::Action action) override {
        actions.push_back(action);
    }
    // The opened-image delivery as the running program makes it: read, decode, a new current
    // shot of scale 1 in the editor, "shot-ready" to it.
    Result open_image_file(const std::filesystem::path& path) override {
        // Binary mode keeps the bytes unchanged on platforms that translate line endings. A file
        // that opens but is empty goes on to decode_image as an empty vector.
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::unexpected("No such file or directory");
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        auto decoded = kelpmoor_lib::image::decode_image(bytes);
        if (!decoded) return std::unexpected(std::string(display_text(decoded.error())));
        // Encoding comes before the insert, so a read, decode or encode failure returns with the
        // store, existing and events untouched.
        auto png = kelpmoor_lib::image::encode_image(decoded->image, false);
        if (!png) return std::unexpected(std::string(display_text(png.error())));
        const auto info = shots_.insert(decoded->image, 1.0, std::move(*png), "image/png");
        // Needs the id that insert assigned. The event is recorded last, when the shot is already
        // current and the editor already counts as existing.
        shots_.set_current(info.id);
        existing.insert("editor");
        emit_to("editor", "shot-ready", kelpmoor_lib::commands::shot_info_json(info));
        return {};
    }
    // Answers hotkey_failures, then "{accelerator}: {text}" for each set accelerator that
    // `refused` holds, in registration order.
    std::vector<std::string> register_hotkeys(
        const kelpmoor_lib::settings::Hotkeys& hotkeys) override {
        using H = kelpmoor_lib::settings::Hotkeys;
        registered.push_back(hotkeys);
        // A copy, so the preset list does not grow from one registration to the next.
        auto failures = hotkey_failures;
        for (auto field :
             {&H::fullscreen, &H::area, &H::t3Area, &H::repeatArea, &H::anyWindow, &H::activeWindow,
              &H::ocr, &H::record, &H::recordFullscreen, &H::showApp}) {
            // Reads the field through its member pointer; an unset accelerator is skipped. If area
            // holds "Ctrl+A" and refused maps "Ctrl+A" to "taken", the result gains "Ctrl+A:
            // taken". Two fields with the same refused accelerator give two entries.
            const auto& accelerator = hotkeys.*field;
            if (!accelerator) continue;
            if (auto it = refused.find(*accelerator); it != refused.end())
                failures.push_back(*accelerator + ": " + it->second);
        }
        return failures;
    }
    void suspend_hotkeys() override { ++suspends; }
    Result refresh_tray_menu(const kelpmoor_lib::settings::Hotkeys& hotkeys) override {
        if (tray_error) return std::unexpected(*tray_error);
        tray_menus.push_back(hotkeys);
        return {};
    }

    // The picker stays open until the test answers it (answer_folder).
    void choose_folder(std::string title, FolderDone done) override {
        picker_titles.push_back(std::move(title));
        pickers.push_back(std::move(done));
    }
    void answer_folder(std::optional<std::filesystem::path> folder) {
        // Answers the oldest open picker, so one must be pending: front on an empty deque is
        // undefined. The callback leaves the queue before it runs, so it may open another picker
        // itself.
        auto done = std::move(pickers.front());
        pickers.pop_front();
        done(std::move(folder));
    }

    bool autostart_enabled() override { return autostart; }
    Result set_autostart(bool on) override {
        if (autostart_error) return std::unexpected(*autostart_error);
        autostart = on;
        return {};
    }
    void restart() override { ++restarts; }
    void spawn(std::move_only_function<void()> task) override { tasks.push_back(std::move(task)); }
    // The updater's threads queue like the pool's tasks, so tests run them in order.
    void spawn_thread(std::move_only_function<void()> task) override {
        tasks.push_back(std::move(task));
    }
    kelpmoor_lib::updater::FacilityOptions update_facility() override { return facility; }
    void emit(std::string_view event, std::string payload) override {
        // The empty label marks an event sent without a target window, in the same list as those
        // from emit_to, so their relative order is kept.
        events.push_back({"", std::string(event), std::move(payload)});
    }

    // Runs the queued tasks, as the worker pool would.
    void run_tasks() {
        while (!tasks.empty()) {
            // Moved out and popped before it runs, because a task may queue more work. Tasks added
            // meanwhile run in this same call, in order, so a task that always queues itself again
            // would keep the loop from ending.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    FakeClipboard& fake_clipboard() { return clipboard_; }
    FakeTextEngine& fake_text_engine() { return text_engine_; }

    kelpmoor_lib::geometry::LogicalPoint cursor{0, 0};
    std::optional<std::string> window_error;
    std::optional<std::string> on_top_error;
    std::optional<kelpmoor_lib::actions::OverlayInfo> overlay;
    std::optional<std::string> overlay_error;
    // One log for the info, ready and finish calls, so a test can check their order across all
    // three.
    std::vector<std::string> overlay_calls;
    std::vector<kelpmoor_lib::actions::Selection> finished;
    std::vector<std::string> finished_labels;
    std::vector<OpenedWindow> opened;
    // Grows through successful opens and open_image_file; a test can also insert a label directly
    // to pretend a window is already there.
    std::set<std::string> existing;
    std::vector<std::string> hidden, destroyed;
    std::vector<EmittedEvent> events;
    std::vector<std::pair<std::string, std::string>> notifications;
    // Empty until an editor open or set_always_on_top succeeds, which tells "never set" apart from
    // false.
    std::optional<bool> editor_on_top;
    bool autostart = false;
    std::optional<std::string> autostart_error;
    std::vector<std::string> picker_titles;
    std::deque<FolderDone> pickers;
    int restarts = 0;
    std::vector<kelpmoor_lib::action::Action> actions;
    std::vector<kelpmoor_lib::settings::Hotkeys> registered;
    std::vector<std::string> hotkey_failures;
    std::map<std::string, std::string> refused;  // accelerator → the grabber's text
    int suspends = 0;
    std::vector<kelpmoor_lib::settings::Hotkeys> tray_menus;
    std::optional<std::string> tray_error;
    std::deque<std::move_only_function<void()>> tasks;
    kelpmoor_lib::updater::FacilityOptions facility;

  private:
    kelpmoor_lib::shots::Shots shots_;
    kelpmoor_lib::settings::Store store_;
    kelpmoor_lib::updater::Updates updates_;
    FakeClipboard clipboard_;
    FakeTextEngine text_engine_;
};

}  // namespace kelpmoor_test
