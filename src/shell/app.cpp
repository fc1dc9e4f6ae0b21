#include "shell/app.hpp"

#include <fmt/format.h>

#include "geometry/scale.hpp"
#include "shell/core.hpp"
#include "shell/display_sync.hpp"
#include "shell/frame_surfaces.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {

namespace detail {

Core& core_of(const App& app) { return app.core(); }

void request_exit(Core& core, std::optional<int> code) {
    bool prevented = false;
    RunEvent event{RunEvent::Kind::ExitRequested, code, &prevented};
    if (core.run_handler) {
        guard("run event", [&] { core.run_handler(App(&core), event); });
    }
    if (prevented) return;
    core.exit_code = code.value_or(0);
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
    auto result = run_on_main([&]() -> std::expected<R, std::string> {
        auto* entry = core->find(label);
        if (!entry) return std::unexpected(missing(label));
        return op(*entry);
    });
    if (!result) return std::unexpected(result.error());
    return *std::move(result);
}

GdkWindow* gdk_of(detail::WindowEntry& entry) {
    gtk_widget_realize(entry.window);
    return gtk_widget_get_window(entry.window);
}

}  // namespace

StateRegistry& App::registry() const { return core_->registry; }

const config::BuildConfig& App::config() const { return core_->config; }

const std::string& App::executable() const { return core_->exe; }
const std::vector<std::string>& App::arguments() const { return core_->argv; }

std::expected<Window, std::string> App::create_window(
    const platform::WindowOptions& options) const {
    auto* core = core_;
    // The backdrop is converted here, on the calling worker, not on the main loop.
    std::unique_ptr<NativeSurface> surface;
    if (options.backdrop) {
        if (!core->surface_factory)
            return std::unexpected(std::string("no native surface for a window with a backdrop"));
        const int w = static_cast<int>(options.backdrop->width());
        const int h = static_cast<int>(options.backdrop->height());
        cairo_surface_t* memory = kept_frame_surface(w, h);
        if (!memory) {
            auto made = run_on_main([w, h] { return new_frame_surface(w, h); });
            if (made) memory = *made;
        }
        surface = core->surface_factory(options, {memory, give_frame_surface});
    }
    auto created =
        run_on_main([&]() { return detail::create_window(*core, options, std::move(surface)); });
    if (!created) return std::unexpected(created.error());
    if (!*created) return std::unexpected(created->error());
    return Window(core_, options.label);
}

std::expected<bool, std::string> App::take_or_create_window(
    const platform::WindowOptions& options) const {
    auto* core = core_;
    auto made = run_on_main([&]() -> std::expected<bool, std::string> {
        if (core->find(options.label) != nullptr) return false;
        auto created = detail::create_window(*core, options);
        if (!created) return std::unexpected(created.error());
        return true;
    });
    if (!made) return std::unexpected(made.error());
    return *made;
}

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
    return post_to_main([core, event = std::string(event), payload = std::move(payload_json)] {
        detail::emit_on_main(*core, event, payload);
    });
}

void App::sync_display() const {
    (void)run_on_main([] { shell::sync_display(); });
}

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
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) -> Result {
        if (width <= 0 || height <= 0) return std::unexpected(std::string("invalid window size"));
        // A non-resizable window ignores gtk_window_resize; the view's size request works.
        if (gtk_window_get_resizable(GTK_WINDOW(e.window))) {
            gtk_window_resize(GTK_WINDOW(e.window), width, height);
        } else {
            gtk_widget_set_size_request(detail::sized_widget(e), width, height);
            gtk_window_resize(GTK_WINDOW(e.window), 1, 1);
        }
        return {};
    });
}

Result Window::set_position(int x, int y) const {
    return on_window<void>(core_, label_, [=](detail::WindowEntry& e) -> Result {
        gtk_window_move(GTK_WINDOW(e.window), x, y);
        return {};
    });
}

Result Window::set_physical_size(int width, int height) const {
    const auto scale = on_window<int>(core_, label_, [](detail::WindowEntry& e) {
        return std::expected<int, std::string>(gtk_widget_get_scale_factor(e.window));
    });
    if (!scale) return std::unexpected(scale.error());
    return set_size(width / *scale, height / *scale);
}

Result Window::set_physical_position(int x, int y) const {
    const auto scale = on_window<int>(core_, label_, [](detail::WindowEntry& e) {
        return std::expected<int, std::string>(gtk_widget_get_scale_factor(e.window));
    });
    if (!scale) return std::unexpected(scale.error());
    return set_position(x / *scale, y / *scale);
}

Result Window::set_ignore_cursor_events(bool ignore) const {
    return on_window<void>(core_, label_, [ignore](detail::WindowEntry& e) -> Result {
        GdkWindow* gdk = gdk_of(e);
        if (!gdk) return std::unexpected(std::string("window has no native window"));
        if (ignore) {
            cairo_region_t* empty = cairo_region_create();
            gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
            cairo_region_destroy(empty);
        } else {
            gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
        }
        return {};
    });
}

Result Window::set_bounding_shape(geometry::LogicalRect outer,
                                  std::vector<geometry::LogicalRect> holes) const {
    const auto whole = [](const geometry::LogicalRect& r) {
        return cairo_rectangle_int_t{geometry::round_to_int(r.x), geometry::round_to_int(r.y),
                                     geometry::round_to_int(r.width),
                                     geometry::round_to_int(r.height)};
    };
    return on_window<void>(
        core_, label_, [outer, holes = std::move(holes), whole](detail::WindowEntry& e) -> Result {
            const cairo_rectangle_int_t o = whole(outer);
            cairo_region_t* region = cairo_region_create_rectangle(&o);
            for (const auto& h : holes) {
                const cairo_rectangle_int_t r = whole(h);
                cairo_region_subtract_rectangle(region, &r);
            }
            gtk_widget_shape_combine_region(e.window, region);
            cairo_region_destroy(region);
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
