/*
 * Opens a screen cast session for one monitor and hands out the descriptor its video stream is
 * read through. ScreenCastSession::open checks that the interface is there, creates the portal
 * session, then calls SelectSources and Start, each of which must succeed before the next step.
 * The streams and restore token from Start's answer are stored in the session object. open_remote
 * works on that session's path, so it can be called only on an object that open returned.
 */
#include "platform/wayland/portal_screencast.hpp"

#include <gio/gunixfdlist.h>

#include "platform/wayland/portal.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr std::chrono::seconds kStepLimit{30};
// Start may wait on the desktop's chooser, which waits on the user.
constexpr std::chrono::minutes kStartLimit{2};
// This and the two cursor values are bits in the portal's masks. One cursor bit is sent as the
// chosen mode, while the available modes arrive combined.
constexpr uint32_t kMonitor = 1;
constexpr uint32_t kCursorHidden = 1;
constexpr uint32_t kCursorEmbedded = 2;
constexpr uint32_t kPersistUntilRevoked = 2;

std::string refusal(const PortalResponse& response) {
    return portal_refusal(static_cast<uint32_t>(response.code));
}

// The cursor mode closest to the wish among those the portal offers; none to leave it be.
std::optional<uint32_t> cursor_mode(GDBusConnection* bus, bool pointer) {
    // With 3 offered, a wish for the pointer gives 2 and no wish gives 1. With only 1 offered, a
    // wish for the pointer falls back to 1. With only 2 offered and no wish, nothing is chosen and
    // the option is left out of the request.
    const auto offered = portal_property(bus, kScreenCastInterface, "AvailableCursorModes");
    if (!offered) return std::nullopt;
    if (pointer && (*offered & kCursorEmbedded)) return kCursorEmbedded;
    if (*offered & kCursorHidden) return kCursorHidden;
    return std::nullopt;
}

void add_token(GVariantBuilder& options, const std::string& token) {
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
}

std::vector<ScreenCastStream> read_streams(GVariant* results) {
    std::vector<ScreenCastStream> streams;
    // The lookup returns a reference of its own, or null when the entry is missing or has another
    // type. Null yields an empty list, which open turns into an error.
    GVariant* raw = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"));
    if (!raw) return streams;
    glib::Variant list(raw);
    GVariantIter iter;
    g_variant_iter_init(&iter, list.get());
    guint32 node = 0;
    GVariant* props = nullptr;
    // Every step hands out a new reference to props. Wrapping it in owned releases it at the end
    // of each round, which is why the loop must not unref it as well.
    while (g_variant_iter_next(&iter, "(u@a{sv})", &node, &props)) {
        glib::Variant owned(props);
        ScreenCastStream stream{node, std::nullopt, std::nullopt};
        gint32 a = 0, b = 0;
        // A failed lookup leaves the optional empty, so callers can tell a missing position from
        // one at (0, 0).
        if (g_variant_lookup(owned.get(), "position", "(ii)", &a, &b)) stream.position = {a, b};
        if (g_variant_lookup(owned.get(), "size", "(ii)", &a, &b)) stream.size = {a, b};
        streams.push_back(stream);
    }
    return streams;
}

}  // namespace

std::expected<std::unique_ptr<ScreenCastSession>, std::string> ScreenCastSession::open(
    glib::Object<GDBusConnection> bus, const ScreenCastOptions& options) {
    // Taken before bus is moved away below. The move passes on ownership of the same connection
    // object, so c remains usable as long as the session holds it.
    GDBusConnection* c = bus.get();
    if (!portal_version(c, kScreenCastInterface))
        return std::unexpected(std::string("Dieser Desktop bietet keine Bildschirmfreigabe an"));
    auto created = PortalSession::create(std::move(bus), kScreenCastInterface);
    if (!created) return std::unexpected(created.error());
    std::unique_ptr<ScreenCastSession> session(new ScreenCastSession(std::move(*created)));
    const std::string path = session->session_->path();

    // Asked before the request is built, since it is a blocking bus call of its own.
    const auto mode = cursor_mode(c, options.pointer);
    // This only records the choice of sources; the streams arrive with Start. Asking for monitors
    // with multiple set to false limits the session to a single screen.
    auto selected = portal_request(
        c, kScreenCastInterface, "SelectSources",
        [&](const std::string& token) {
            GVariantBuilder o;
            g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
            add_token(o, token);
            g_variant_builder_add(&o, "{sv}", "types", g_variant_new_uint32(kMonitor));
            g_variant_builder_add(&o, "{sv}", "multiple", g_variant_new_boolean(FALSE));
            if (mode) g_variant_builder_add(&o, "{sv}", "cursor_mode", g_variant_new_uint32(*mode));
            g_variant_builder_add(&o, "{sv}", "persist_mode",
                                  g_variant_new_uint32(kPersistUntilRevoked));
            if (!options.restore_token.empty())
                g_variant_builder_add(&o, "{sv}", "restore_token",
                                      g_variant_new_string(options.restore_token.c_str()));
            return g_variant_new("(oa{sv})", path.c_str(), &o);
        },
        kStepLimit);
    if (!selected) return std::unexpected(selected.error());
    if (selected->code != PortalCode::Success) return std::unexpected(refusal(*selected));

    // Sent on the same session path once the sources are accepted. The empty string means the
    // chooser gets no parent window.
    auto started = portal_request(
        c, kScreenCastInterface, "Start",
        [&](const std::string& token) {
            GVariantBuilder o;
            g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
            add_token(o, token);
            return g_variant_new("(osa{sv})", path.c_str(), "", &o);
        },
        kStartLimit);
    if (!started) return std::unexpected(started.error());
    if (started->code != PortalCode::Success) return std::unexpected(refusal(*started));
    session->streams_ = read_streams(started->results.get());
    // Success without a stream would leave nothing to show, so it is treated as a failure.
    if (session->streams_.empty())
        return std::unexpected(std::string("Das Portal hat keinen Bildschirm freigegeben"));
    // Borrowed from the results and copied into the session. It stays empty when the portal sends
    // none; storing it for the next open is up to the caller.
    const gchar* restore = nullptr;
    if (g_variant_lookup(started->results.get(), "restore_token", "&s", &restore))
        session->restore_token_ = restore;
    return session;
}

// The returned descriptor belongs to the caller, who must close it. It is a duplicate, so it
// outlives the descriptor list that is freed on return.
std::expected<int, std::string> ScreenCastSession::open_remote() {
    GUnixFDList* raw_fds = nullptr;
    GError* raw = nullptr;
    GVariantBuilder o;
    g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
    glib::Variant reply(g_dbus_connection_call_with_unix_fd_list_sync(
        session_->bus(), kPortalName, kPortalPath, kScreenCastInterface, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", session_->path().c_str(), &o), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw_fds, nullptr, &raw));
    glib::Error error(raw);
    glib::Object<GUnixFDList> fds(raw_fds);
    if (!reply) {
        if (error) g_dbus_error_strip_remote_error(error.get());
        return std::unexpected(std::string(error ? error->message : "D-Bus-Fehler"));
    }
    // The reply body carries only a position in the descriptor list that came with the message,
    // not the descriptor itself.
    gint32 index = -1;
    g_variant_get(reply.get(), "(h)", &index);
    GError* raw_get = nullptr;
    // A missing list and a failed duplication both give -1, so the single check below covers the
    // two cases.
    const int fd = fds ? g_unix_fd_list_get(fds.get(), index, &raw_get) : -1;
    glib::Error get_error(raw_get);
    if (fd < 0)
        return std::unexpected(
            std::string("Das Portal hat keinen Zugang zum Bildschirmstrom gegeben"));
    return fd;
}

}  // namespace kelpmoor_lib::platform::wayland
