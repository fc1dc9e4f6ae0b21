// The tray icon as the session bus shows it: the indicator's dbusmenu follows a refresh, its
// label shows the recording time, a click reaches the menu-event handler. One application per
// process, under a display and a private bus.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/build_config.hpp"
#include "fakes/bus_fake.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/xdg/tray_hosts.hpp"
#include "shell/app_host.hpp"
#include "shell/builder.hpp"
#include "shell/main_thread.hpp"
#include "shell/test_assets.hpp"
#include "tray/tray.hpp"

namespace {

namespace shell = kelpmoor_lib::shell;
namespace platform = kelpmoor_lib::platform;
namespace tray = kelpmoor_lib::tray;
using kelpmoor_lib::settings::Hotkeys;

struct Item {
    int32_t id = 0;
    std::string label;  // "-" for a separator
};

// Calls our own exported objects from a worker thread; the main loop answers.
class Bus {
  public:
    Bus() : conn_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
    ~Bus() { g_object_unref(conn_); }
    GVariant* call(const std::string& path, const char* iface, const char* method, GVariant* args,
                   const char* reply_type) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            conn_, g_dbus_connection_get_unique_name(conn_), path.c_str(), iface, method, args,
            G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) {
            ADD_FAILURE() << method << ": " << (error ? error->message : "?");
            g_clear_error(&error);
        }
        return reply;
    }
    std::string property(const std::string& path, const char* name) {
        GVariant* reply = call(path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
        if (!reply) return {};
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::string text = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(reply);
        return text;
    }
    std::vector<Item> layout(const std::string& menu_path) {
        const char* const none[] = {nullptr};
        GVariant* reply = call(menu_path, "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
        std::vector<Item> items;
        if (!reply) return items;
        GVariant* root = g_variant_get_child_value(reply, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            Item item;
            g_variant_get_child(child, 0, "i", &item.id);
            GVariant* props = g_variant_get_child_value(child, 1);
            const char* text = nullptr;
            if (g_variant_lookup(props, "type", "&s", &text) && std::string(text) == "separator")
                item.label = "-";
            else if (g_variant_lookup(props, "label", "&s", &text))
                item.label = text;
            items.push_back(item);
            g_variant_unref(props);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return items;
    }
    void click(const std::string& menu_path, int32_t id) {
        GVariant* reply =
            call(menu_path, "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), "()");
        if (reply) g_variant_unref(reply);
    }

  private:
    GDBusConnection* conn_;
};

std::vector<std::string> labels(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.label);
    return out;
}

void check_over_bus(kelpmoor_lib::platform::WindowHost& host, std::mutex& mutex,
                    std::vector<std::string>& clicked) {
    Bus bus;
    const std::string item = "/org/ayatana/NotificationItem/org_tovrin_test_main";
    const std::string menu = item + "/Menu";
    EXPECT_EQ(bus.property(item, "Title"), "Tovrin");
    auto before = bus.layout(menu);
    ASSERT_EQ(before.size(), 19u);
    EXPECT_EQ(before[16].label, "Nach Updates suchen \u2026");

    // A pending update: the menu names its version.
    ASSERT_TRUE(tray::refresh_tray_menu(host, Hotkeys{}, {.update_version = "1.2.3"}).has_value());
    auto after = bus.layout(menu);
    auto expected = labels(before);
    expected[16] = "Update auf Version 1.2.3 installieren \u2026";
    EXPECT_EQ(labels(after), expected);

    tray::show_recording_time(host, 65);
    EXPECT_EQ(bus.property(item, "XAyatanaLabel"), "\u25CF 1:05");
    tray::show_recording_time(host, std::nullopt);
    EXPECT_EQ(bus.property(item, "XAyatanaLabel"), "");

    bus.click(menu, after[15].id);  // "Einstellungen …"
    bus.click(menu, after[18].id);  // "Tovrin beenden"
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(mutex);
            if (clicked.size() == 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The page assets and build configuration of the test application.
struct TestApp {
    TestApp() {
        assets.add("/index.html", "<!doctype html><title>x</title>");
        config.identifier = "org.tovrin.test";
        config.csp = "default-src 'self'";
    }
    kelpmoor_test::OwnedAssets assets;
    kelpmoor_lib::config::BuildConfig config{};
};

// Runs the application until its checks (started by its setup) end it.
void build_and_run(shell::Builder& builder, const TestApp& test_app, std::thread& checks) {
    auto app = builder.build(test_app.config, test_app.assets.table());
    ASSERT_TRUE(app.has_value()) << app.error();
    EXPECT_EQ(shell::run(*app, [](const shell::App&, const shell::RunEvent&) {}), 0);
    checks.join();
}

// GTK's critical warnings on this thread (the main loop's), counted.
std::atomic<int> gtk_criticals{0};
void count_critical(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    ++gtk_criticals;
    ADD_FAILURE() << "Gtk-CRITICAL: " << message;
}

TEST(TrayHost, MenuTitleAndClicksOverTheBus) {
    g_log_set_handler("Gtk", G_LOG_LEVEL_CRITICAL, count_critical, nullptr);
    const TestApp test_app;

    std::mutex mutex;
    std::vector<std::string> clicked;
    shell::Builder builder;
    builder.on_menu_event([&](const shell::App&, std::string_view id) {
        std::lock_guard lock(mutex);
        clicked.emplace_back(id);
    });
    std::thread checks;
    std::unique_ptr<shell::AppHost> host;
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        host = std::make_unique<shell::AppHost>(app);
        EXPECT_TRUE(tray::refresh_tray_menu(*host, Hotkeys{}, {}).has_value());  // no icon yet
        const auto hosts = kelpmoor_lib::platform::xdg::find_tray_hosts;
        if (auto made = tray::create_tray(*host, Hotkeys{}, {}, hosts); !made) return made;
        EXPECT_FALSE(tray::create_tray(*host, Hotkeys{}, {}, hosts).has_value());  // one "main"
        checks = std::thread([&, app] {
            check_over_bus(*host, mutex, clicked);
            app.exit(0);  // also after a failed assertion, so the loop ends
        });
        return {};
    });
    build_and_run(builder, test_app, checks);
    EXPECT_EQ(clicked, (std::vector<std::string>{"settings", "quit"}));
    EXPECT_EQ(gtk_criticals, 0);  // a refreshed menu replaces the old one cleanly
}

// Without a StatusNotifierWatcher (as on this private bus) the indicator makes no status icon of
// its own: the indicator library's fallback reads past the end of an array whenever the icon
// changes. A status icon is a toplevel GtkPlug from the moment it exists; the check waits far
// past the library's fallback delay.
TEST(TrayHost, WithoutAWatcherNoStatusIconIsMade) {
    const TestApp test_app;

    shell::Builder builder;
    std::thread checks;
    int plugs = -1;
    std::unique_ptr<shell::AppHost> host;
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        host = std::make_unique<shell::AppHost>(app);
        if (auto made =
                tray::create_tray(*host, Hotkeys{}, {}, [] { return platform::TrayHosts{}; });
            !made)
            return made;
        checks = std::thread([&, app] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            auto counted = shell::run_on_main([] {
                // By name: gtk/gtkx.h brings Xlib's macros along. Not registered: no plug.
                const GType plug = g_type_from_name("GtkPlug");
                GList* toplevels = gtk_window_list_toplevels();
                int n = 0;
                for (GList* w = toplevels; w != nullptr; w = w->next)
                    n += plug != 0 && g_type_is_a(G_OBJECT_TYPE(w->data), plug);
                g_list_free(toplevels);
                return n;
            });
            plugs = counted ? *counted : -2;
            app.exit(0);
        });
        return {};
    });
    build_and_run(builder, test_app, checks);
    EXPECT_EQ(plugs, 0);
}

// Holds every one of GIO's task threads (its pool starts with ten) until released; the pool
// adds a thread only now and then while all are busy, so the tasks queued meanwhile finish far
// apart.
class BusyTaskThreads {
  public:
    explicit BusyTaskThreads(int threads) {
        for (int i = 0; i < threads; ++i) {
            GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
            g_task_set_task_data(task, this, nullptr);
            g_task_run_in_thread(task, [](GTask*, gpointer, gpointer self, GCancellable*) {
                static_cast<BusyTaskThreads*>(self)->hold();
            });
            g_object_unref(task);
        }
        std::unique_lock lock(mutex_);
        all_held_ =
            changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ == threads; });
    }
    ~BusyTaskThreads() {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return held_ == 0; });
    }
    bool all_held() const { return all_held_; }

  private:
    void hold() {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        --held_;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
    bool all_held_ = false;
};

std::atomic<int> gio_criticals{0};
void count_gio_critical(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    ++gio_criticals;
    ADD_FAILURE() << "GLib-GIO-CRITICAL: " << message;
}

// The indicator's own bus connection and its look for a watcher arrive in either order; the
// watcher found first must still get the item.
TEST(TrayHost, AWatcherGetsTheItemWhileGioTaskThreadsAreBusy) {
    if (!kelpmoor_test::have_session_bus()) GTEST_SKIP() << "needs a session bus";
    g_log_set_handler("GLib-GIO", G_LOG_LEVEL_CRITICAL, count_gio_critical, nullptr);
    const kelpmoor_test::TempFolder dir;
    const auto record = dir / "watcher.txt";
    auto watcher = kelpmoor_test::BusFake::start(
        KM_PYTHON, {KM_SOURCE_DIR "/tests/fakes/status_notifier_watcher.py", record.string()},
        record);
    ASSERT_TRUE(watcher) << "fake watcher did not start";
    const TestApp test_app;

    std::thread checks;
    std::string registered;
    std::unique_ptr<shell::AppHost> host;
    std::unique_ptr<BusyTaskThreads> busy;
    shell::Builder builder;
    builder.setup([&](const shell::App& app) -> std::expected<void, std::string> {
        host = std::make_unique<shell::AppHost>(app);
        busy = std::make_unique<BusyTaskThreads>(10);
        EXPECT_TRUE(busy->all_held());
        const auto hosts = kelpmoor_lib::platform::xdg::find_tray_hosts;
        if (auto made = tray::create_tray(*host, Hotkeys{}, {}, hosts); !made) return made;
        checks = std::thread([&, app] {
            // The watcher records the item once it registers; a critical means it never will.
            for (int i = 0; i < 600 && registered.empty() && gio_criticals == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::ifstream in(record);
                registered.assign(std::istreambuf_iterator<char>(in), {});
            }
            busy.reset();
            app.exit(0);
        });
        return {};
    });
    build_and_run(builder, test_app, checks);
    EXPECT_NE(registered.find("/org/ayatana/NotificationItem/org_tovrin_test_main"),
              std::string::npos)
        << "registered: " << registered;
    EXPECT_EQ(gio_criticals, 0);
}

}  // namespace
