/*
 * Opens a portal session, notes when the portal ends it, and closes it on destruction. The Closed
 * signal is queued in a main context that no loop runs, so closed_ changes only while a member
 * function iterates that context, on the calling thread and without a lock. The two token
 * functions are independent of the session: they keep a single line of text in a file between
 * runs.
 */
#include "platform/wayland/portal_session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/wayland/portal.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr std::chrono::seconds kCreateLimit{30};

void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               gpointer data) {
    *static_cast<bool*>(data) = true;
}

}  // namespace

std::string portal_refusal(uint32_t code) {
    return code == static_cast<uint32_t>(PortalCode::Cancelled)
               ? "Die Freigabe des Bildschirms wurde abgelehnt"
               : "Das Portal hat keinen Bildschirm freigegeben";
}

// GDBus delivers a signal to the context that is the thread's default at the time of subscribing,
// hence the push and pop around it. The subscription holds the address of closed_, so the object
// must stay where it was built.
PortalSession::PortalSession(glib::Object<GDBusConnection> bus, std::string path)
    : bus_(std::move(bus)), path_(std::move(path)), context_(g_main_context_new()) {
    // The signal is delivered through a context of the session's own, looked at by closed().
    g_main_context_push_thread_default(context_.get());
    closed_subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, "org.freedesktop.portal.Session", "Closed", path_.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_closed, &closed_, nullptr);
    g_main_context_pop_thread_default(context_.get());
}

PortalSession::~PortalSession() {
    g_dbus_connection_signal_unsubscribe(bus_.get(), closed_subscription_);
    // Its callbacks still queued in the context must not outlive the flag.
    while (g_main_context_iteration(context_.get(), FALSE)) {
    }
    // A session already seen as ended gets no Close. Otherwise the call blocks for up to 5
    // seconds, and its failure is ignored.
    if (!closed_) {
        glib::Variant reply(g_dbus_connection_call_sync(
            bus_.get(), kPortalName, path_.c_str(), "org.freedesktop.portal.Session", "Close",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    }
}

std::expected<std::unique_ptr<PortalSession>, std::string> PortalSession::create(
    glib::Object<GDBusConnection> bus, const char* interface) {
    // Two names are sent: this one for the session, the callback's token for the request that
    // creates it.
    const std::string session_token = next_token();
    auto created = portal_request(
        bus.get(), interface, "CreateSession",
        [&](const std::string& token) {
            GVariantBuilder o;
            g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&o, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
            g_variant_builder_add(&o, "{sv}", "session_handle_token",
                                  g_variant_new_string(session_token.c_str()));
            return g_variant_new("(a{sv})", &o);
        },
        kCreateLimit);
    if (!created) return std::unexpected(created.error());
    if (created->code != PortalCode::Success)
        return std::unexpected(portal_refusal(static_cast<uint32_t>(created->code)));
    const gchar* handle = nullptr;
    // The handle arrives as a plain string, which D-Bus does not check as a path, yet the
    // subscription and Close need a valid one. It points into the results and is copied into path_
    // before they go.
    if (!g_variant_lookup(created->results.get(), "session_handle", "&s", &handle) ||
        !g_variant_is_object_path(handle))
        return std::unexpected(std::string("Das Portal hat keine Sitzung eröffnet"));
    return std::unique_ptr<PortalSession>(new PortalSession(std::move(bus), handle));
}

bool PortalSession::closed() {
    // FALSE keeps this from blocking: it handles what is queued and returns.
    while (g_main_context_iteration(context_.get(), FALSE)) {
    }
    return closed_;
}

std::string read_restore_token(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string token;
    std::getline(in, token);
    return token;
}

// Written beside the file and renamed over it, so a reader finds the old line or the new one
// whole. On failure the old token stays.
void keep_restore_token(const std::filesystem::path& file, const std::string& token) {
    if (token.empty() || token.find('\n') != std::string::npos) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto temp = file.string() + ".new";
    // A leftover from an interrupted run would make O_EXCL fail, and the mode 0600 applies only to
    // a file newly created.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = token + "\n";
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    if (!written || rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace kelpmoor_lib::platform::wayland
