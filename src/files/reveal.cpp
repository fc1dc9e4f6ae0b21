/*
 * Shows a file in the file manager by turning its path into URIs and calling ShowItems on the
 * session bus. What the fallback needs travels in a heap-allocated Pending, which the call hands
 * to shown as its user data. Each way out runs done once if it is set, after any attempt to open
 * the folder.
 */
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
    // g_filename_to_uri takes absolute paths only, so a relative one ends as an error text here.
    CharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    ErrorPtr err(raw);
    if (!uri) return std::unexpected(std::string(err ? err->message : "invalid file name"));
    return std::string(uri.get());
}

// What the answer of the file manager needs: the folder to open when none answers.
struct Pending {
    std::string folder_uri;
    FolderOpener open_folder;
    std::function<void()> done;
};

void open_folder_of(Pending& pending) {
    auto opened = pending.open_folder(pending.folder_uri);
    if (!opened) KM_LOG_WARN(kTarget, "Explorer nicht gestartet: {}", opened.error());
}

void shown(GObject* bus, GAsyncResult* result, gpointer data) {
    // Takes back the Pending that the call released, so it is freed on success and failure alike.
    // An error answer, a timeout and a missing service all arrive as a null reply.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* raw = nullptr;
    glib::Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
    ErrorPtr err(raw);
    if (!reply) open_folder_of(*pending);
    if (pending->done) pending->done();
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

void reveal_in_file_manager(const fs::path& path, FolderOpener open_folder,
                            std::function<void()> done) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // Goes on with the path as given; if that is relative, file_uri refuses it and the failure is
    // logged.
    if (ec) absolute = path;

    auto folder_uri = file_uri(absolute.parent_path());
    auto uri = file_uri(absolute);
    // Only the folder's URI is indispensable, since the fallback opens it; without it there is
    // nothing left to try.
    if (!folder_uri) {
        KM_LOG_WARN(kTarget, "Explorer nicht gestartet: {}", folder_uri.error());
        if (done) done();
        return;
    }
    auto pending = std::make_unique<Pending>(
        Pending{std::move(*folder_uri), std::move(open_folder), std::move(done)});
    GError* raw = nullptr;
    // A file without a URI leaves bus null and so takes the folder fallback, which also keeps
    // uri-> below from being reached without a value.
    glib::Object<GDBusConnection> bus(uri ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw)
                                          : nullptr);
    ErrorPtr err(raw);
    if (!bus) {
        open_folder_of(*pending);
        if (pending->done) pending->done();
        return;
    }
    // Not waited for: an activatable file manager may take seconds to answer, and the answer
    // (or its absence) is handled on the main loop.
    const gchar* uris[] = {uri->c_str(), nullptr};
    // The variant copies the strings of uris, so the local array may go when this function
    // returns. Ownership of pending passes to shown.
    g_dbus_connection_call(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, shown, pending.release());
}

}  // namespace kelpmoor_lib::files
