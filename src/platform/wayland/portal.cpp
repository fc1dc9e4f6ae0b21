/*
 * Turns the portal's asynchronous request protocol into blocking calls. portal_request derives the
 * Request path from the connection's name and a fresh token, subscribes to that path, makes the
 * call and then runs a private main context until on_response or a timeout fills the shared
 * Waiting record. The order matters: the context has to be the thread's default before
 * subscribing, and the subscription has to be in place before the call. The remaining functions
 * open the session bus, read portal properties and match desktop names.
 */
#include "platform/wayland/portal.hpp"

#include <unistd.h>

#include <atomic>
#include <ranges>

namespace kelpmoor_lib::platform::wayland {
namespace {

// Lives on portal_request's stack while the signal handler and the timeout hold raw pointers to
// it, so both must be removed before that function returns. No lock is needed, as both callbacks
// run on the waiting thread's own context.
struct Waiting {
    std::optional<PortalResponse> response;
    bool timed_out = false;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
    auto& waiting = *static_cast<Waiting*>(data);
    // The first valid Response wins. One with an unexpected signature is ignored, and the wait
    // then goes on until the time limit.
    if (waiting.response || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = 2;
    GVariant* results = nullptr;
    // The @ format hands out a new reference to the dictionary, which the glib::Variant below
    // takes over. A code above 2 is folded into 2, so 7 is reported as Other.
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    waiting.response =
        PortalResponse{static_cast<PortalCode>(code <= 2 ? code : 2), glib::Variant(results)};
}

// GIO delivers the signal on the main context that is the thread's default at this moment, so this
// must run after portal_request has pushed its own.
guint subscribe(GDBusConnection* bus, const std::string& path, Waiting& waiting) {
    return g_dbus_connection_signal_subscribe(
        bus, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, on_response, &waiting, nullptr);
}

// The match rule is added by hand: NO_MATCH_RULE keeps GIO from adding one per subscription,
// and a rule added after the call could miss a quick answer.
bool add_match(GDBusConnection* bus, const std::string& path, bool add) {
    const std::string rule = "type='signal',sender='" + std::string(kPortalName) +
                             "',interface='org.freedesktop.portal.Request',member='Response',"
                             "path='" +
                             path + "'";
    glib::Variant reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        add ? "AddMatch" : "RemoveMatch", g_variant_new("(s)", rule.c_str()), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    return reply != nullptr;
}

}  // namespace

// For ":1.42" and the token "t1" the result is "/org/freedesktop/portal/desktop/request/1_42/t1".
// Dots have to go because an object path element allows only letters, digits and underscores.
std::string request_path(std::string_view unique_name, std::string_view token) {
    std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + std::string(token);
}

// In process 4711 the first token is "tovrin4711_1" and the second "tovrin4711_2". It becomes an
// element of an object path, so it must keep to letters, digits and underscores. The atomic
// counter lets several threads ask at once.
std::string next_token() {
    static std::atomic<uint32_t> counter{0};
    return "tovrin" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::expected<glib::Object<GDBusConnection>, std::string> session_bus() {
    GError* raw = nullptr;
    glib::Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    glib::Error error(raw);
    if (!bus) return std::unexpected(std::string(error ? error->message : "no session bus"));
    return bus;
}

std::optional<uint32_t> portal_version(GDBusConnection* bus, const char* interface) {
    return portal_property(bus, interface, "version");
}

std::optional<uint32_t> portal_property(GDBusConnection* bus, const char* interface,
                                        const char* name) {
    glib::Variant reply(g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr));
    // A failed call and a property of another type both end as nullopt; the bus's error text is
    // not passed on.
    if (!reply) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    glib::Variant value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(value.get());
}

std::expected<PortalResponse, std::string> portal_request(
    GDBusConnection* bus, const char* interface, const char* method,
    const std::function<GVariant*(const std::string& token)>& make_args,
    std::chrono::milliseconds limit) {
    // A private context keeps this wait from dispatching sources that belong to other code, and
    // lets the handler run on this thread.
    glib::MainContext context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    Waiting waiting;
    const std::string token = next_token();
    std::string path = request_path(g_dbus_connection_get_unique_name(bus), token);
    add_match(bus, path, true);
    guint subscription = subscribe(bus, path, waiting);

    GError* raw = nullptr;
    glib::Variant reply(g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, interface,
                                                    method, make_args(token), G_VARIANT_TYPE("(o)"),
                                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
    glib::Error error(raw);
    std::expected<PortalResponse, std::string> result =
        std::unexpected(std::string(kPortalNoAnswer));
    if (!reply) {
        if (error) g_dbus_error_strip_remote_error(error.get());
        result = std::unexpected(std::string(error ? error->message : "D-Bus-Fehler"));
    } else {
        const gchar* handle = nullptr;
        g_variant_get(reply.get(), "(&o)", &handle);
        // Normally the portal returns exactly the path computed from the token, and the early
        // subscription stands.
        if (path != handle) {
            // An old portal that ignores the token: follow the path it named.
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            add_match(bus, path, false);
            path = handle;
            add_match(bus, path, true);
            subscription = subscribe(bus, path, waiting);
        }
        // The clock starts only once the method call has returned, so limit covers the wait for
        // the Response and not the call itself. A limit of 30 seconds arrives here as 30000
        // milliseconds.
        GSource* timeout = g_timeout_source_new(static_cast<guint>(limit.count()));
        g_source_set_callback(
            timeout,
            [](gpointer data) -> gboolean {
                static_cast<Waiting*>(data)->timed_out = true;
                return G_SOURCE_REMOVE;
            },
            &waiting, nullptr);
        g_source_attach(timeout, context.get());
        // Each iteration sleeps until a source is ready, so the loop does not spin. If the answer
        // and the timeout both fire in one round, the answer is used.
        while (!waiting.response && !waiting.timed_out)
            g_main_context_iteration(context.get(), TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
        if (waiting.response) {
            result = std::move(*waiting.response);
        } else {
            // Tells the portal to drop the request it still has open. Its reply does not matter:
            // result keeps the kPortalNoAnswer text it was initialised with.
            glib::Variant closed(g_dbus_connection_call_sync(
                bus, kPortalName, path.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        }
    }
    // Success, timeout and a failed call all come through here. Returning earlier would leave the
    // handler pointing at a dead Waiting and the private context still pushed on this thread.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    add_match(bus, path, false);
    g_main_context_pop_thread_default(context.get());
    return result;
}

// "ubuntu:GNOME" matches "gnome", since ASCII case is ignored. Whole entries are compared: "KDE"
// does not match an entry "KDE-test", because the lengths differ.
bool current_desktop_is(std::string_view current_desktop, std::string_view name) {
    for (const auto part : std::views::split(current_desktop, ':')) {
        const std::string_view desktop(part.begin(), part.end());
        if (desktop.size() == name.size() &&
            g_ascii_strncasecmp(desktop.data(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

}  // namespace kelpmoor_lib::platform::wayland
