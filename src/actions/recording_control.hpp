#pragma once
// Recording control: the toggle behind record-area and record-fullscreen, prepare, start,
// stop, cancel, the tray's running time and the finish at quit, over the session's recording
// slot and the program's recording engine.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "actions/program.hpp"
#include "geometry/logical.hpp"

namespace kelpmoor_lib::actions {

using RecordingResult = std::expected<void, std::string>;

// Caller's thread: reads the slot and starts one action worker that acts by its state.
void toggle_recording(const Program& program, bool fullscreen);
// Frame and bar around area (logical, relative to the display with this id and desktop
// frame); a second press starts.
RecordingResult prepare_recording(const Program& program, uint32_t display_id,
                                  const geometry::LogicalRect& frame,
                                  const geometry::LogicalRect& area);
RecordingResult prepare_fullscreen_recording(const Program& program);
RecordingResult start_recording(const Program& program);
RecordingResult stop_recording(const Program& program);
RecordingResult cancel_recording(const Program& program);
std::optional<std::chrono::steady_clock::duration> recording_elapsed(const Program& program);
// Shows the running time beside the tray icon every recording_tick while a recording runs,
// then clears it. Blocks: the ticker's own thread.
void recording_ticker(const Program& program);

// At quit: a start in flight is awaited, then a running recording is finished without
// notification or reveal, and one being stopped meanwhile is awaited, together bounded by the
// recorder's finish limit. Answers the running recording's file and its finish's error text.
struct QuitFinish {
    std::filesystem::path path;
    std::optional<std::string> error;
};
std::optional<QuitFinish> finalise_recording_for_quit(const Program& program,
                                                      std::chrono::milliseconds start_wait);

// "{text} (os error {n})" of an operating-system error.
std::string os_error_text(const std::error_code& code);
// The last component of path as text (empty without one); the notifier repairs invalid UTF-8.
std::string file_name_text(const std::filesystem::path& path);

}  // namespace kelpmoor_lib::actions
