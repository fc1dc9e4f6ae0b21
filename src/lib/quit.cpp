#include "lib/quit.hpp"

#include <exception>
#include <thread>

#include "actions/workers.hpp"
#include "lib/recording_service.hpp"
#include "logging/log.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

void let_exit(const shell::App& app, int code) {
    app.state<QuitState>().steps_done = true;
    app.exit(code);
}

// The quit steps, in order. A new step goes here; each is bounded and leaves the main loop
// running (workers may still need it).
void run_quit_steps(const shell::App& app, int code) {
    // Both waits run on a thread of their own: a worker may be waiting for the main loop.
    auto& workers = app.state<actions::Workers>();
    workers.close();
    try {
        std::thread([app, code, &workers] {
            // 1. A running recording is finished first (a start in flight is awaited), so the
            //    MP4 is complete; bounded by the recorder's own limits.
            finalise_recording_for_quit(app);
            // 2. Running capture workers finish their saves (bounded); no new one starts.
            if (!workers.wait_idle(kWorkerWait))
                KM_LOG_WARN(kTarget, "Beenden mit {} laufenden Aufnahmen", workers.running());
            if (!shell::post_to_main([app, code] { let_exit(app, code); })) let_exit(app, code);
        }).detach();
    } catch (const std::exception& e) {
        KM_LOG_WARN(kTarget, "Beenden ohne auf laufende Aufnahmen zu warten: {}", e.what());
        let_exit(app, code);
    }
}

}  // namespace

void handle_exit_request(const shell::App& app, const shell::RunEvent& event) {
    if (!event.code) return;
    auto& quit = app.state<QuitState>();
    if (quit.steps_done) return;
    event.prevent_exit();
    if (quit.started) return;
    quit.started = true;
    run_quit_steps(app, *event.code);
}

void finish_after_loop(const shell::App&) {
    // 3. The clipboard goes to a clipboard manager, so a copy outlives the program.
    shell::store_clipboard_for_manager();
}

}  // namespace kelpmoor_lib
