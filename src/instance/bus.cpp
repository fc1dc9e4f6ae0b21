#include "instance/bus.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "glib_handles/handles.hpp"

namespace kelpmoor_lib::instance {
namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr guint32 kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// A running program may itself still be starting (its loop answers once it runs).
constexpr int kHandOverTimeoutMs = 60'000;
// An owner that ends between our request for the name and our call lets us ask again; that
// race is over within a round or two.
constexpr int kRounds = 20;
// The key of the activation token in a call's platform data, as desktops name it.
constexpr const char* kTokenKey = "activation-token";

struct Receiving {
    Receiver receive;
};

// A call waiting for the bus to say whose it is.
struct Arrival {
    GDBusMethodInvocation* invocation;  // ours to answer
    Receiving* receiving;
};

std::string error_text(GError* error) {
    if (error == nullptr) return "unbekannter Fehler";
    if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
    return error->message;
}

// A path travels as bytes (a file name need not be UTF-8), by custom with one NUL at its end.
std::string_view path_bytes(GVariant* parameters, glib::Variant& holder) {
    holder.reset(g_variant_get_child_value(parameters, 0));
    gsize size = 0;
    const auto* data =
        static_cast<const char*>(g_variant_get_fixed_array(holder.get(), &size, sizeof(char)));
    std::string_view bytes(data != nullptr ? data : "", data != nullptr ? size : 0);
    if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return bytes;
}

std::expected<Request, std::string> read_request(GDBusMethodInvocation* invocation) {
    const std::string_view method = g_dbus_method_invocation_get_method_name(invocation);
    GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
    if (method == "Activate") return NoArguments{};
    if (method == "RunAction") {
        const gchar* id = nullptr;
        g_variant_get(parameters, "(&s)", &id);
        return accept_action(id);
    }
    if (method == "RunActionWith") {
        const gchar* id = nullptr;
        GVariant* raw_data = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &id, &raw_data);
        glib::Variant data(raw_data);
        // Other keys are left for later starts to add; the token, when there, must be a string.
        glib::Variant token(g_variant_lookup_value(data.get(), kTokenKey, nullptr));
        if (token && !g_variant_is_of_type(token.get(), G_VARIANT_TYPE_STRING))
            return std::unexpected(std::string("Ungültiges Aktivierungstoken"));
        return accept_action(id, token ? g_variant_get_string(token.get(), nullptr) : "");
    }
    if (method == "Open") {
        glib::Variant holder;
        return accept_path(path_bytes(parameters, holder));
    }
    return std::unexpected("Unbekannter Aufruf: " + std::string(method));
}

void answer(Arrival& arrival, uid_t sender) {
    if (sender != ::getuid()) {
        g_dbus_method_invocation_return_dbus_error(arrival.invocation, kAccessDenied,
                                                   "Nur Aufrufe desselben Benutzers");
        return;
    }
    auto request = read_request(arrival.invocation);
    if (!request) {
        g_dbus_method_invocation_return_dbus_error(arrival.invocation, kInvalidArgs,
                                                   request.error().c_str());
        return;
    }
    arrival.receiving->receive(std::move(*request));
    g_dbus_method_invocation_return_value(arrival.invocation, nullptr);
}

void on_sender_user(GObject* source, GAsyncResult* result, gpointer data) {
    auto* arrival = static_cast<Arrival*>(data);
    GError* raw = nullptr;
    glib::Variant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    glib::Error error(raw);
    try {
        guint32 uid = 0;
        if (reply) g_variant_get(reply.get(), "(u)", &uid);
        // A sender whose user the bus cannot name counts as another user's.
        answer(*arrival, reply ? uid : ::getuid() + 1);
    } catch (const std::exception& e) {
        g_dbus_method_invocation_return_dbus_error(arrival->invocation, kInvalidArgs, e.what());
    }
    delete arrival;
}

void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                    const gchar*, GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    auto* arrival = new Arrival{invocation, static_cast<Receiving*>(data)};
    if (sender == nullptr) {
        g_dbus_method_invocation_return_dbus_error(invocation, kAccessDenied, "Kein Absender");
        delete arrival;
        return;
    }
    g_dbus_connection_call(bus, kBus, kBusPath, kBus, "GetConnectionUnixUser",
                           g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_sender_user, arrival);
}

std::string interface_xml(const BusNames& names) {
    return "<node><interface name='" + names.interface +
           "'>"
           "<method name='Activate'/>"
           "<method name='Open'><arg type='ay' name='path' direction='in'/></method>"
           "<method name='RunAction'><arg type='s' name='id' direction='in'/></method>"
           "<method name='RunActionWith'><arg type='s' name='id' direction='in'/>"
           "<arg type='a{sv}' name='platform_data' direction='in'/></method>"
           "</interface></node>";
}

// Registers the receiving object; its registration lives as long as the connection.
std::expected<guint, std::string> offer(GDBusConnection* bus, const BusNames& names,
                                        Receiver receive) {
    GError* raw = nullptr;
    // Kept for the life of the process, as the registration that points into it.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml(names).c_str(), &raw);
    glib::Error error(raw);
    if (node == nullptr) return std::unexpected(error_text(error.get()));
    static const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
    auto* receiving = new Receiving{std::move(receive)};
    const guint id = g_dbus_connection_register_object(bus, names.path.c_str(), node->interfaces[0],
                                                       &vtable, receiving, nullptr, &raw);
    error.reset(raw);
    if (id == 0) {
        delete receiving;
        return std::unexpected(error_text(error.get()));
    }
    return id;
}

std::expected<guint32, std::string> request_name(GDBusConnection* bus, const BusNames& names) {
    GError* raw = nullptr;
    glib::Variant reply(g_dbus_connection_call_sync(
        bus, kBus, kBusPath, kBus, "RequestName",
        g_variant_new("(su)", names.name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
    glib::Error error(raw);
    if (!reply) return std::unexpected(error_text(error.get()));
    guint32 code = 0;
    g_variant_get(reply.get(), "(u)", &code);
    return code;
}

// The owner went away before it answered: the name is free again, or soon.
bool owner_gone(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

struct Call {
    const char* method;
    GVariant* parameters;  // floating
};

// with_token: an action's activation token travels too (only a program that knows the call with
// platform data takes it).
Call call_for(const Request& request, bool with_token) {
    if (const auto* image = std::get_if<OpenImage>(&request))
        return {"Open", g_variant_new("(^ay)", image->path.c_str())};
    if (const auto* run = std::get_if<RunAction>(&request)) {
        const std::string id(action::action_id(run->action));
        if (!with_token || run->activation_token.empty())
            return {"RunAction", g_variant_new("(s)", id.c_str())};
        GVariantBuilder data;
        g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&data, "{sv}", kTokenKey,
                              g_variant_new_string(run->activation_token.c_str()));
        return {"RunActionWith", g_variant_new("(sa{sv})", id.c_str(), &data)};
    }
    return {"Activate", nullptr};
}

GVariant* call_sync(GDBusConnection* bus, const BusNames& names, Call call, GError** error) {
    // NO_AUTO_START: only a running program is asked, none is started for us.
    return g_dbus_connection_call_sync(bus, names.name.c_str(), names.path.c_str(),
                                       names.interface.c_str(), call.method, call.parameters,
                                       G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                       kHandOverTimeoutMs, nullptr, error);
}

// The running program's answer; nullopt when it went away first.
std::optional<Claim> hand_over(GDBusConnection* bus, const BusNames& names,
                               const Request& request) {
    GError* raw = nullptr;
    glib::Variant reply(call_sync(bus, names, call_for(request, true), &raw));
    glib::Error error(raw);
    // A program of an earlier version runs: it takes the action without the token.
    if (!reply && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        reply.reset(call_sync(bus, names, call_for(request, false), &raw));
        error.reset(raw);
    }
    if (reply) return Handed{};
    if (owner_gone(error.get())) return std::nullopt;
    return Refused{error_text(error.get())};
}

}  // namespace

BusNames bus_names(std::string_view identifier) {
    std::string name(identifier), path = "/", interface;
    for (const char c : identifier) {
        path += c == '.' ? '/' : c == '-' ? '_' : c;
        interface += c == '-' ? '_' : c;
    }
    return {std::move(name), std::move(path), interface + ".Program"};
}

Claim claim(const BusNames& names, const Request& request, Receiver receive) {
    GError* raw = nullptr;
    // The process's shared connection, which the notifications and the tray use as well.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    glib::Error error(raw);
    if (bus == nullptr) return NoBus{error_text(error.get())};
    // Offered before the name is taken, so that a start that finds the name finds the object.
    auto offered = offer(bus, names, std::move(receive));
    if (!offered) return NoBus{offered.error()};
    for (int round = 0; round < kRounds; ++round) {
        auto code = request_name(bus, names);
        if (!code) return NoBus{code.error()};
        if (*code == kPrimaryOwner || *code == kAlreadyOwner) return First{};
        if (auto answered = hand_over(bus, names, request)) {
            g_dbus_connection_unregister_object(bus, *offered);
            return *answered;
        }
    }
    g_dbus_connection_unregister_object(bus, *offered);
    return Refused{"Das laufende Programm hat nicht geantwortet"};
}

}  // namespace kelpmoor_lib::instance
