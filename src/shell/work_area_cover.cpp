/*
 * Places content inside a transparent maximized window by working out where that window lies on
 * the desktop. make_cover builds the widgets once and connects the resize handler; later changes
 * of size, position or window all end in place_in, which derives the layout anew from cover.rect
 * and the window's size. The CoverContent is shared between the caller and the signal handler.
 */
#include "shell/work_area_cover.hpp"

#include <algorithm>

#include "geometry/scale.hpp"
#include "shell/display_backend.hpp"
#include "shell/guard.hpp"
#include "shell/layer_shell.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

// The theme's window background is opaque, and GTK declares such a window opaque to the
// compositor, which then shows its transparent pixels black.
void clear_background(GtkWidget* window) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background-color: transparent; }", -1, nullptr);
    // Added to this widget's own style context, which child widgets do not inherit, so the content
    // keeps its themed look.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

geometry::LogicalRect monitor_rect(GtkWindow* window, const geometry::LogicalRect& content) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // The content's centre picks the display: content 400 wide at x 1800 has its centre at 2000,
    // so it belongs to the second of two 1920 wide displays side by side.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(
        display, geometry::round_to_int(content.x + content.width / 2),
        geometry::round_to_int(content.y + content.height / 2));
    GdkRectangle g{};
    // Without a monitor the rectangle stays zero, and cover_origin then answers 0, 0.
    if (monitor) gdk_monitor_get_geometry(monitor, &g);
    return {double(g.x), double(g.y), double(g.width), double(g.height)};
}

void place_in(GtkWindow* window, CoverContent& cover, int width, int height) {
    const geometry::LogicalPoint origin =
        cover_origin(monitor_rect(window, cover.rect), {double(width), double(height)});
    const cairo_rectangle_int_t at = in_cover(cover.rect, origin);
    gtk_fixed_move(GTK_FIXED(cover.holder), cover.content, at.x, at.y);

    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk) return;  // placed again once realized and sized
    // An empty region lets every click through; passing null instead would make the whole window
    // take input again.
    cairo_region_t* input =
        cover.passthrough ? cairo_region_create() : cairo_region_create_rectangle(&at);
    gdk_window_input_shape_combine_region(gdk, input, 0, 0);
    cairo_region_destroy(input);
    if (!cover.shape) return;
    // Shape coordinates start at the content's corner, so the origin is shifted by it. With the
    // cover at 70, 27 and the content at 100, 100 this gives -30, -73, and a shape starting at 0,
    // 0 lands at 30, 73, exactly where the content sits.
    const geometry::LogicalPoint content_origin{origin.x - cover.rect.x, origin.y - cover.rect.y};
    const cairo_rectangle_int_t outer = in_cover(cover.shape->outer, content_origin);
    cairo_region_t* shape = cairo_region_create_rectangle(&outer);
    for (const auto& hole : cover.shape->holes) {
        const cairo_rectangle_int_t r = in_cover(hole, content_origin);
        cairo_region_subtract_rectangle(shape, &r);
    }
    gtk_widget_shape_combine_region(GTK_WIDGET(window), shape);
    cairo_region_destroy(shape);
}

// Handlers run before GTK's own takes the new size: the event's is the one to place by.
gboolean on_cover_configured(GtkWidget* window, GdkEvent* event, gpointer data) {
    guard("cover resized", [&] {
        place_in(GTK_WINDOW(window), *static_cast<CoverContent*>(data), event->configure.width,
                 event->configure.height);
    });
    // FALSE lets GTK's own handler run next and take in the new size.
    return FALSE;
}

}  // namespace

geometry::LogicalPoint cover_origin(const geometry::LogicalRect& display,
                                    geometry::LogicalSize cover) {
    // A 1920 by 1080 display at 0, 0 with a 1850 by 1053 cover gives 70, 27. The clamp keeps a
    // cover larger than the display at the display's own corner.
    return {display.x + std::max(0.0, display.width - cover.width),
            display.y + std::max(0.0, display.height - cover.height)};
}

cairo_rectangle_int_t in_cover(const geometry::LogicalRect& rect, geometry::LogicalPoint origin) {
    return {geometry::round_to_int(rect.x - origin.x), geometry::round_to_int(rect.y - origin.y),
            geometry::round_to_int(rect.width), geometry::round_to_int(rect.height)};
}

bool windows_need_covers() {
    return display_backend() == DisplayBackend::Wayland && !layer_shell_offered();
}

void make_cover(GtkWindow* window, GtkWidget* content, CoverContent& cover) {
    clear_background(GTK_WIDGET(window));
    cover.holder = gtk_fixed_new();
    cover.content = content;
    gtk_fixed_put(GTK_FIXED(cover.holder), content, 0, 0);
    gtk_container_add(GTK_CONTAINER(window), cover.holder);
    gtk_widget_show(cover.holder);
    // The compositor maximizes only a resizable window; the content keeps its own size.
    gtk_window_set_resizable(window, TRUE);
    gtk_window_maximize(window);
    // The handler keeps the address of cover, so that object must stay alive and unmoved for as
    // long as the window can send this event.
    g_signal_connect(window, "configure-event", G_CALLBACK(on_cover_configured), &cover);
}

void size_cover_content(GtkWindow* window, CoverContent& cover, int width, int height) {
    gtk_widget_set_size_request(cover.content, width, height);
    // The rectangle is updated before placing, because place_in reads it both to choose the
    // display and to build the input region.
    cover.rect.width = width;
    cover.rect.height = height;
    place_cover_content(window, cover);
}

void move_cover_content(GtkWindow* window, CoverContent& cover, int x, int y) {
    cover.rect.x = x;
    cover.rect.y = y;
    place_cover_content(window, cover);
}

void place_cover_content(GtkWindow* window, CoverContent& cover) {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    place_in(window, cover, width, height);
}

}  // namespace kelpmoor_lib::shell::detail
