/*
 * Judges a call's content type and builds the 200 and 400 replies, with error text passed through
 * json_string so that it is valid JSON.
 */
#include "shell/call.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace kelpmoor_lib::shell {

bool Request::is_json() const {
    std::string_view type = content_type;
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    constexpr std::string_view kJson = "application/json";
    // The sizes must match before std::equal runs, as it takes no end for kJson:
    // "Application/JSON; charset=utf-8" is cut to 16 characters and matches,
    // "application/json-seq" does not.
    return type.size() == kJson.size() &&
           std::equal(type.begin(), type.end(), kJson.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string json_string(std::string_view message) {
    // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD there instead.
    return nlohmann::json(std::string(message))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply Reply::json(std::string_view text) {
    return {200, "application/json", std::vector<uint8_t>(text.begin(), text.end())};
}

Reply Reply::bytes(std::vector<uint8_t> data, std::string content_type) {
    return {200, std::move(content_type), std::move(data)};
}

Reply Reply::reject(std::string_view message) {
    const std::string text = json_string(message);
    return {400, "application/json", std::vector<uint8_t>(text.begin(), text.end())};
}

}  // namespace kelpmoor_lib::shell
