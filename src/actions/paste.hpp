#pragma once
// The region straight into the "T3 Code" window: the image onto the clipboard, the window to
// the front, Ctrl+V typed into it.

#include <expected>
#include <string>

#include "actions/program.hpp"
#include "image/rgba_image.hpp"
#include "t3code/paste.hpp"

namespace kelpmoor_lib::actions {

// PNG onto the clipboard, then the window named by the t3Window setting gets Ctrl+V. Not
// finding the window or not getting it to the front is told by a notification and still
// succeeds. Errors (display texts): the encoder's, the clipboard's ("Zwischenablage: {}": then
// no keys are sent, they would paste the old contents), the window list's. Action worker.
std::expected<void, std::string> paste_into_t3(const Program& program,
                                               const image::SharedImage& crop,
                                               const t3code::FocusTiming& timing = {});

}  // namespace kelpmoor_lib::actions
