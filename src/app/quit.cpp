#include "app/quit.hpp"

#include <algorithm>

#include "actions/quit_work.hpp"
#include "actions/recording_control.hpp"
#include "files/temp_files.hpp"
#include "logging/log.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/main_thread.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";
constexpr const char* kRecordingTarget = "kelpmoor_lib::recording";

void let_exit(const shell::App& app, int code) {
    auto& quit = app.state<QuitState>();
    quit.steps_done = true;
    // 3. When the loop ends GTK hands the clipboard to a clipboard manager, so a copy outlives
    //    the program: that wait gets what is left of the quit's bound.
    auto left = kStoreWait - std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - quit.started_at);
    shell::bound_clipboard_hand_over(std::max(left, kLeastStoreWait));
    // 4. A write still running past the bound is cut off: its temp file goes now, and no new
    //    one is made.
    if (const auto removed = files::close_temp_files())
        KM_LOG_WARN(kTarget, "Beenden: {} unfertige Dateien entfernt", removed);
    app.exit(code);
}

void finalise_recording(const actions::Program& program) {
    auto finished = actions::finalise_recording_for_quit(program, std::chrono::seconds(11));
    if (!finished) return;
    if (finished->error)
        KM_LOG_ERROR(kRecordingTarget, "Aufnahme beim Beenden nicht abgeschlossen: {} ({})",
                     finished->path.string(), *finished->error);
    else
        KM_LOG_INFO(kRecordingTarget, "Aufnahme beim Beenden gesichert: {}",
                    finished->path.string());
}

// The quit steps, in order. A new step goes here; each is bounded and leaves the main loop
// running (workers may still need it).
void run_quit_steps(const shell::App& app, const RunningProgram& running, int code) {
    // Both waits run on a thread of their own: a worker may be waiting for the main loop.
    running.runner.close();
    auto started = running.runner.start_thread(
        "quit",
        [&program = running.program, app, code] {
            // 0. An update being installed finishes (bounded), and none starts: the exit then
            //    restarts into it or puts the previous program back.
            if (!program.updates.end_installs(kInstallWait))
                KM_LOG_WARN(kTarget, "Beenden während einer Update-Installation");
            // 1. A running recording, or one being stopped, is finished first (a start in
            //    flight is awaited), so the MP4 is complete; bounded by the recorder's limits.
            finalise_recording(program);
            // 2. Running capture workers and the pool's writing tasks finish their saves
            //    (bounded; what is not saved then is told); no new worker starts.
            (void)actions::finish_work_for_quit(program, kWorkerWait);
            if (!shell::post_to_main([app, code] { let_exit(app, code); })) let_exit(app, code);
        },
        threads::AtQuit::CutOff);
    if (!started) {
        KM_LOG_WARN(kTarget, "Beenden ohne auf laufende Aufnahmen zu warten: {}", started.error());
        let_exit(app, code);
    }
}

}  // namespace

void handle_exit_request(const shell::App& app, const RunningProgram& running,
                         const shell::RunEvent& event) {
    if (!event.code) return;
    auto& quit = app.state<QuitState>();
    if (quit.steps_done) return;
    event.prevent_exit();
    if (quit.started) return;
    quit.started = true;
    quit.started_at = std::chrono::steady_clock::now();
    run_quit_steps(app, running, *event.code);
}

}  // namespace kelpmoor_lib
