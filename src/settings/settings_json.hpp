#pragma once
// The JSON forms of the settings record: the indented file text, the compact text sent to the
// page, the strict text-form reader (settings file) and the value-form reader (the page's
// parsed `set_settings` argument). Missing keys take their defaults at every level; unknown
// keys are skipped; any error rejects the whole record. Pure functions, any thread.

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "settings/settings.hpp"

namespace kelpmoor_lib::settings {

// The settings file text (two-space indentation, no final line feed). Fails only with
// "path contains invalid UTF-8 characters" for a saveFolder that is not valid UTF-8.
std::expected<std::string, std::string> settings_to_file_text(const Settings& s);

// The compact reply form of get_settings; fails like settings_to_file_text.
std::expected<std::string, std::string> settings_to_json(const Settings& s);

// Reads the record from JSON text; messages end with " at line {} column {}".
std::expected<Settings, std::string> settings_from_text(std::string_view text);

// Reads the record from a parsed value: an object or an array, anything else is
// "invalid type: {}, expected struct Settings". Messages carry no position.
std::expected<Settings, std::string> settings_from_value(const nlohmann::json& value);

// The `settings` argument of set_settings from the call's arguments (an object), with every
// message wrapped as "invalid args `settings` for command `set_settings`: {}".
std::expected<Settings, std::string> read_settings_arg(const nlohmann::json& args);

}  // namespace kelpmoor_lib::settings
