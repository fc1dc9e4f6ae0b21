#pragma once
// Showing a finished file to the user in the file manager.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace kelpmoor_lib::files {

// Opens a folder URI ("file:///…") in the user's default file manager; the error text when
// that cannot be started.
using FolderOpener = std::function<std::expected<void, std::string>(const std::string& uri)>;

// The desktop's default handler for the URI, started directly (no shell), not waited for.
std::expected<void, std::string> open_with_default_app(const std::string& uri);

// Asks the file manager over the session bus to show path selected
// (org.freedesktop.FileManager1.ShowItems); when none answers, opens the containing folder
// with open_folder. Failure is only logged (warn, "Explorer nicht gestartet: {}"). Blocks for
// at most the bus call's timeout; call it from a worker thread.
void reveal_in_file_manager(const std::filesystem::path& path);
void reveal_in_file_manager(const std::filesystem::path& path, const FolderOpener& open_folder);

}  // namespace kelpmoor_lib::files
