#pragma once
// The program's command handler: matches the table's command names byte for byte, reads each
// command's arguments in its fixed order (the first that fails rejects the call), runs the
// body inline or, for the five waiting commands, as a task on the worker pool, and answers.
// The image uploads and the reduced shot are read and checked inline; their decoding,
// shrinking and what follows run on the pool, which then answers.

#include "actions/program.hpp"
#include "shell/call.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_lib::commands {

// False when the name is none of the table's; the call is then rejected with "Command {} not
// found" (name matching is exact: case, blanks and length all count).
bool dispatch(const actions::Program& program, shell::Request request, shell::Responder responder);

}  // namespace kelpmoor_lib::commands
