#pragma once
// A small pool of long-lived threads for the commands' long work (text recognition, decoding
// uploads, a dialog's follow-up), so no main-loop command waits for it.

#include <functional>

#include "threads/threads.hpp"

namespace kelpmoor_lib::threads {

// Runs fn on one of the pool's threads, in submission order per free thread. Any thread.
// What fn throws is logged, never propagated. The threads live until the process ends; quit
// waits (bounded) for fn from now until it has run when at_quit says so.
void run_pooled(std::move_only_function<void()> fn, AtQuit at_quit = AtQuit::CutOff);

}  // namespace kelpmoor_lib::threads
