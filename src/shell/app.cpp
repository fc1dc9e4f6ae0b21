/*
 * Carries window and program calls from the calling thread to the GTK main loop. App and Window
 * hold a Core pointer, and Window a label besides, so a handle owns no window and its operations
 * look the entry up afresh. Calls that need an answer wait in run_on_main; emit, exit and
 * menu_event are posted and return without waiting. For a window with a backdrop, surface_of
 * prepares the frame on the calling thread first, and the loop is handed the finished surface.
 */
#include "shell/app.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "shell/core.hpp"
#include "shell/display_sync.hpp"
#include "shell/frame_surfaces.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {

namespace detail {

Core& core_of(const App& app) { return app.core(); }

// Belongs on the main thread. The handler gets a pointer to a local flag, valid only during its
// call; setting it cancels the exit before the exit code or the loop is touched. Without a code, 0
// is stored.
void request_exit(Core& core, std::optional<int> code) {
    bool prevented = false;
    RunEvent event{RunEvent::Kind::ExitRequested, code, &prevented};
    if (core.run_handler) {
        guard("run event", [&] { core.run_handler(App(&core), event); });
    }
    if (prevented) return;
    core.exit_code = code.value_or(0);
    // gtk_main_quit ends only a running loop; before one runs, the request is kept in
    // quit_pending.
    if (gtk_main_level() > 0)
        gtk_main_quit();
    else
        core.quit_pending = true;
}

}  // namespace detail

namespace {

std::string missing(std::string_view label) { return fmt::format("window {} not found", label); }

// Runs op on the window's entry on the main loop; a gone window or an ended loop is an error.
template <class R, class Op>
std::expected<R, std::string> on_window(detail::Core* core, const std::string& label, Op op) {
    // Errors come in two layers: the outer one means the loop could not run the call, the inner
    // one that the label is gone or op refused. Capturing by reference works because this call
    // waits for the answer.
    auto result = run_on_main([&]() -> std::expected<R, std::string> {
        auto* entry = core->find(label);
        if (!entry) return std::unexpected(missing(label));
        return op(*entry);
    });
    if (!result) return std::unexpected(result.error());
    return *std::move(result);
}

}  // namespace

StateRegistry& App::registry() const { return core_->registry; }

const config::BuildConfig& App::config() const { return core_->config; }

const std::string& App::executable() const { return core_->exe; }
const std::vector<std::string>& App::arguments() const { return core_->argv; }

namespace {

// The window's native surface, its frozen image converted here, on the calling worker, not on
// the main loop. None for a window without a backdrop.
std::expected<std::unique_ptr<NativeSurface>, std::string> surface_of(
    detail::Core& core, const platform::WindowOptions& options) {
    if (!options.backdrop && !options.backdrop_later) return std::unique_ptr<NativeSurface>{};
    if (!core.surface_factory)
        return std::unexpected(std::string("no native surface for a window with a backdrop"));
    // Its backdrop comes later: a surface without one until then.
    if (!options.backdrop) return core.surface_factory(options, {});
    const int w = static_cast<int>(options.backdrop->width());
    const int h = static_cast<int>(options.backdrop->height());
    // A kept surface of the frame's size saves the trip to the main loop; failing that, one is
    // made there while this thread waits.
    cairo_surface_t* memory = kept_frame_surface(w, h);
    if (!memory) {
        auto made = run_on_main([w, h] { return new_frame_surface(w, h); });
        if (made) memory = *made;
    }
    return core.surface_factory(options, {memory, give_frame_surface});
}

}  // namespace

std::expected<Window, std::string> App::create_window(
    const platform::WindowOptions& options) const {
    auto* core = core_;
    // The surface is made before the loop is asked, so converting the frame does not hold up other
    // windows. The two checks further down tell an ended loop from a window that could not be
    // made.
    auto surface = surface_of(*core, options);
    if (!surface) return std::unexpected(surface.error());
    auto created =
        run_on_main([&]() { return detail::create_window(*core, options, std::move(*surface)); });
    if (!created) return std::unexpected(created.error());
    if (!*created) return std::unexpected(created->error());
    return Window(core_, options.label);
}

std::expected<bool, std::string> App::apply(const platform::WindowPlan& plan) const {
    auto* core = core_;
    auto surface = surface_of(*core, plan.options);
    // A failed surface returns here, before the plan has touched a window.
    if (!surface) return std::unexpected(surface.error());
    auto made = run_on_main([&] { return detail::apply_plan(*core, plan, std::move(*surface)); });
    if (!made) return std::unexpected(made.error());
    return *made;
}

Result App::give_backdrop(std::string_view label, image::SharedImage backdrop) const {
    auto* core = core_;
    // Only a copy of the options leaves the loop, so the entry is not touched while the surface is
    // made. The window may go in between, which is why give_surface gets the label and not the
    // entry.
    auto options = run_on_main([&]() -> std::optional<platform::WindowOptions> {
        const auto* entry = core->find(label);
        if (!entry) return std::nullopt;
        return entry->backdrop_options;
    });
    if (!options) return std::unexpected(options.error());
    if (!*options) return {};  // gone, or it has its backdrop
    (*options)->backdrop = std::move(backdrop);
    auto surface = surface_of(*core, **options);
    if (!surface) return std::unexpected(surface.error());
    auto given = run_on_main([&] { detail::give_surface(*core, label, std::move(*surface)); });
    if (!given) return std::unexpected(given.error());
    return {};
}

bool App::hide_and_confirm(const std::vector<std::string>& labels,
                           std::chrono::milliseconds bound) const {
    struct Confirmation {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    // Shared with the callback, which may still run after the wait has timed out and this function
    // has returned.
    auto confirmation = std::make_shared<Confirmation>();
    auto* core = core_;
    const bool asked = run_on_main([&] {
                           detail::hide_confirmed(*core, labels, [confirmation] {
                               std::lock_guard lock(confirmation->mutex);
                               confirmation->done = true;
                               confirmation->changed.notify_all();
                           });
                       }).has_value();
    if (!asked) return false;
    std::unique_lock lock(confirmation->mutex);
    // The done flag catches a confirmation that came before the wait began, and stray wakeups. The
    // bound starts here: with a bound of 100 ms and 30 ms spent asking, the call can last 130 ms.
    // False means unconfirmed, not still visible.
    return confirmation->changed.wait_for(lock, bound, [&] { return confirmation->done; });
}

std::expected<bool, std::string> App::take_or_create_window(
    const platform::WindowOptions& options) const {
    auto* core = core_;
    auto made = run_on_main([&]() -> std::expected<bool, std::string> {
        // Test and creation share one turn of the loop, so two callers cannot both find the label
        // free. False means the window was there already, true that it was created here, without a
        // native surface being passed.
        if (core->find(options.label) != nullptr) return false;
        auto created = detail::create_window(*core, options);
        if (!created) return std::unexpected(created.error());
        return true;
    });
    if (!made) return std::unexpected(made.error());
    return *made;
}

// The answer holds only for the moment of asking; if the window goes later, operations on the
// handle return the "not found" error.
std::optional<Window> App::get_window(std::string_view label) const {
    auto* core = core_;
    auto found = run_on_main([&] { return core->find(label) != nullptr; });
    if (!found || !*found) return std::nullopt;
    return Window(core_, std::string(label));
}

std::vector<std::string> App::window_labels() const {
    auto* core = core_;
    auto labels = run_on_main([&] {
        std::vector<std::string> out;
        out.reserve(core->windows.size());
        for (const auto& [label, entry] : core->windows) out.push_back(label);
        return out;
    });
    return labels ? *labels : std::vector<std::string>{};
}

bool App::emit(std::string_view event, std::string payload_json) const {
    auto* core = core_;
    // The posted call owns both texts, since the caller's may be gone when it runs. The result
    // tells of the posting, not of delivery to a page.
    return post_to_main([core, event = std::string(event), payload = std::move(payload_json)] {
        detail::emit_on_main(*core, event, payload);
    });
}

// Waits for the loop but drops its error. The shell:: is needed, as the bare name would find this
// member.
void App::sync_display() const {
    (void)run_on_main([] { shell::sync_display(); });
}

// Returns without waiting for the request, which the run handler may still prevent.
void App::exit(int code) const {
    auto* core = core_;
    post_to_main([core, code] { detail::request_exit(*core, code); });
}

void App::menu_event(std::string id) const {
    auto* core = core_;
    post_to_main([core, id = std::move(id)] {
        if (core->menu_handler) core->menu_handler(App(core), id);
    });
}

App Window::app() const { return App(core_); }

Result Window::show() const {
    return on_window<void>(core_, label_, [](detail::WindowEntry& e) -> Result {
        // The flag is what separates this from focus(), which passes true.
        detail::show_window(e, false);
        return {};
    });
}

Result Window::hide() const {
    return on_window<void>(core_, label_, [](detail::WindowEntry& e) -> Result {
        detail::hide_window(e);
        return {};
    });
}

Result Window::focus() const {
    return on_window<void>(core_, label_, [](detail::WindowEntry& e) -> Result {
        detail::show_window(e, true);
        return {};
    });
}

Result Window::unminimize() const {
    return on_window<void>(core_, label_, [](detail::WindowEntry& e) -> Result {
        gtk_window_deiconify(GTK_WINDOW(e.window));
        return {};
    });
}

Result Window::set_always_on_top(bool on) const {
    return on_window<void>(core_, label_, [on](detail::WindowEntry& e) -> Result {
        gtk_window_set_keep_above(GTK_WINDOW(e.window), on);
        return {};
    });
}

Result Window::set_size(int width, int height) const {
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) {
        return detail::set_window_size(e, width, height);
    });
}

Result Window::set_position(int x, int y) const {
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) -> Result {
        detail::set_window_position(e, x, y);
        return {};
    });
}

Result Window::set_physical_size(int width, int height) const {
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) {
        // Integer division drops the remainder: a width of 1925 at scale 2 becomes 962. The scale
        // is read in the same turn of the loop that applies it.
        const int scale = detail::window_scale(e);
        return detail::set_window_size(e, width / scale, height / scale);
    });
}

Result Window::set_physical_position(int x, int y) const {
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) -> Result {
        // Division rounds toward zero, so -101 at scale 2 becomes -50.
        const int scale = detail::window_scale(e);
        detail::set_window_position(e, x / scale, y / scale);
        return {};
    });
}

Result Window::set_ignore_cursor_events(bool ignore) const {
    return on_window<void>(core_, label_, [ignore](detail::WindowEntry& e) {
        return detail::set_window_passthrough(e, ignore);
    });
}

Result Window::set_bounding_shape(geometry::LogicalRect outer,
                                  std::vector<geometry::LogicalRect> holes) const {
    return on_window<void>(
        core_, label_,
        [shape = platform::WindowShape{outer, std::move(holes)}](detail::WindowEntry& e) -> Result {
            detail::set_window_shape(e, shape);
            return {};
        });
}

std::expected<bool, std::string> Window::is_visible() const {
    return on_window<bool>(core_, label_, [](detail::WindowEntry& e) {
        // A window asked to show while its page still loads counts as visible.
        return std::expected<bool, std::string>(e.show_pending ||
                                                gtk_widget_get_visible(e.window) != FALSE);
    });
}

std::expected<bool, std::string> Window::is_focused() const {
    return on_window<bool>(core_, label_, [](detail::WindowEntry& e) {
        return std::expected<bool, std::string>(gtk_window_is_active(GTK_WINDOW(e.window)) !=
                                                FALSE);
    });
}

Result Window::close() const {
    // Goes through request_close, while destroy() calls destroy_window directly. Both need Core
    // besides the entry, hence the captured pointer.
    return on_window<void>(core_, label_, [core = core_](detail::WindowEntry& e) -> Result {
        detail::request_close(*core, e);
        return {};
    });
}

Result Window::destroy() const {
    return on_window<void>(core_, label_, [core = core_](detail::WindowEntry& e) -> Result {
        detail::destroy_window(*core, e);
        return {};
    });
}

}  // namespace kelpmoor_lib::shell
