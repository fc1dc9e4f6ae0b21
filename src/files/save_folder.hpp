#pragma once
// Where saved captures and recordings go: the saveFolder setting, else the user's Desktop
// folder (XDG user dir DESKTOP), else the home folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelpmoor_lib::files {

// The save folder for the saveFolder setting (used unchanged when set). Reads
// $XDG_CONFIG_HOME/user-dirs.dirs and $HOME. Any thread.
std::filesystem::path save_folder(const std::optional<std::filesystem::path>& setting);

// The Desktop folder from user-dirs.dirs in config_dir ($HOME/Desktop when the file has no
// entry), provided it is an existing folder; otherwise home. No environment is read.
std::filesystem::path desktop_folder(const std::filesystem::path& config_dir,
                                     const std::filesystem::path& home);

// The XDG_DESKTOP_DIR value of a user-dirs.dirs text: "$HOME/…" or an absolute path in
// double quotes, backslash escapes removed. None when absent or malformed.
std::optional<std::filesystem::path> parse_desktop_dir(std::string_view user_dirs,
                                                       const std::filesystem::path& home);

}  // namespace kelpmoor_lib::files
