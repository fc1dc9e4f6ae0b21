#include "lib/quit.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include "actions/workers.hpp"
#include "lib/recording_service.hpp"
#include "lib/services.hpp"
#include "logging/log.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

void let_exit(const shell::App& app, int code) {
    auto& quit = app.state<QuitState>();
    quit.steps_done = true;
    // 3. When the loop ends GTK hands the clipboard to a clipboard manager, so a copy outlives
    //    the program: that wait gets what is left of the quit's bound.
    auto left = kWorkerWait - std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - quit.started_at);
    shell::bound_clipboard_hand_over(std::max(left, kLeastStoreWait));
    app.exit(code);
}

// The quit steps, in order. A new step goes here; each is bounded and leaves the main loop
// running (workers may still need it).
void run_quit_steps(const ProgramServices& services, int code) {
    const auto& app = services.app;
    // Both waits run on a thread of their own: a worker may be waiting for the main loop.
    auto& workers = *services.workers;
    workers.close();
    try {
        std::thread([&services, app, code, &workers] {
            // 1. A running recording is finished first (a start in flight is awaited), so the
            //    MP4 is complete; bounded by the recorder's own limits.
            services.recording->finalise_for_quit();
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

void handle_exit_request(const ProgramServices& services, const shell::RunEvent& event) {
    if (!event.code) return;
    const auto& app = services.app;
    auto& quit = app.state<QuitState>();
    if (quit.steps_done) return;
    event.prevent_exit();
    if (quit.started) return;
    quit.started = true;
    quit.started_at = std::chrono::steady_clock::now();
    run_quit_steps(services, *event.code);
}

}  // namespace kelpmoor_lib
