#include "files/reveal.hpp"

#include <gio/gio.h>

#include <memory>

#include "glib_handles/handles.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "kelpmoor_lib::files";
// An activatable file manager may need a few seconds to start before it answers.
constexpr int kShowItemsTimeoutMs = 10000;

using ErrorPtr = glib::Error;
using CharPtr = glib::Chars;

std::expected<std::string, std::string> file_uri(const fs::path& path) {
    GError* raw = nullptr;
    CharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    ErrorPtr err(raw);
    if (!uri) return std::unexpected(std::string(err ? err->message : "invalid file name"));
    return std::string(uri.get());
}

std::expected<void, std::string> show_items(const std::string& uri) {
    GError* raw = nullptr;
    glib::Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr err(raw);
    if (!bus) return std::unexpected(std::string(err->message));

    const gchar* uris[] = {uri.c_str(), nullptr};
    glib::Variant reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw));
    err.reset(raw);
    if (!reply) return std::unexpected(std::string(err->message));
    return {};
}

}  // namespace

std::expected<void, std::string> open_with_default_app(const std::string& uri) {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
    ErrorPtr err(raw);
    return std::unexpected(std::string(err ? err->message : "unknown error"));
}

void reveal_in_file_manager(const fs::path& path) {
    reveal_in_file_manager(path, open_with_default_app);
}

void reveal_in_file_manager(const fs::path& path, const FolderOpener& open_folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;

    auto uri = file_uri(absolute);
    if (uri && show_items(*uri)) return;

    auto folder_uri = file_uri(absolute.parent_path());
    auto opened = folder_uri ? open_folder(*folder_uri)
                             : std::expected<void, std::string>(std::unexpect, folder_uri.error());
    if (!opened) KM_LOG_WARN(kTarget, "Explorer nicht gestartet: {}", opened.error());
}

}  // namespace kelpmoor_lib::files
