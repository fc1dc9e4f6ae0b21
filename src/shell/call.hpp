#pragma once
// A page's command call as a plain value, and the reply that finishes it. Nothing here knows
// HTTP or WebKit: the transport turns requests into these and replies into responses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::shell {

struct Request {
    std::string label;                    // the calling window, from our view registry
    std::string command;                  // the percent-decoded name, e.g. "export_image"
    std::vector<uint8_t> body;            // empty when the page sent none
    std::string content_type;             // as sent; "" when absent
    std::optional<std::string> x_params;  // the x-params header verbatim, when present

    // True when the body is JSON (Content-Type application/json, parameters ignored);
    // any other content type means raw bytes.
    bool is_json() const;
    std::string_view body_text() const {
        return {reinterpret_cast<const char*>(body.data()), body.size()};
    }
};

struct Reply {
    int status = 200;
    std::string content_type;
    std::vector<uint8_t> body;

    // 200 with JSON text (compact, as the caller wrote it).
    static Reply json(std::string_view text);
    // 200 with raw bytes of the given content type (e.g. "image/png").
    static Reply bytes(std::vector<uint8_t> data, std::string content_type);
    // 400 with the message as a JSON string: the page's call rejects with that text.
    static Reply reject(std::string_view message);
};

// The message as JSON string text; invalid UTF-8 is replaced, never thrown on.
std::string json_string(std::string_view message);

}  // namespace kelpmoor_lib::shell
