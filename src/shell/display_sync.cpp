/*
 * Waits on GDK's default display; without one it returns at once.
 */
#include "shell/display_sync.hpp"

#include <gdk/gdk.h>

namespace kelpmoor_lib::shell {

void sync_display() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

}  // namespace kelpmoor_lib::shell
