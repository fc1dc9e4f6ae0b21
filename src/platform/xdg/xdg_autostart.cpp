/*
 * Keeps start at login as a desktop entry file and works out the command that entry runs.
 * Autostart holds the program text and the folders but no switch state of its own:
 * autostart_enabled reads the files anew on each call, and set_autostart changes only the user's
 * file. The free functions before it determine the program text from APPIMAGE, /proc/self and
 * PATH, and turn it into an Exec value.
 */
#include "platform/xdg/xdg_autostart.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include "files/whole_file.hpp"
#include "glib_handles/handles.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::platform::xdg {
namespace {

constexpr const char* kGroup = "Desktop Entry";

using glib::Error;
using glib::KeyFile;
using GChars = glib::Chars;

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// A boolean key that is present and reads as value; unreadable values count as absent.
bool key_is(GKeyFile* file, const char* key, bool value) {
    GError* raw = nullptr;
    const gboolean read = g_key_file_get_boolean(file, kGroup, key, &raw);
    Error error(raw);
    // GLib returns FALSE on an error too, so the error is checked first; otherwise a missing
    // X-GNOME-Autostart-enabled would read as false and switch the entry off.
    return !error && (read != FALSE) == value;
}

// Both keys are optional, so an entry with neither is on. A file that does not load or lacks the
// group is off.
bool entry_is_on(const std::filesystem::path& path) {
    KeyFile file(g_key_file_new());
    GError* raw = nullptr;
    const gboolean loaded =
        g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &raw);
    Error error(raw);
    if (!loaded || !g_key_file_has_group(file.get(), kGroup)) return false;
    return !key_is(file.get(), "Hidden", true) &&
           !key_is(file.get(), "X-GNOME-Autostart-enabled", false);
}

// The absolute folders of a colon-separated list such as PATH; empty and relative ones dropped.
std::vector<std::filesystem::path> absolute_entries(std::string_view list) {
    std::vector<std::filesystem::path> dirs;
    std::size_t start = 0;
    // For /a:b the first round takes /a and sets start to 3; the second finds no colon, takes b up
    // to size 4 and drops it as relative. start is then 5 and the loop ends.
    while (start <= list.size()) {
        const std::size_t colon = std::min(list.find(':', start), list.size());
        std::filesystem::path dir = list.substr(start, colon - start);
        if (dir.is_absolute()) dirs.push_back(std::move(dir));
        start = colon + 1;
    }
    return dirs;
}

// symlink_status does not follow links, so a dangling link counts as an existing entry and is not
// passed over for a system one.
bool entry_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec)) && !ec;
}

}  // namespace

std::optional<std::string> executable_path_at_start() {
    if (auto appimage = env("APPIMAGE")) return appimage;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.string();
}

std::string program_command(std::string_view argv0, const std::filesystem::path& executable,
                            std::string_view path_variable) {
    // A shell does not search the PATH for a name with a slash, so such a start says nothing about
    // what the bare name would find.
    if (argv0.empty() || argv0.find('/') != std::string_view::npos) return executable.string();
    for (const auto& dir : absolute_entries(path_variable)) {
        const std::filesystem::path candidate = dir / argv0;
        std::error_code ec;
        // The shell takes the first executable file of the name; it must be ours.
        if (!std::filesystem::is_regular_file(candidate, ec) ||
            ::access(candidate.c_str(), X_OK) != 0)
            continue;
        if (std::filesystem::equivalent(candidate, executable, ec) && !ec)
            return std::string(argv0);
        // Another program of this name comes first on the PATH, and the bare name would start that
        // one. With /usr/local/bin before /usr/bin and a foreign tool in the former, our
        // /usr/bin/tool is named by its full path.
        break;
    }
    return executable.string();
}

std::optional<std::string> program_command_at_start() {
    auto executable = executable_path_at_start();
    if (!executable || env("APPIMAGE")) return executable;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argv0;
    // The arguments in cmdline are separated by NUL bytes, so this reads just the first. If the
    // file cannot be read, argv0 stays empty and program_command answers the full path.
    std::getline(cmdline, argv0, '\0');
    return program_command(argv0, *executable, env("PATH").value_or(""));
}

std::expected<std::string, std::string> desktop_exec_value(std::string_view path) {
    if (path.empty()) return std::unexpected("Programmpfad unbekannt");
    if (!wire::is_valid_utf8(path)) return std::unexpected("Programmpfad ist kein gültiges UTF-8");
    std::string value = "\"";
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as below
        // 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return std::unexpected("Programmpfad enthält Steuerzeichen");
        // The path /opt/a$b/50% becomes "/opt/a\$b/50%%", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    value += '"';
    return value;
}

AutostartFolders AutostartFolders::from_environment() {
    AutostartFolders folders;
    std::filesystem::path config;
    if (auto home = env("XDG_CONFIG_HOME"); home && std::filesystem::path(*home).is_absolute())
        config = *home;
    else
        config = std::filesystem::path(env("HOME").value_or("")) / ".config";
    folders.user = config / "autostart";

    for (const auto& dir : absolute_entries(env("XDG_CONFIG_DIRS").value_or("/etc/xdg")))
        folders.system.push_back(dir / "autostart");
    return folders;
}

bool Autostart::autostart_enabled() const {
    // The first file that exists decides, even when it cannot be parsed; later folders are then
    // not looked at.
    if (entry_exists(user_file())) return entry_is_on(user_file());
    for (const std::filesystem::path& dir : folders_.system) {
        const std::filesystem::path file = dir / kAutostartFileName;
        if (entry_exists(file)) return entry_is_on(file);
    }
    return false;
}

std::expected<void, std::string> Autostart::write_entry(bool hidden) const {
    std::optional<std::string> exec;
    if (executable_) {
        auto value = desktop_exec_value(*executable_);
        // A hidden entry starts nothing, so it may do without Exec when the program path is
        // unknown or cannot be quoted; a visible one may not.
        if (!value && !hidden) return std::unexpected(value.error());
        if (value) exec = std::move(*value);
    } else if (!hidden) {
        return std::unexpected("Programmpfad unbekannt");
    }

    KeyFile file(g_key_file_new());
    g_key_file_set_string(file.get(), kGroup, "Type", "Application");
    g_key_file_set_string(file.get(), kGroup, "Name", "Tovrin");
    // set_string adds the key-file escaping (a backslash doubled) on top of Exec's quoting.
    if (exec) g_key_file_set_string(file.get(), kGroup, "Exec", exec->c_str());
    g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
    if (hidden) g_key_file_set_boolean(file.get(), kGroup, "Hidden", TRUE);
    gsize length = 0;
    GChars data(g_key_file_to_data(file.get(), &length, nullptr));

    std::error_code ec;
    std::filesystem::create_directories(folders_.user, ec);
    if (ec) return std::unexpected("Autostart-Ordner nicht anlegbar: " + ec.message());
    // Written to a temp file in the folder, synced and renamed over the entry.
    files::ReplaceOptions options;
    options.new_mode = 0644;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.get());
    if (auto written = files::replace_file(user_file(), {bytes, length}, options); !written)
        return std::unexpected("Autostart-Datei nicht schreibbar: " + written.error().message());
    return {};
}

std::expected<void, std::string> Autostart::set_autostart(bool on) const {
    if (on) return write_entry(false);
    // With the user's file merely deleted, a system entry of the same name would apply again.
    for (const std::filesystem::path& dir : folders_.system)
        if (entry_exists(dir / kAutostartFileName)) return write_entry(true);
    std::error_code ec;
    // Removing a file that is not there sets no error, so switching off twice succeeds.
    std::filesystem::remove(user_file(), ec);
    if (ec) return std::unexpected("Autostart-Datei nicht löschbar: " + ec.message());
    return {};
}

}  // namespace kelpmoor_lib::platform::xdg
