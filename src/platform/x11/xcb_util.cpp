/*
 * Turns XCB failures into German message text, with separate wording for errors the server reports
 * and for a lost connection; check picks between the two for requests that have no reply.
 */
#include "platform/x11/xcb_util.hpp"

#include <fmt/format.h>

#include <array>

namespace kelpmoor_lib::platform::x11 {

std::string x_error_text(const xcb_generic_error_t& error, std::string_view request) {
    // Indexed by core error code, so 3 gives BadWindow. Extension errors have codes from 128 up
    // and are printed as a number only.
    static constexpr std::array<std::string_view, 18> kNames = {
        "",          "BadRequest", "BadValue",         "BadWindow",   "BadPixmap",
        "BadAtom",   "BadCursor",  "BadFont",          "BadMatch",    "BadDrawable",
        "BadAccess", "BadAlloc",   "BadColormap",      "BadGContext", "BadIDChoice",
        "BadName",   "BadLength",  "BadImplementation"};
    const uint8_t code = error.error_code;
    if (code > 0 && code < kNames.size())
        return fmt::format("X-Fehler {} ({}) bei {}", kNames[code], code, request);
    return fmt::format("X-Fehler {} bei {}", code, request);
}

std::string connection_error_text(int code) {
    switch (code) {
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "X-Server: Erweiterung fehlt";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "X-Server: zu wenig Speicher";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
            return "X-Server: Anfrage zu lang";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "X-Server: DISPLAY ist ungültig oder fehlt";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "X-Server: Bildschirm fehlt";
        // Also takes XCB_CONN_ERROR, the ordinary case of a failed socket.
        default:
            return "X-Server nicht erreichbar";
    }
}

std::expected<void, std::string> check(xcb_connection_t* c, xcb_void_cookie_t cookie,
                                       std::string_view request) {
    // xcb_request_check waits for the server and returns null both on success and when the
    // connection is lost, so the connection is asked before success is reported.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    if (error) return std::unexpected(x_error_text(*error, request));
    if (const int code = xcb_connection_has_error(c))
        return std::unexpected(connection_error_text(code));
    return {};
}

}  // namespace kelpmoor_lib::platform::x11
