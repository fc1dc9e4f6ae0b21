#pragma once
// Small RAII and error helpers over XCB. Every request is answered with a reply or an error
// value of its own; nothing goes through a process-wide handler.

#include <xcb/xcb.h>

#include <cstdlib>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelpmoor_lib::platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
// XCB replies, events and errors are malloc'ed and owned by the caller.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// "X-Fehler BadWindow (3) bei GetGeometry".
std::string x_error_text(const xcb_generic_error_t& error, std::string_view request);
// Text for a broken connection (connect failure or lost server).
std::string connection_error_text(int code);

// Waits for the reply of cookie through ReplyFn (an xcb_*_reply function).
template <auto ReplyFn, class Cookie>
auto get_reply(xcb_connection_t* c, Cookie cookie, std::string_view request)
    -> std::expected<Reply<std::remove_pointer_t<decltype(ReplyFn(c, cookie, nullptr))>>,
                     std::string> {
    using T = std::remove_pointer_t<decltype(ReplyFn(c, cookie, nullptr))>;
    xcb_generic_error_t* raw_error = nullptr;
    Reply<T> reply(ReplyFn(c, cookie, &raw_error));
    Reply<xcb_generic_error_t> error(raw_error);
    if (reply) return reply;
    if (error) return std::unexpected(x_error_text(*error, request));
    return std::unexpected(connection_error_text(xcb_connection_has_error(c)));
}

// Waits for the outcome of a request made with its _checked form.
std::expected<void, std::string> check(xcb_connection_t* c, xcb_void_cookie_t cookie,
                                       std::string_view request);

}  // namespace kelpmoor_lib::platform::x11
