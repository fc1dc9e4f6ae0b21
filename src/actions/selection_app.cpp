// The selection session on the running program: the shell's windows, the program's desktop,
// the shot store and action workers.
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include "actions/runner.hpp"
#include "actions/selection.hpp"
#include "capture/monitors.hpp"
#include "image/encode.hpp"
#include "logging/log.hpp"
#include "shell/main_thread.hpp"
#include "shots/shots.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::actions";

// Binds the selection logic to the running program. An instance keeps no selection state of its
// own, so it is built on the stack for each call, and each thread that needs one builds another
// from the program record.
class AppSelectionServices final : public SelectionServices {
  public:
    explicit AppSelectionServices(const Program& program) : program_(program), app_(program.app) {}

    // The session belongs to the app's state, so separate instances work on the same pending
    // selection.
    Session& session() override { return app_.state<Session>(); }
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void hide_own_windows() override { windows::hide_own_windows(app_); }
    std::expected<std::vector<capture::MonitorShot>, std::string> capture_displays() override {
        auto shots = capture::capture_all_monitors(program_.desktop, false);
        if (!shots) return std::unexpected(capture::display_text(shots.error()));
        return std::move(*shots);
    }
    std::expected<std::vector<capture::WindowInfo>, std::string> list_windows() override {
        auto listed = capture::list_windows(program_.desktop);
        if (!listed) return std::unexpected(capture::display_text(listed.error()));
        return std::move(*listed);
    }
    // Encodes every image before any is stored, so a failed encoding leaves nothing behind in the
    // store. The ids come back in the order of the shots; no shots give an empty list.
    std::expected<std::vector<uint32_t>, std::string> store_frozen(
        const std::vector<capture::MonitorShot>& shots) override {
        // Displays are encoded side by side; the first one's encoder runs here.
        std::vector<std::future<std::expected<image::EncodedBytes, image::ImageError>>> later;
        // Starts at 1 because shot 0 is encoded on this thread: three displays mean two extra
        // tasks, a single display none.
        for (std::size_t i = 1; i < shots.size(); ++i)
            later.push_back(std::async(std::launch::async, [image = shots[i].image] {
                return image::encode_png(*image);
            }));
        std::vector<std::expected<image::EncodedBytes, image::ImageError>> encoded;
        if (!shots.empty()) encoded.push_back(image::encode_png(*shots[0].image));
        // get waits for its task and passes on an exception thrown there. Collecting in start
        // order after shot 0 keeps encoded[i] matched to shots[i].
        for (auto& f : later) encoded.push_back(f.get());
        for (const auto& e : encoded)
            if (!e) return std::unexpected(std::string(image::display_text(e.error())));
        auto& store = app_.state<shots::Shots>();
        std::vector<uint32_t> ids;
        // The check above has made sure that each result holds bytes, which are moved into the
        // store here.
        for (std::size_t i = 0; i < shots.size(); ++i)
            ids.push_back(
                store.insert(shots[i].image, shots[i].scale, std::move(*encoded[i]), "image/png")
                    .id);
        return ids;
    }
    void drop_shot(uint32_t shot_id) override {
        app_.state<shots::Shots>().remove_unless_current(shot_id);
    }
    SelectionResult open_overlay(const OverlayDisplay& entry,
                                 const image::SharedImage& frozen) override {
        return windows::open_overlay_window(app_, entry.display_id, entry.frame, entry.scale,
                                            frozen);
    }
    void close_overlays() override {
        // Under the pending lock on a worker: the closing is posted, never awaited.
        if (shell::is_main_thread()) return windows::close_overlays(app_);
        // The app handle is captured by copy, since this object may be gone when the main loop
        // gets to the task. On a worker the overlays can therefore still be open after the call
        // returns.
        shell::post_to_main([app = app_] { windows::close_overlays(app); });
    }
    bool overlay_visible() override { return session().any_overlay_shown(); }
    // Three outcomes: true when the show was accepted, false when no window has this label any
    // more, and an error when showing failed.
    std::expected<bool, std::string> show_overlay(std::string_view label) override {
        auto window = app_.get_window(label);
        if (!window) return false;
        if (auto shown = window->show(); !shown) return std::unexpected(shown.error());
        return true;
    }
    SelectionResult focus_overlay(std::string_view label) override {
        auto window = app_.get_window(label);
        // A window that has closed meanwhile needs no focus, so this counts as success.
        if (!window) return {};
        return window->focus();
    }
    geometry::LogicalPoint cursor_position() override {
        return capture::cursor_position(program_.desktop);
    }
    void notify(std::string title, std::string body) override {
        program_.notify(std::move(title), std::move(body));
    }
    // Returns at once; the check runs on a detached thread after kWatchdogDelay.
    void start_watchdog(std::function<void(SelectionServices&)> check) override {
        try {
            // The program record is never destroyed.
            std::thread([&program = program_, check = std::move(check)] {
                std::this_thread::sleep_for(kWatchdogDelay);
                // Built on the new thread, because the instance that started the watchdog lives on
                // its caller's stack and is normally gone 5.5 s later.
                AppSelectionServices services(program);
                check(services);
            }).detach();
        } catch (const std::system_error& e) {
            // std::thread throws when no thread can be made. The selection then goes on without a
            // watchdog.
            KM_LOG_ERROR(kTarget, "{}", e.what());
        }
    }
    // The runner reports the result, so an error or exception from work reaches the user like that
    // of any other action. The services are made on the worker for the same lifetime reason as in
    // start_watchdog.
    void start_delivery(std::function<SelectionResult(SelectionServices&)> work) override {
        spawn_action_worker(program_, [work = std::move(work)](const Program& program) {
            AppSelectionServices services(program);
            return work(services);
        });
    }
    CaptureResult deliver_area(OverlayMode mode, const OverlayDisplay& entry,
                               const geometry::LogicalRect& rect) override {
        return deliver_area_selection(program_, mode, entry, rect);
    }
    CaptureResult capture_window(uint32_t window_id) override {
        return capture_window_by_id(program_, window_id);
    }

  private:
    // Held by reference, so the program record must outlive this object.
    const Program& program_;
    shell::App app_;
};

}  // namespace

// The entry points below take the program, wrap it in services for the length of the call and pass
// on to the overload of the same name that takes the services. The explicit constructor keeps a
// Program from turning into services unnoticed, so the overloads stay distinct.
SelectionResult start_selection(const Program& program, OverlayMode mode) {
    AppSelectionServices services(program);
    return start_selection(services, mode);
}

std::optional<OverlayInfo> overlay_info_for_window(const Program& program, std::string_view label) {
    AppSelectionServices services(program);
    return overlay_info_for_window(services, label);
}

SelectionResult overlay_ready_for_window(const Program& program, std::string_view label) {
    AppSelectionServices services(program);
    return overlay_ready_for_window(services, label);
}

// The services may end as soon as this returns, although the delivery can still be running;
// start_delivery gives the worker its own.
void finish_selection(const Program& program, std::string_view label, const Selection& selection) {
    AppSelectionServices services(program);
    finish_selection(services, label, selection);
}

void overlay_destroyed(const Program& program, std::string_view label) {
    AppSelectionServices services(program);
    overlay_destroyed(services, label);
}

}  // namespace kelpmoor_lib::actions
