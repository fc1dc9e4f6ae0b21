/*
 * Chooses the folder for saved files. A setting is returned without a check; otherwise the home
 * and config folders come from the environment, and user-dirs.dirs in the latter is searched for
 * the desktop entry. The parsing works only on the text and home it is given.
 */
#include "files/save_folder.hpp"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kelpmoor_lib::files {
namespace fs = std::filesystem;

namespace {

std::string_view trim_left(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// One line "XDG_DESKTOP_DIR=\"…\"" in the format xdg-user-dirs writes.
std::optional<fs::path> parse_line(std::string_view line, const fs::path& home) {
    line = trim_left(line);
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
    if (!line.starts_with(kKey)) return std::nullopt;
    line = trim_left(line.substr(kKey.size()));
    // Also turns away longer keys that merely begin with kKey, such as XDG_DESKTOP_DIRS.
    if (!line.starts_with('=')) return std::nullopt;
    line = trim_left(line.substr(1));
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    bool relative_to_home = false;
    if (line.starts_with("$HOME")) {
        line.remove_prefix(5);
        // Refuses other variables such as "$HOMEWORK/x": only a slash or the closing quote may
        // follow. An empty rest passes here and fails below as unclosed.
        if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
        relative_to_home = true;
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        // An escaped quote belongs to the value and does not end it: a\"b" yields a"b.
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        value.push_back(c);
    }
    // Text after the closing quote is ignored, but a missing quote voids the line.
    if (!closed) return std::nullopt;
    while (value.size() > 1 && value.back() == '/') value.pop_back();

    // Leading slashes are stripped only from values under $HOME, because home / "/Desktop" would
    // drop home and give "/Desktop".
    if (!relative_to_home) return fs::path(value);
    while (!value.empty() && value.front() == '/') value.erase(0, 1);
    // "$HOME/" is how xdg-user-dirs marks a disabled folder: the home folder itself.
    return value.empty() ? home : home / value;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

fs::path home_folder() {
    const char* home = std::getenv("HOME");
    // An unset or relative HOME is passed over in favour of GLib's answer; config_folder likewise
    // ignores a relative XDG_CONFIG_HOME.
    if (home != nullptr && home[0] == '/') return home;
    return g_get_home_dir();
}

fs::path config_folder(const fs::path& home) {
    const char* dir = std::getenv("XDG_CONFIG_HOME");
    if (dir != nullptr && dir[0] == '/') return dir;
    return home / ".config";
}

}  // namespace

std::optional<fs::path> parse_desktop_dir(std::string_view user_dirs, const fs::path& home) {
    std::optional<fs::path> found;
    while (!user_dirs.empty()) {
        size_t end = user_dirs.find('\n');
        std::string_view line = user_dirs.substr(0, end);
        // Without a final newline the rest is the last line, and the emptied view ends the loop.
        user_dirs = end == std::string_view::npos ? std::string_view{} : user_dirs.substr(end + 1);
        // A malformed later line yields nothing and so leaves an earlier entry in place.
        if (auto dir = parse_line(line, home)) found = std::move(dir);  // the last entry wins
    }
    return found;
}

fs::path desktop_folder(const fs::path& config_dir, const fs::path& home) {
    std::optional<fs::path> desktop;
    if (std::ifstream in(config_dir / "user-dirs.dirs"); in) {
        std::ostringstream text;
        text << in.rdbuf();
        desktop = parse_desktop_dir(text.str(), home);
    }
    if (!desktop) desktop = home / "Desktop";
    // An entry naming a missing folder leads straight to home, without trying home / "Desktop". A
    // path that cannot be examined counts as missing.
    return is_folder(*desktop) ? *desktop : home;
}

fs::path save_folder(const std::optional<fs::path>& setting) {
    if (setting) return *setting;
    fs::path home = home_folder();
    return desktop_folder(config_folder(home), home);
}

}  // namespace kelpmoor_lib::files
