#pragma once
// The settings file: where it lies, how it is read, the one-time take-over from the earlier
// version's folder, and the atomic save (temp file written and fsynced, renamed over
// settings.json, folder fsynced). A file that exists but yields no record is renamed aside
// (settings.json.unreadable-<time>) before anything can replace it. Runs on the caller's
// thread; no lock is taken on the file.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "settings/settings.hpp"

namespace kelpmoor_lib::settings {

inline constexpr std::string_view kAppIdentifier = "org.tovrin.kelp-moor";
inline constexpr std::string_view kEarlierAppIdentifier = "app.tovrin.kelp-moor";

struct ConfigPaths {
    std::filesystem::path settings;                // <config folder>/settings.json
    std::optional<std::filesystem::path> earlier;  // <parent>/<earlier id>/settings.json

    // Both paths for a given configuration folder (tests use a temporary one).
    static ConfigPaths for_folder(const std::filesystem::path& config_folder);
};

// The configuration folder is <base>/org.tovrin.kelp-moor with base $XDG_CONFIG_HOME when it
// is set and absolute, else $HOME/.config; an error when neither gives an absolute folder.
std::expected<ConfigPaths, std::string> config_paths_from(const char* xdg_config_home,
                                                          const char* home);
std::expected<ConfigPaths, std::string> config_paths_from_environment();

// True when settings.json does not exist and the earlier file does (metadata alone; a folder
// counts): the start-up's test, made before the store is built, of whether settings are taken
// over from the earlier version.
bool takes_over_earlier(const ConfigPaths& paths);

// The record in the file, or none: a file that is missing, unreadable or not UTF-8 gives none
// silently; one that is not a valid record gives none and a warning naming the fault.
std::optional<Settings> read_settings_file(const std::filesystem::path& path);

// Writes the record in the indented form through settings.json.tmp (files::replace_file); the
// first error's display text ("{} (os error {})") on failure, with settings.json left as it
// was and the temp file removed.
std::expected<void, std::string> save_settings_file(const std::filesystem::path& path,
                                                    const Settings& s);

// The record a store starts with: the file's, else the earlier file's (saved at once to path),
// else the default record. Never fails; problems are logged.
Settings load_settings(const std::filesystem::path& path,
                       const std::optional<std::filesystem::path>& earlier);

namespace detail {
// save_settings_file with a hook run after the temp file is complete and before the rename;
// lets tests stop the process at that point.
std::expected<void, std::string> save_settings_file(const std::filesystem::path& path,
                                                    const Settings& s,
                                                    const std::function<void()>& before_rename);
}  // namespace detail

}  // namespace kelpmoor_lib::settings
