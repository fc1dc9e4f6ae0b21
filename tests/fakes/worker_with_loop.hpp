#pragma once
// Runs steps on a worker while the calling (main) thread runs the loop, as in the program;
// returns once the steps are done.

#include <glib.h>

#include <functional>
#include <thread>

#include "shell/main_thread.hpp"

namespace kelpmoor_test {

inline void on_worker_with_loop(std::function<void()> steps) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread worker([&] {
        steps();
        kelpmoor_lib::shell::post_to_main([loop] { g_main_loop_quit(loop); });
    });
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);
}

}  // namespace kelpmoor_test
