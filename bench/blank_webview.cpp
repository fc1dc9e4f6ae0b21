// The floor of WebKitGTK on this stack: a minimal GTK program with one web view showing
// about:blank, with the program's own web context and view settings (ephemeral context, the
// document-viewer cache model, acceleration never and GDK's GL probe off). It prints its pid
// and runs until killed; bench/footprint.sh measures it and the processes it starts.
//   tools/xsession.sh -- build/bench/blank_webview
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main() {
    g_setenv("GDK_GL", "disable", FALSE);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "blank_webview: cannot open the X11 display\n");
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr)));
    webkit_web_view_load_uri(view, "about:blank");
    std::printf("%d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    gtk_main();
    g_object_unref(view);
    return 0;
}
