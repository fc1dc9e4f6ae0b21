#pragma once
// Start at login as an XDG autostart entry: the file's presence and content in the user's
// autostart folder is the one truth for whether the switch is on.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart.hpp"

namespace kelpmoor_lib::platform::xdg {

inline constexpr std::string_view kAutostartFileName = "org.tovrin.kelp-moor.desktop";

// The program file the entry should start: $APPIMAGE when set, else /proc/self/exe. Read it
// once at start: once an update has replaced the file, /proc/self/exe names a deleted inode.
std::optional<std::string> executable_path_at_start();

// How the entry names the program: by the bare name it was started by when that name on the
// PATH is this very file (an installed copy, still found after its package is upgraded), else
// by the file's absolute path. Empty and relative PATH entries are skipped.
std::string program_command(std::string_view argv0, const std::filesystem::path& executable,
                            std::string_view path_variable);

// program_command for this process, from the values at start; $APPIMAGE as it stands.
std::optional<std::string> program_command_at_start();

// The Exec value for a program path, before key-file escaping: the path in double quotes
// with " ` $ \ escaped and % doubled. Fails for control characters and invalid UTF-8.
std::expected<std::string, std::string> desktop_exec_value(std::string_view path);

// Where entries live: the user's folder first, then the system's, most important first.
struct AutostartFolders {
    std::filesystem::path user;                 // $XDG_CONFIG_HOME/autostart
    std::vector<std::filesystem::path> system;  // every $XDG_CONFIG_DIRS entry + /autostart
    // From XDG_CONFIG_HOME (else $HOME/.config) and XDG_CONFIG_DIRS (else /etc/xdg).
    static AutostartFolders from_environment();
};

// The XDG implementation of start at login.
class Autostart final : public platform::Autostart {
  public:
    Autostart(AutostartFolders folders, std::optional<std::string> executable)
        : folders_(std::move(folders)), executable_(std::move(executable)) {}

    // On when the entry that applies (the user's file, else the first system file of the
    // name) parses and neither hides itself nor is switched off. Any failure reads as off.
    bool autostart_enabled() const override;

    // On writes the user's entry (temp file, then rename). Off deletes it, or, when a
    // system folder has an entry of the same name, replaces it by one that hides it. Fails
    // with a German text.
    std::expected<void, std::string> set_autostart(bool on) const override;

    std::filesystem::path user_file() const { return folders_.user / kAutostartFileName; }

  private:
    std::expected<void, std::string> write_entry(bool hidden) const;

    AutostartFolders folders_;
    std::optional<std::string> executable_;
};

}  // namespace kelpmoor_lib::platform::xdg
