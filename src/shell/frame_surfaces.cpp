#include "shell/frame_surfaces.hpp"

#include <gdk/gdkx.h>

#include <mutex>
#include <vector>

#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr std::size_t kKept = 4;

struct Pool {
    std::mutex mutex;
    std::vector<cairo_surface_t*> idle;
};

// Never destroyed: workers may outlive static teardown.
Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

bool fits(cairo_surface_t* surface, int width, int height) {
    return cairo_image_surface_get_width(surface) == width &&
           cairo_image_surface_get_height(surface) == height;
}

// Main thread, or any thread when there is no main loop.
void keep_or_free(cairo_surface_t* surface) {
    // Drops what cairo keeps of the last paints (a copy on the server), so the next frame
    // written into this memory is the one painted.
    cairo_surface_flush(surface);
    cairo_surface_mark_dirty(surface);
    auto& p = pool();
    std::unique_lock lock(p.mutex);
    p.idle.push_back(surface);
    if (p.idle.size() <= kKept) return;
    cairo_surface_t* oldest = p.idle.front();
    p.idle.erase(p.idle.begin());
    lock.unlock();
    cairo_surface_destroy(oldest);
}

}  // namespace

cairo_surface_t* kept_frame_surface(int width, int height) {
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    for (auto it = p.idle.begin(); it != p.idle.end(); ++it) {
        if (fits(*it, width, height)) {
            cairo_surface_t* found = *it;
            p.idle.erase(it);
            return found;
        }
    }
    return nullptr;
}

cairo_surface_t* new_frame_surface(int width, int height) {
    // Made like the root window's surface, which cairo backs with X shared memory where the
    // server offers it.
    GdkScreen* screen = gdk_screen_get_default();
    cairo_surface_t* surface = nullptr;
    if (screen && GDK_IS_X11_SCREEN(screen)) {
        surface = gdk_window_create_similar_image_surface(gdk_screen_get_root_window(screen),
                                                          CAIRO_FORMAT_ARGB32, width, height, 1);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
            cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
    if (!surface) surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A new surface is known clear, and cairo would paint it as such whatever is written later.
    cairo_surface_mark_dirty(surface);
    return surface;
}

void give_frame_surface(cairo_surface_t* surface) {
    if (!surface) return;
    if (is_main_thread()) {
        keep_or_free(surface);
        return;
    }
    if (post_to_main([surface] { keep_or_free(surface); })) return;
    // No main loop (ended, or never run): plain memory is freed here; a display's surface is
    // left to go with the process, since only the main loop may touch the display.
    if (cairo_surface_get_device(surface) == nullptr) keep_or_free(surface);
}

}  // namespace kelpmoor_lib::shell
