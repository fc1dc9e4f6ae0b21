// Window plans and confirmed hides on the real shell, under a display with a window manager:
// a worker's plan makes, places and shows a window in one go; a confirmed hide returns once
// the X server shows neither the window nor its frame. Each case runs in a process of its own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "shell/app_host.hpp"
#include "shell/builder.hpp"
#include "test_assets.hpp"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <gdk/gdkx.h>

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;
using std::chrono::seconds;

using Fixture = kelpmoor_test::BlankPage;

// The X window of the toplevel with this title; main thread.
xcb_window_t xid_of(const char* title) {
    xcb_window_t found = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        const char* t = gtk_window_get_title(w);
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
        if (t && std::string(t) == title && gdk && GDK_IS_X11_WINDOW(gdk))
            found = static_cast<xcb_window_t>(gdk_x11_window_get_xid(gdk));
    }
    g_list_free(toplevels);
    return found;
}

// Whether the window or the window manager's frame around it is viewable, asked over a
// connection of our own: what the X server shows, not what the toolkit believes.
bool on_screen(xcb_window_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) std::_Exit(30);
    auto viewable = [c](xcb_window_t w) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return v;
    };
    bool shown = viewable(window);
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
        if (tree->parent != tree->root) shown = shown || viewable(tree->parent);
        free(tree);
    }
    xcb_disconnect(c);
    return shown;
}

platform::WindowPlan shown_plan(const char* label, const char* title) {
    platform::WindowPlan plan;
    plan.options.label = label;
    plan.options.title = title;
    plan.options.size = std::pair{200, 100};
    plan.options.visible = false;
    plan.position = std::pair{40, 50};
    plan.show = true;
    return plan;
}

// Runs body on a worker once the application runs; the window mapped under `title` is handed
// to it. The child's exit code is body's.
[[noreturn]] void run_with_worker(
    const char* title,
    std::function<int(platform::WindowHost&, std::shared_future<xcb_window_t>)> body) {
    Fixture f;
    shell::Builder builder;
    auto mapped = std::make_shared<std::promise<xcb_window_t>>();
    std::shared_future<xcb_window_t> window = mapped->get_future().share();
    std::atomic<bool> told{false};
    builder.on_window_event([&, mapped](const shell::Window&, const shell::WindowEvent& e) {
        if (e.kind != shell::WindowEvent::Kind::Mapped || told.exchange(true)) return;
        mapped->set_value(xid_of(title));
    });
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        std::thread([app, body, window] {
            shell::AppHost host(app);
            app.exit(body(host, window));
        }).detach();
        return {};
    });
    auto app = builder.build(f.config, f.assets.table());
    if (!app) std::_Exit(20);
    std::_Exit(shell::run(*app, {}));
}

[[noreturn]] void plan_makes_once_and_hide_is_confirmed() {
    run_with_worker("Planfenster", [](platform::WindowHost& host, auto window) {
        const auto plan = shown_plan("editor", "Planfenster");
        auto made = host.apply(plan);
        if (!made || !*made) return 21;
        // The same plan again takes the window it made.
        auto again = host.apply(plan);
        if (!again || *again || host.window_labels().size() != 1) return 22;
        if (window.wait_for(seconds(30)) != std::future_status::ready) return 23;
        const xcb_window_t xid = window.get();
        if (!xid || !on_screen(xid)) return 24;
        if (!host.hide_and_confirm({"editor", "no-such-window"}, seconds(30))) return 25;
        return on_screen(xid) ? 26 : 0;
    });
}

[[noreturn]] void plan_for_a_missing_window_fails_when_it_may_not_make_one() {
    run_with_worker("unused", [](platform::WindowHost& host, auto) {
        auto plan = shown_plan("pin-1", "Pin");
        plan.make = platform::WindowPlan::Make::Never;
        auto made = host.apply(plan);
        if (made || made.error() != "window pin-1 not found" || host.has_window("pin-1")) return 21;
        plan.make = platform::WindowPlan::Make::New;
        plan.show = false;
        if (!host.apply(plan)) return 22;
        auto twice = host.apply(plan);
        if (twice || twice.error().find("pin-1") == std::string::npos) return 23;
        // Nothing is on the screen: confirmed at once, and still true.
        return host.hide_and_confirm({"pin-1"}, seconds(30)) ? 0 : 24;
    });
}

class WindowPlans : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WindowPlans, APlanMakesOnceShowsAndAConfirmedHideLeavesNothingOnTheScreen) {
    EXPECT_EXIT(plan_makes_once_and_hide_is_confirmed(), testing::ExitedWithCode(0), "");
}

TEST_F(WindowPlans, APlanMakesOnlyWhenAskedTo) {
    EXPECT_EXIT(plan_for_a_missing_window_fails_when_it_may_not_make_one(),
                testing::ExitedWithCode(0), "");
}

}  // namespace
