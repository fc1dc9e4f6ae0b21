#pragma once
// The command services the web-view benchmark needs: real shot and settings stores and the
// real GTK clipboard; everything else (windows, hotkeys, tray) answers that it is not part
// of the benchmark, since only shot_png and export_image are called. The settings benchmark
// saves into a real store and may bind the hotkeys with the real grabber.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clipboard/clipboard.hpp"
#include "commands/services.hpp"
#include "fakes/fake_text_engine.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/worker_pool.hpp"

namespace kelpmoor_bench {

namespace km = kelpmoor_lib;

class WebviewServices final : public km::commands::Services {
  public:
    using Result = km::commands::Result;

    explicit WebviewServices(const std::filesystem::path& settings_file)
        : store_(settings_file, std::nullopt),
          clipboard_(std::make_shared<km::shell::SystemClipboard>()) {}

    km::shots::Shots* shots() override { return &shots_; }
    km::settings::Store* store() override { return &store_; }
    km::updater::Updates* updates() override { return &updates_; }
    km::clipboard::Clipboard& clipboard() override { return *clipboard_; }
    void notify(std::string, std::string) override {}
    km::geometry::LogicalPoint cursor_position() override { return {}; }
    km::ocr::TextEngine& text_engine() override { return text_engine_; }

    Result open_pin_window(uint32_t, const km::geometry::LogicalRect&) override { return absent(); }
    Result open_editor_window(bool) override { return absent(); }
    bool window_exists(std::string_view) override { return false; }
    Result hide_window(std::string_view) override { return absent(); }
    Result destroy_window_later(std::string_view) override { return absent(); }
    Result set_always_on_top(std::string_view, bool) override { return absent(); }
    void emit_to(std::string_view, std::string_view, std::string) override {}
    std::optional<km::actions::OverlayInfo> overlay_info(std::string_view) override {
        return std::nullopt;
    }
    Result overlay_ready(std::string_view) override { return {}; }
    void overlay_finish(std::string_view, const km::actions::Selection&) override {}
    void dispatch_action(km::action::Action) override {}
    Result open_image_file(const std::filesystem::path&) override { return absent(); }
    std::vector<std::string> register_hotkeys(const km::settings::Hotkeys& hotkeys) override {
        return bind_hotkeys ? bind_hotkeys(hotkeys) : std::vector<std::string>{};
    }
    void suspend_hotkeys() override {}
    // The benchmark has no tray: a hotkey change only registers the keys.
    Result refresh_tray_menu(const km::settings::Hotkeys&) override { return {}; }
    void choose_folder(std::string, FolderDone done) override { done(std::nullopt); }
    bool autostart_enabled() override { return false; }
    Result set_autostart(bool) override { return absent(); }
    void restart() override {}
    // The shell's pool, as in the running program: export_image finishes there.
    void spawn(std::move_only_function<void()> task) override { km::shell::spawn(std::move(task)); }

    // Set by the settings benchmark: the real key grabber behind register_hotkeys.
    std::function<std::vector<std::string>(const km::settings::Hotkeys&)> bind_hotkeys;

  private:
    static Result absent() { return std::unexpected("not part of the web-view benchmark"); }

    km::shots::Shots shots_;
    km::settings::Store store_;
    km::updater::Updates updates_;
    std::shared_ptr<km::clipboard::Clipboard> clipboard_;
    kelpmoor_test::FakeTextEngine text_engine_;
};

}  // namespace kelpmoor_bench
