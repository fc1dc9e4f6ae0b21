#include "shell/tray_host.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <libayatana-appindicator/app-indicator.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/exclusive_file.hpp"
#include "files/whole_file.hpp"
#include "glib_handles/handles.hpp"
#include "image/encode.hpp"
#include "image/image_error.hpp"
#include "shell/core.hpp"
#include "shell/main_thread.hpp"
#include "threads/bands.hpp"

namespace kelpmoor_lib::shell {
namespace {

using detail::Core;
using detail::GObjectPtr;

// While no StatusNotifierWatcher is on the bus, libayatana-appindicator falls back to a
// GtkStatusIcon, and that fallback reads past the end of the icon theme's search path array
// each time the icon is set (its loop runs on while it reads null entries beyond the end):
// under AddressSanitizer the read walks through zeroed memory into a SEGV, otherwise it reads
// whatever follows the array. Our indicators are of a subclass whose fallback makes no status
// icon: without a watcher the icon does not show, and the tray's no-host warning says so.
struct QuietIndicator {
    AppIndicator parent;
};
struct QuietIndicatorClass {
    AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(QuietIndicator, quiet_indicator, APP_INDICATOR_TYPE)

GtkStatusIcon* no_status_icon(AppIndicator*) { return nullptr; }

void quiet_indicator_class_init(QuietIndicatorClass* klass) {
    // The library asks for an unfallback only of a status icon that exists.
    klass->parent_class.fallback = no_status_icon;
    klass->parent_class.unfallback = nullptr;
}

void quiet_indicator_init(QuietIndicator*) {}

}  // namespace
}  // namespace kelpmoor_lib::shell

// A new indicator asks for the session bus and starts watching for the StatusNotifierWatcher
// at once, and each answer comes back from one of GIO's task threads. When the watcher's answer
// comes first (under load, or with those threads busy), the library makes its watcher proxy
// on the bus connection it does not have yet: GIO refuses the null connection with a critical
// warning, the item never registers and the tray icon never shows. This definition takes the
// place of GIO's in the whole process (the program's own symbols come first) and hands every
// call on to it; that one call gets the session bus, the bus the library asked for.
extern "C" void g_dbus_proxy_new(GDBusConnection* connection, GDBusProxyFlags flags,
                                 GDBusInterfaceInfo* info, const gchar* name,
                                 const gchar* object_path, const gchar* interface_name,
                                 GCancellable* cancellable, GAsyncReadyCallback callback,
                                 gpointer user_data) {
    using ProxyNew = decltype(&g_dbus_proxy_new);
    static const auto real = reinterpret_cast<ProxyNew>(dlsym(RTLD_NEXT, "g_dbus_proxy_new"));
    kelpmoor_lib::glib::Object<GDBusConnection> session;
    if (connection == nullptr && g_strcmp0(name, "org.kde.StatusNotifierWatcher") == 0) {
        // The watcher's answer came over this connection: it exists, and this does not block.
        session.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        connection = session.get();
    }
    real(connection, flags, info, name, object_path, interface_name, cancellable, callback,
         user_data);
}

namespace kelpmoor_lib::shell {
namespace {

// app_indicator_new_with_path, for our subclass.
AppIndicator* new_indicator(const std::string& id, const std::string& icon_name,
                            const std::string& icon_folder) {
    return APP_INDICATOR(g_object_new(quiet_indicator_get_type(), "id", id.c_str(), "category",
                                      "ApplicationStatus", "icon-name", icon_name.c_str(),
                                      "icon-theme-path", icon_folder.c_str(), nullptr));
}

struct TrayEntry {
    Core* core = nullptr;
    GObjectPtr<AppIndicator> indicator;
    // Our own reference: the indicator drops the one it holds when it takes the next menu,
    // and with it what kept the old menu alive, so destroying that one afterwards met freed
    // memory ("gtk_widget_destroy: assertion 'GTK_IS_WIDGET (widget)' failed") on every
    // refresh, three times a recording.
    GObjectPtr<GtkWidget> menu;
};

// One application per process; touched on the main thread only.
std::map<std::string, std::unique_ptr<TrayEntry>, std::less<>>& entries() {
    static auto* map = new std::map<std::string, std::unique_ptr<TrayEntry>, std::less<>>();
    return *map;
}

std::string errno_text(std::string_view what) {
    return fmt::format("{}: {}", what, std::strerror(errno));
}

using Fd = files::UniqueFd;

// The icon folder below the runtime folder: ours alone (0700, not a link), so nobody can swap
// the file the tray host reads.
std::expected<std::string, std::string> icon_folder(const std::string& identifier) {
    const std::string folder = fmt::format("{}/{}", g_get_user_runtime_dir(), identifier);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(errno_text(folder));
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return std::unexpected(errno_text(folder));
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0) return std::unexpected(errno_text(folder));
    if (st.st_uid != ::getuid()) return std::unexpected(folder + ": belongs to another user");
    if ((st.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0)
        return std::unexpected(errno_text(folder));
    return folder;
}

std::expected<std::vector<uint8_t>, std::string> encode_icon(const platform::TrayImage& image) {
    const auto expected_size =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != expected_size)
        return std::unexpected(std::string("tray icon: invalid image"));
    auto rgba = image::RgbaImage::make(static_cast<uint32_t>(image.width),
                                       static_cast<uint32_t>(image.height), image.rgba);
    // An icon is far below the size worth splitting into bands.
    threads::InlineBands one_band;
    auto png = image::encode_png(*rgba, one_band);
    if (!png) return std::unexpected("tray icon: " + std::string(image::display_text(png.error())));
    return std::move(*png);
}

// Writes <folder>/<name>.png through replace_file (temp file, rename); answers the folder.
std::expected<std::string, std::string> write_icon(const std::string& identifier,
                                                   const std::string& name,
                                                   const platform::TrayImage& image) {
    auto png = encode_icon(image);
    if (!png) return std::unexpected(png.error());
    auto folder = icon_folder(identifier);
    if (!folder) return std::unexpected(folder.error());
    const std::string final_name = name + ".png";
    files::ReplaceOptions options;
    options.new_mode = 0600;
    if (auto written =
            files::replace_file(std::filesystem::path(*folder) / final_name, *png, options);
        !written)
        return std::unexpected(fmt::format("{}: {}", final_name, written.error().message()));
    return *folder;
}

struct ItemData {
    Core* core;
    std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    guard("tray menu item", [&] {
        const auto& item = *static_cast<ItemData*>(data);
        App(item.core).menu_event(item.id);  // queued: the handler may replace this menu
    });
}

void free_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

// A shown GtkMenu for the model. The accelerators sit in a group attached to no window: the
// tray host shows them, nothing in this process reacts to them.
GObjectPtr<GtkWidget> build_menu(Core& core, const platform::Menu& model) {
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    GtkAccelGroup* accels = gtk_accel_group_new();
    g_object_set_data_full(G_OBJECT(menu), "km-accel-group", accels, g_object_unref);
    for (const auto& entry : model) {
        GtkWidget* item = nullptr;
        if (entry.separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = gtk_menu_item_new_with_label(entry.label.c_str());
            gtk_widget_set_sensitive(item, entry.enabled);
            if (entry.accelerator &&
                gtk_accelerator_valid(entry.accelerator->keyval,
                                      static_cast<GdkModifierType>(entry.accelerator->modifiers)))
                gtk_widget_add_accelerator(
                    item, "activate", accels, entry.accelerator->keyval,
                    static_cast<GdkModifierType>(entry.accelerator->modifiers), GTK_ACCEL_VISIBLE);
            g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate),
                                  new ItemData{&core, entry.id}, free_item_data,
                                  static_cast<GConnectFlags>(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return GObjectPtr<GtkWidget>(menu);
}

void replace_menu(TrayEntry& entry, const platform::Menu& model) {
    auto old = std::move(entry.menu);
    entry.menu = build_menu(*entry.core, model);
    app_indicator_set_menu(entry.indicator.get(), GTK_MENU(entry.menu.get()));
    if (old) gtk_widget_destroy(old.get());
}

template <class Op>
Result on_icon(const std::string& id, Op op) {
    auto done = run_on_main([&]() -> Result {
        auto it = entries().find(id);
        if (it == entries().end())
            return std::unexpected(fmt::format("tray icon {} not found", id));
        op(*it->second);
        return {};
    });
    return done ? *done : std::unexpected(done.error());
}

}  // namespace

Result TrayIcon::set_menu(const platform::Menu& menu) const {
    return on_icon(id_, [&](TrayEntry& entry) { replace_menu(entry, menu); });
}

Result TrayIcon::set_title(const std::optional<std::string>& title) const {
    return on_icon(id_, [&](TrayEntry& entry) {
        app_indicator_set_label(entry.indicator.get(), title ? title->c_str() : "", "");
    });
}

std::expected<TrayIcon, std::string> create_tray_icon(const App& app,
                                                      const platform::TrayIconOptions& options) {
    auto* core = &detail::core_of(app);
    auto created = run_on_main([&]() -> Result {
        if (entries().contains(options.id))
            return std::unexpected(fmt::format("tray icon {} exists already", options.id));
        const std::string identifier(core->config.identifier);
        const std::string icon_name = "tray-" + options.id;
        auto folder = write_icon(identifier, icon_name, options.icon);
        if (!folder) return std::unexpected(folder.error());

        auto entry = std::make_unique<TrayEntry>();
        entry->core = core;
        const std::string indicator_id = identifier + "." + options.id;
        entry->indicator.reset(new_indicator(indicator_id, icon_name, *folder));
        if (!entry->indicator) return std::unexpected(std::string("tray icon: not created"));
        app_indicator_set_title(entry->indicator.get(), options.tooltip.c_str());
        replace_menu(*entry, options.menu);
        app_indicator_set_status(entry->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
        entries().emplace(options.id, std::move(entry));
        return {};
    });
    if (!created) return std::unexpected(created.error());
    if (!*created) return std::unexpected(created->error());
    return TrayIcon(core, options.id);
}

std::optional<TrayIcon> tray_icon(const App& app, std::string_view id) {
    auto* core = &detail::core_of(app);
    auto found = run_on_main([&] { return entries().contains(id); });
    if (!found || !*found) return std::nullopt;
    return TrayIcon(core, std::string(id));
}

}  // namespace kelpmoor_lib::shell
