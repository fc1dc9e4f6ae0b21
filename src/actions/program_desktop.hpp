#pragma once
// The program's one connection to the X11 desktop for captures, the pointer and the window
// list. It is made on first use (making it connects nothing) and lives until the process
// ends. Its calls block on the X server, so they belong on workers; short pointer reads on
// the main loop are acceptable.

#include "capture/desktop.hpp"
#include "ocr/text_engine.hpp"
#include "platform/input.hpp"

namespace kelpmoor_lib::actions {

// The desktop services with this process as "us". Any thread.
capture::Desktop program_desktop();

// Synthetic input on the same connection. Any thread.
platform::Input& program_input();

// The program's text recognition engines (a pool of Tesseract engines made on first use,
// languages from the locale). Any thread.
ocr::TextEngine& program_text_engine();

// Connects and prepares the grab buffers on a thread of its own, so the first capture does
// not pay for it; a failure is logged. Returns at once. Once at start, after GTK is up.
void warm_up_program_desktop();

}  // namespace kelpmoor_lib::actions
