#pragma once
// The desktop portal (org.freedesktop.portal.Desktop on the session bus): every D-Bus call of
// the Wayland layer goes through here. A portal method answers through a Request object's
// Response signal; the Request's path is known before the call from our handle token, so the
// signal is subscribed first and no answer can slip past.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "glib_handles/handles.hpp"

namespace kelpmoor_lib::platform::wayland {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Response codes: the user agreed, the user cancelled, or the portal ended it otherwise.
enum class PortalCode : uint32_t { Success = 0, Cancelled = 1, Other = 2 };

struct PortalResponse {
    PortalCode code = PortalCode::Other;
    glib::Variant results;  // a{sv}
};

// portal_request's error when no answer came within its bound.
inline constexpr const char* kPortalNoAnswer = "Das Portal antwortet nicht";

// A window of ours lent as the parent of the portal's dialogs: "" or "wayland:<handle>",
// valid while held lives.
struct ParentWindow {
    std::string handle;
    std::shared_ptr<void> held;
};
// Asked on the worker that calls the portal, for each call; for_access_question: the desktop
// will ask the user for access, which it does only for the application that has the focus, so
// a window of ours is to take it if none has it.
using ParentWindowSource = std::function<ParentWindow(bool for_access_question)>;

// The Request path a call with this token gets from the portal for our bus name.
std::string request_path(std::string_view unique_name, std::string_view token);
// A token no other call of this process used.
std::string next_token();

// Calls interface.method with make_args(token) (whose options must carry the token as
// handle_token) and waits for the Response, at most limit; closes the Request then. Fails
// with the bus's error text, or a German text when the portal does not answer. Any thread but
// the main one (it waits on a main context of its own).
std::expected<PortalResponse, std::string> portal_request(
    GDBusConnection* bus, const char* interface, const char* method,
    const std::function<GVariant*(const std::string& token)>& make_args,
    std::chrono::milliseconds limit);

// The session bus, or its error text. Any thread.
std::expected<glib::Object<GDBusConnection>, std::string> session_bus();

// The interface's "version" property; none when the portal does not offer the interface.
std::optional<uint32_t> portal_version(GDBusConnection* bus, const char* interface);
// A u property of the interface; none where the portal has no such.
std::optional<uint32_t> portal_property(GDBusConnection* bus, const char* interface,
                                        const char* name);

// Whether $XDG_CURRENT_DESKTOP (a colon-separated list, the names the portal picks its backends
// by) names this desktop, in any case.
bool current_desktop_is(std::string_view current_desktop, std::string_view name);

}  // namespace kelpmoor_lib::platform::wayland
