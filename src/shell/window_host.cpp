// Native windows: creation with their attributes, close requests and destruction.
#include <fmt/format.h>
#include <gdk/gdkx.h>

#include <memory>

#include "geometry/scale.hpp"
#include "shell/core.hpp"
#include "shell/display_cover.hpp"
#include "shell/layer_shell.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

gboolean on_draw_transparent(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return FALSE;
}

gboolean on_draw_surface(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("surface paint", [&] { entry->surface->paint(cr); });
    return FALSE;
}

// The hotkey's passive grab holds the keyboard until its keys are released: retry every
// 20 ms for up to a second.
constexpr guint kGrabRetryMs = 20;
constexpr int kGrabAttempts = 50;

bool try_keyboard_grab(WindowEntry& entry) {
    GdkWindow* gdk = gtk_widget_get_window(entry.window);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(entry.window));
    if (!gdk || !seat || !gtk_widget_get_mapped(entry.window)) return false;
    const GdkGrabStatus status = gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE,
                                               nullptr, nullptr, nullptr, nullptr);
    if (status != GDK_GRAB_SUCCESS) return false;
    entry.keyboard_grabbed = true;
    if (!entry.surface) gtk_widget_grab_focus(GTK_WIDGET(entry.view));
    return true;
}

gboolean on_grab_retry(gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    bool done = false;
    guard("keyboard grab", [&] {
        done = try_keyboard_grab(*entry);
        if (!done && ++entry->grab_attempts >= kGrabAttempts) {
            KM_LOG_WARN(kTarget, "keyboard grab for {} failed", entry->label);
            done = true;
        }
    });
    if (done) entry->grab_retry = 0;
    return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void grab_keyboard(WindowEntry& entry) {
    if (entry.keyboard_grabbed || entry.grab_retry) return;
    entry.grab_attempts = 0;
    if (try_keyboard_grab(entry)) return;
    entry.grab_retry = g_timeout_add(kGrabRetryMs, on_grab_retry, &entry);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("close request", [&] { request_close(*entry->core, *entry); });
    return TRUE;  // we destroy the window ourselves unless the handler kept it
}

void on_destroyed(GtkWidget*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("window destroyed", [&] {
        Core& core = *entry->core;
        const std::string label = entry->label;
        release_keyboard(*entry);
        core.views.erase(entry->view);
        core.windows.erase(label);  // frees entry
        if (core.window_handler) {
            WindowEvent event{WindowEvent::Kind::Destroyed, label};
            core.window_handler(Window(&core, label), event);
        }
        if (core.windows.empty()) request_exit(core, std::nullopt);
    });
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* entry = static_cast<WindowEntry*>(data);
    guard("window mapped", [&] {
        Core& core = *entry->core;
        if (!core.window_handler) return;
        const std::string label = entry->label;  // the handler may destroy the window
        WindowEvent event{WindowEvent::Kind::Mapped, label};
        core.window_handler(Window(&core, label), event);
    });
    return FALSE;
}

void apply_functions(GtkWidget* window, const platform::WindowOptions& options) {
    // Advisory only: the window manager decides whether the buttons go.
    unsigned functions = GDK_FUNC_ALL;  // with ALL set, the other bits are exclusions
    if (!options.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (!options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (!options.resizable) functions |= GDK_FUNC_RESIZE;
    if (functions != GDK_FUNC_ALL)
        gdk_window_set_functions(gtk_widget_get_window(window),
                                 static_cast<GdkWMFunction>(functions));
}

// GTK's dark variant per window: the X window's _GTK_THEME_VARIANT, which window managers read
// for the frame (the page draws the content). GTK rewrites it from the screen-wide
// prefer-dark setting each time the window maps, so it is set again after that.
void on_map_dark_frame(GtkWidget* window, gpointer) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (GDK_IS_X11_WINDOW(gdk_window))
        gdk_x11_window_set_theme_variant(gdk_window, const_cast<char*>("dark"));
}

std::string missing(std::string_view label) { return fmt::format("window {} not found", label); }

cairo_rectangle_int_t whole(const geometry::LogicalRect& r) {
    return {geometry::round_to_int(r.x), geometry::round_to_int(r.y),
            geometry::round_to_int(r.width), geometry::round_to_int(r.height)};
}

// Windows still to leave the screen before a hide is confirmed.
struct HideWait {
    GdkDisplay* display = nullptr;
    std::size_t left = 0;
    std::move_only_function<void()> confirmed;

    void one_gone() {
        if (left > 0 && --left > 0) return;
        if (!confirmed) return;
        // Every request the main loop made so far is handled: on Wayland this roundtrip is
        // the compositor's word that the unmapped surfaces are gone.
        gdk_display_sync(display);
        auto done = std::move(confirmed);
        confirmed = nullptr;
        done();
    }
};

// One managed X11 window's withdrawal: the window manager changes or removes WM_STATE once it
// has taken the window and its frame off the screen. A window destroyed meanwhile is gone too.
struct Withdrawal {
    std::shared_ptr<HideWait> wait;
    gulong handler = 0;
};

gboolean on_withdrawn_property(GtkWidget* widget, GdkEventProperty* event, gpointer data) {
    auto* w = static_cast<Withdrawal*>(data);
    if (event->atom == gdk_atom_intern_static_string("WM_STATE"))
        g_signal_handler_disconnect(widget, w->handler);  // frees w: counts the window gone
    return FALSE;
}

void withdrawal_over(gpointer data, GClosure*) {
    auto* w = static_cast<Withdrawal*>(data);
    guard("window hidden", [&] { w->wait->one_gone(); });
    delete w;
}

bool managed_by_window_manager(GtkWidget* window) {
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return false;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const bool has = gdk_property_get(gdk, gdk_atom_intern_static_string("WM_STATE"), GDK_NONE, 0,
                                      2, FALSE, &type, &format, &length, &data) != FALSE;
    g_free(data);
    return has && length > 0;
}

}  // namespace

void release_keyboard(WindowEntry& entry) {
    if (entry.grab_retry) g_source_remove(entry.grab_retry);
    entry.grab_retry = 0;
    if (!entry.keyboard_grabbed) return;
    entry.keyboard_grabbed = false;
    if (GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(entry.window)))
        gdk_seat_ungrab(seat);
}

void repaint_surface(WindowEntry& entry, const NativeSurface::Repaint& areas) {
    if (!entry.surface) return;
    if (entry.surface->cursor() != entry.cursor) set_surface_cursor(entry);
    for (const auto& a : areas)
        gtk_widget_queue_draw_area(entry.window, a.x, a.y, a.width, a.height);
}

GtkWidget* sized_widget(WindowEntry& entry) {
    return entry.surface ? entry.window : GTK_WIDGET(entry.view);
}

std::expected<WindowEntry*, std::string> create_window(Core& core,
                                                       const platform::WindowOptions& options,
                                                       std::unique_ptr<NativeSurface> surface) {
    if (options.label.empty()) return std::unexpected(std::string("a window needs a label"));
    if (core.find(options.label))
        return std::unexpected(
            fmt::format("a window with the label `{}` already exists", options.label));

    auto owned = std::make_unique<WindowEntry>();
    WindowEntry* entry = owned.get();
    entry->core = &core;
    entry->label = options.label;
    entry->transparent = options.transparent || surface;
    // On Wayland a popup is a toplevel covering its display (display_cover.hpp).
    const bool covers = options.popup && popups_cover_displays();
    entry->popup = options.popup && !covers;
    entry->covers = covers;
    entry->surface = std::move(surface);
    if (entry->surface && options.backdrop_later && !options.backdrop)
        entry->backdrop_options = options;

    GtkWidget* window = gtk_window_new(entry->popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    entry->window = window;
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, options.title.c_str());
    gtk_window_set_decorated(w, options.decorated);
    gtk_window_set_resizable(w, options.resizable);
    gtk_window_set_keep_above(w, options.always_on_top);
    gtk_window_set_skip_taskbar_hint(w, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(w, options.skip_taskbar);
    gtk_window_set_focus_on_map(w, options.focused);
    gtk_window_set_accept_focus(w, options.accept_focus);
    if (options.sticky) gtk_window_stick(w);
    // Where Wayland lets no toplevel choose its place nor stay above, a layer surface does;
    // without layer surfaces a window over others' content is placed on a cover.
    // No one resizes a layer surface by its edges, and a resizable one is never shown: it is
    // sized by its request, as a fixed window is.
    if (options.placed_above && !options.popup &&
        make_layer_window(w, options.above_fullscreen ? LayerLevel::Overlay : LayerLevel::Top,
                          options.accept_focus ? LayerKeys::OnDemand : LayerKeys::Refused))
        gtk_window_set_resizable(w, FALSE);
    if (options.placed_on_cover && !options.popup && windows_need_covers()) entry->cover.emplace();

    if (options.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
            gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        g_signal_connect(window, "draw", G_CALLBACK(on_draw_transparent), nullptr);
    } else if (entry->surface) {
        // An opaque window: its native look is there the moment it maps, whatever the page's
        // first frame costs.
        gtk_widget_set_app_paintable(window, TRUE);
        g_signal_connect(window, "draw", G_CALLBACK(on_draw_surface), entry);
    }

    WebKitWebView* view = create_web_view(core, *entry);
    entry->view = view;
    if (is_layer_window(w)) note_layer_presses(w, GTK_WIDGET(view));
    if (entry->cover)
        make_cover(w, GTK_WIDGET(view), *entry->cover);
    else
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    if (options.size) {
        const auto [width, height] = *options.size;
        // A non-resizable window ignores its default size; the view's request sizes it.
        if (entry->cover)
            size_cover_content(w, *entry->cover, width, height);
        else if (gtk_window_get_resizable(w))
            gtk_window_set_default_size(w, width, height);
        else
            gtk_widget_set_size_request(sized_widget(*entry), width, height);
    }
    if (options.min_size && options.resizable) {
        GdkGeometry geometry{};
        geometry.min_width = options.min_size->first;
        geometry.min_height = options.min_size->second;
        gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (covers)
        cover_display(w, options.position ? options.position->first : 0,
                      options.position ? options.position->second : 0);
    else if (options.position)
        set_window_position(*entry, options.position->first, options.position->second);
    else if (options.centered)
        gtk_window_set_position(w, GTK_WIN_POS_CENTER);

    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), entry);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), entry);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), entry);
    report_focus_changes(*entry);
    core.views.emplace(view, entry);
    core.windows.emplace(options.label, std::move(owned));

    std::string uri = std::string(kPageOrigin) + "index.html";
    if (!options.query.empty()) uri += "?" + options.query;
    webkit_web_view_load_uri(view, uri.c_str());

    // Hidden windows are realized all the same: an unrealized view has a 0x0 viewport.
    // A surface window's page paints nothing that shows, so its view is never shown: WebKit's
    // draw replaced the native paint beneath it (transparent pixels included), held the first
    // paint until the page's first frame, repainted its whole layer when both guides moved,
    // and mapping a 4K view held the main loop while the web process made its first frame.
    // The window takes the input for the surface.
    if (entry->surface)
        forward_surface_input(*entry);
    else
        gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_realize(window);
    if (entry->surface) set_surface_cursor(*entry);
    if (options.dark_frame)
        g_signal_connect_after(window, "map", G_CALLBACK(on_map_dark_frame), nullptr);
    apply_functions(window, options);
    if (options.click_through) {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(gtk_widget_get_window(window), empty, 0, 0);
        cairo_region_destroy(empty);
    }
    if (options.visible) show_window(*entry, false);
    return entry;
}

void show_window(WindowEntry& entry, bool focus) {
    if (!entry.loaded || entry.backdrop_options) {
        entry.show_pending = true;
        entry.focus_pending = entry.focus_pending || focus;
        return;
    }
    gtk_widget_show(entry.window);
    if (focus) {
        gtk_window_present_with_time(GTK_WINDOW(entry.window), GDK_CURRENT_TIME);
        if (!entry.surface) gtk_widget_grab_focus(GTK_WIDGET(entry.view));
        // No window manager gives an override-redirect window the focus.
        if (entry.popup) grab_keyboard(entry);
    }
}

void hide_window(WindowEntry& entry) {
    entry.show_pending = false;
    entry.focus_pending = false;
    gtk_widget_hide(entry.window);
}

namespace {

// A show or focus asked while the page loaded or the backdrop was still to come.
void show_if_asked(WindowEntry& entry) {
    if (!entry.loaded || entry.backdrop_options || !entry.show_pending) return;
    entry.show_pending = false;
    const bool focus = entry.focus_pending;
    entry.focus_pending = false;
    show_window(entry, focus);
}

}  // namespace

void page_loaded(WindowEntry& entry) {
    entry.loaded = true;
    show_if_asked(entry);
}

void give_surface(Core& core, std::string_view label, std::unique_ptr<NativeSurface> surface) {
    WindowEntry* entry = core.find(label);
    if (!entry || !entry->backdrop_options || !surface) return;
    for (const auto& [name, body] : entry->early_commands) (void)surface->command(name, body);
    entry->early_commands.clear();
    entry->surface = std::move(surface);
    entry->backdrop_options.reset();
    set_surface_cursor(*entry);
    gtk_widget_queue_draw(entry->window);
    show_if_asked(*entry);
}

void destroy_window(Core&, WindowEntry& entry) {
    gtk_widget_destroy(entry.window);  // "destroy" removes the entry and reports it
}

void request_close(Core& core, WindowEntry& entry) {
    const std::string label = entry.label;
    bool prevented = false;
    if (core.window_handler) {
        WindowEvent event{WindowEvent::Kind::CloseRequested, label, &prevented};
        core.window_handler(Window(&core, label), event);
    }
    if (prevented) return;
    // The handler may have destroyed or replaced the window meanwhile.
    if (auto* still = core.find(label)) destroy_window(core, *still);
}

std::expected<void, std::string> set_window_size(WindowEntry& entry, int width, int height) {
    if (width <= 0 || height <= 0) return std::unexpected(std::string("invalid window size"));
    if (entry.cover) {
        size_cover_content(GTK_WINDOW(entry.window), *entry.cover, width, height);
        return {};
    }
    // A non-resizable window ignores gtk_window_resize; the view's size request works.
    if (gtk_window_get_resizable(GTK_WINDOW(entry.window))) {
        gtk_window_resize(GTK_WINDOW(entry.window), width, height);
    } else {
        gtk_widget_set_size_request(sized_widget(entry), width, height);
        gtk_window_resize(GTK_WINDOW(entry.window), 1, 1);
        // On Wayland a window maps at the size it last measured, which for a view not yet
        // shown is its natural size (200 high), not the request: measure now, before it maps.
        gtk_widget_get_preferred_size(entry.window, nullptr, nullptr);
    }
    return {};
}

void set_window_position(WindowEntry& entry, int x, int y) {
    GtkWindow* window = GTK_WINDOW(entry.window);
    // A work-area cover moves its content. A covering layer surface moved by its corner would
    // lose its other anchors and keep no size of its own, which KWin refuses outright (it ends
    // the connection): it covers the display the point lies on instead.
    if (entry.cover)
        move_cover_content(window, *entry.cover, x, y);
    else if (entry.covers && is_layer_window(window))
        move_layer_cover(window, x, y);
    else if (is_layer_window(window))
        place_layer_window(window, x, y);
    else
        gtk_window_move(window, x, y);
}

int window_scale(WindowEntry& entry) { return gtk_widget_get_scale_factor(entry.window); }

std::expected<void, std::string> set_window_passthrough(WindowEntry& entry, bool ignore) {
    gtk_widget_realize(entry.window);
    GdkWindow* gdk = gtk_widget_get_window(entry.window);
    if (!gdk) return std::unexpected(std::string("window has no native window"));
    if (entry.cover) {
        entry.cover->passthrough = ignore;
        place_cover_content(GTK_WINDOW(entry.window), *entry.cover);
    } else if (ignore) {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
        cairo_region_destroy(empty);
    } else {
        gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
    }
    return {};
}

void set_window_shape(WindowEntry& entry, const platform::WindowShape& shape) {
    if (entry.cover) {
        entry.cover->shape = shape;
        place_cover_content(GTK_WINDOW(entry.window), *entry.cover);
        return;
    }
    const cairo_rectangle_int_t outer = whole(shape.outer);
    cairo_region_t* region = cairo_region_create_rectangle(&outer);
    for (const auto& hole : shape.holes) {
        const cairo_rectangle_int_t r = whole(hole);
        cairo_region_subtract_rectangle(region, &r);
    }
    gtk_widget_shape_combine_region(entry.window, region);
    cairo_region_destroy(region);
}

std::expected<bool, std::string> apply_plan(Core& core, const platform::WindowPlan& plan,
                                            std::unique_ptr<NativeSurface> surface) {
    using Make = platform::WindowPlan::Make;
    WindowEntry* entry = core.find(plan.options.label);
    const bool make = !entry || plan.make == Make::New;
    if (make) {
        if (plan.make == Make::Never) return std::unexpected(missing(plan.options.label));
        auto created = create_window(core, plan.options, std::move(surface));
        if (!created) return std::unexpected(std::move(created.error()));
        entry = *created;
    }
    GtkWindow* window = GTK_WINDOW(entry->window);
    if (plan.always_on_top) gtk_window_set_keep_above(window, *plan.always_on_top);
    if (plan.size)
        if (auto sized = set_window_size(*entry, plan.size->first, plan.size->second); !sized)
            return std::unexpected(std::move(sized.error()));
    if (plan.position) set_window_position(*entry, plan.position->first, plan.position->second);
    if (plan.physical_position) {
        const int scale = window_scale(*entry);
        set_window_position(*entry, plan.physical_position->first / scale,
                            plan.physical_position->second / scale);
    }
    if (plan.physical_size) {
        const int scale = window_scale(*entry);
        if (auto sized = set_window_size(*entry, plan.physical_size->first / scale,
                                         plan.physical_size->second / scale);
            !sized)
            return std::unexpected(std::move(sized.error()));
    }
    if (plan.ignore_cursor_events)
        if (auto through = set_window_passthrough(*entry, *plan.ignore_cursor_events); !through)
            return std::unexpected(std::move(through.error()));
    if (plan.shape) set_window_shape(*entry, *plan.shape);
    if (plan.unminimize) gtk_window_deiconify(window);
    if (plan.show || plan.focus) show_window(*entry, plan.focus);
    return make;
}

void hide_confirmed(Core& core, const std::vector<std::string>& labels,
                    std::move_only_function<void()> confirmed) {
    auto wait = std::make_shared<HideWait>();
    wait->display = gdk_display_get_default();
    wait->left = 1;  // held until every window below is on its way
    wait->confirmed = std::move(confirmed);
    for (const auto& label : labels) {
        WindowEntry* entry = core.find(label);
        if (!entry) continue;
        GtkWidget* window = entry->window;
        const bool on_screen = gtk_widget_get_mapped(window) != FALSE;
        const bool managed = on_screen && managed_by_window_manager(window);
        if (managed) {
            gtk_widget_add_events(window, GDK_PROPERTY_CHANGE_MASK);
            auto* withdrawal = new Withdrawal{wait};
            ++wait->left;
            withdrawal->handler = g_signal_connect_data(
                window, "property-notify-event", G_CALLBACK(on_withdrawn_property), withdrawal,
                withdrawal_over, GConnectFlags(0));
        }
        hide_window(*entry);
    }
    wait->one_gone();
}

}  // namespace kelpmoor_lib::shell::detail
