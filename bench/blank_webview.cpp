// The floor of WebKitGTK on this stack: a minimal GTK program with one web view showing
// about:blank, with the program's own web context and view settings (ephemeral context, the
// document-viewer cache model, acceleration never, GDK's GL probe off and no EGL vendor while
// the context is made). It prints its pid and runs until killed; bench/footprint.sh measures it
// and the processes it starts. With --window the view is shown in a window once its page has
// loaded, as the program shows its first window, so startup_probe can time the start.
//   tools/xsession.sh -- build/bench/blank_webview [--window]
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

void show_when_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    gtk_widget_show_all(GTK_WIDGET(window));
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(show_when_loaded),
                                         window);
}

}  // namespace

int main(int argc, char** argv) {
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    g_setenv("GDK_GL", "disable", FALSE);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "blank_webview: cannot open the X11 display\n");
        return 1;
    }
    g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent", TRUE);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr)));
    if (window) {
        GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(top), 520, 500);
        gtk_container_add(GTK_CONTAINER(top), GTK_WIDGET(view));
        g_signal_connect(view, "load-changed", G_CALLBACK(show_when_loaded), top);
    }
    webkit_web_view_load_uri(view, "about:blank");
    std::printf("%d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    gtk_main();
    g_object_unref(view);
    return 0;
}
