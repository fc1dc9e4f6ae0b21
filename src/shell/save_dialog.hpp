#pragma once
// The page's save-file dialog ("plugin:dialog|save"): the options it reads, kept apart from GTK
// so they are tested without a display.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::shell {

struct SaveFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveOptions {
    std::string folder;  // empty: the dialog's own choice
    std::string name;    // the proposed file name
    std::vector<SaveFilter> filters;
};

// {"options": {"defaultPath": text, "filters": [{"name": text, "extensions": [text]}]}}; every
// key optional. A default path with a folder splits into folder and name.
std::expected<SaveOptions, std::string> read_save_options(std::string_view body);

// The dialog's answer for the page: the path as a JSON string, or the error for a path that is
// not UTF-8 (the page's JSON cannot carry it).
std::expected<std::string, std::string> chosen_path_json(std::string_view path);

}  // namespace kelpmoor_lib::shell
