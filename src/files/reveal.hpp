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
// with open_folder. Failure is only logged (warn, "Explorer nicht gestartet: {}"). Returns at
// once: the answer is taken on the main loop (the global main context), which then runs
// open_folder when needed, and done last. Any thread.
void reveal_in_file_manager(const std::filesystem::path& path);
void reveal_in_file_manager(const std::filesystem::path& path, FolderOpener open_folder,
                            std::function<void()> done = {});

}  // namespace kelpmoor_lib::files
