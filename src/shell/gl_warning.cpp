/*
 * Installs a GLib log handler for warnings without a domain that swallows one known message and
 * forwards the rest.
 */
#include "shell/gl_warning.hpp"

#include <glib.h>

namespace kelpmoor_lib::shell::detail {
namespace {

constexpr const char* kDisabledGl =
    "Disabled hardware acceleration because GTK failed to initialize GL";

void on_warning(const char* domain, GLogLevelFlags level, const char* message, gpointer data) {
    // Matching by prefix still works when more text follows; a null message is forwarded.
    if (message != nullptr && g_str_has_prefix(message, kDisabledGl)) return;
    g_log_default_handler(domain, level, message, data);
}

}  // namespace

void drop_gl_disabled_warning() {
    // WebKit logs it without a domain.
    g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, on_warning, nullptr);
}

}  // namespace kelpmoor_lib::shell::detail
