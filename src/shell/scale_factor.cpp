/*
 * Reads the window scale from GDK on the main thread and keeps it in an atomic, from which other
 * threads are answered while a fresh reading is queued.
 */
#include "shell/scale_factor.hpp"

#include <gtk/gtk.h>

#include <atomic>

#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

std::atomic<int> g_last{0};  // 0: never read
std::atomic<bool> g_refresh_queued{false};

int read_gdk() {
    GdkWindow* root = gdk_get_default_root_window();
    const int scale = root ? gdk_window_get_scale_factor(root) : 1;
    const int usable = scale > 0 ? scale : 1;
    g_last.store(usable);
    return usable;
}

}  // namespace

int window_scale_factor() {
    if (is_main_thread()) return read_gdk();
    const int last = g_last.load();
    if (last == 0) {
        auto first = run_on_main(read_gdk);
        return first ? *first : 1;
    }
    // The exchange lets one caller queue a refresh; the flag clears before the reading, so calls
    // made during it can queue another.
    if (!g_refresh_queued.exchange(true)) {
        if (!post_to_main([] {
                g_refresh_queued.store(false);
                read_gdk();
            }))
            g_refresh_queued.store(false);
    }
    return last;
}

}  // namespace kelpmoor_lib::shell
