#pragma once
// The system's file dialog for opening one image. It runs on the main loop without a nested
// loop: the dialog is shown and its "response" signal hands the choice back to the waiting
// worker.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelpmoor_lib::shell {

// "Bild öffnen" with the one filter "Bilder" (png, jpg, jpeg, gif, heic, tiff, webp in any
// letter case); no start folder, no parent window. Answers the chosen local file, none when
// the dialog was cancelled, or an error for a choice that is no local file. Worker threads
// only: it blocks until the dialog closes (on the main loop it fails at once).
std::expected<std::optional<std::filesystem::path>, std::string> choose_image_file();

// A folder picker with this title, no start folder, no filter, no parent window. Any thread;
// nothing waits: the dialog is shown on the main loop and `done` runs there from its response,
// with the chosen folder, or none when it was cancelled or the choice is no local folder. When
// the main loop has ended `done` is dropped unrun.
using FolderChoice = std::optional<std::filesystem::path>;
void choose_folder(std::string title, std::move_only_function<void(FolderChoice)> done);

// A GTK file pattern matching "*.<extension>" in any ASCII letter case ("*.[pP][nN][gG]"):
// GTK 3's patterns are case-sensitive.
std::string any_case_pattern(std::string_view extension);

}  // namespace kelpmoor_lib::shell
