// On GNOME (tools/wayland-session.sh --desktop gnome): the window of ours that has the focus is
// lent to the portal as "wayland:<handle>" through xdg-foreign; none without a focused window
// of ours, unless one is to be presented for the desktop's access question. Requests side by side
// share one export, and it ends with the last of them (the next request gets a new handle), so no
// export outlives its dialogs.
#include "shell/portal_parent.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

#include "fakes/worker_with_loop.hpp"
#include "shell/main_thread.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
using namespace std::chrono_literals;

// Runs the main loop until done holds, at most limit.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(2000), true);
    return done();
}

// portal_parent_window on a worker while the main loop runs.
shell::PortalParent lent(bool present_if_none = false) {
    shell::PortalParent parent;
    kelpmoor_test::on_worker_with_loop(
        [&] { parent = shell::portal_parent_window(present_if_none); });
    return parent;
}

int mapped_windows() {
    GList* toplevels = gtk_window_list_toplevels();
    int mapped = 0;
    for (GList* l = toplevels; l != nullptr; l = l->next)
        mapped += gtk_widget_get_mapped(GTK_WIDGET(l->data)) ? 1 : 0;
    g_list_free(toplevels);
    return mapped;
}

TEST(PortalParent, TheFocusedWindowOfOursIsLentWhileAskedFor) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    shell::detail::start_main_queue();
    EXPECT_EQ(lent().handle, "") << "no window of ours";
    // For the access question a window of ours takes the focus, and goes with the export.
    auto presented = lent(true);
    EXPECT_TRUE(presented.handle.starts_with("wayland:")) << presented.handle;
    EXPECT_EQ(mapped_windows(), 1);
    presented = {};
    EXPECT_TRUE(iterate_until([] { return mapped_windows() == 0; }));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(iterate_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }))
        << "the desktop gave our window no focus";

    auto first = lent();
    EXPECT_TRUE(first.handle.starts_with("wayland:")) << first.handle;
    EXPECT_GT(first.handle.size(), std::string("wayland:").size());
    auto beside = lent();
    EXPECT_EQ(beside.handle, first.handle) << "one export shared";
    const auto was = first.handle;
    first = {};
    beside = {};
    auto next = lent();
    EXPECT_TRUE(next.handle.starts_with("wayland:"));
    EXPECT_NE(next.handle, was) << "the export ended with the last request: a new one now";
    next = {};

    gtk_widget_hide(window);
    iterate_until([&] { return !gtk_widget_get_mapped(window); });
    EXPECT_EQ(lent().handle, "") << "a hidden window is no parent";
    gtk_widget_destroy(window);
    iterate_until([] { return false; }, 0s);
}

}  // namespace
