/*
 * Answers an overlay window's three calls by passing its label on to the actions layer and turning
 * the result into a command reply. Only the first step carries data back, copied into the wire
 * record and written as compact JSON.
 */
#include "commands/overlay_commands.hpp"

#include "actions/selection.hpp"
#include "wire/record.hpp"

namespace kelpmoor_lib::commands {

OverlayInfo overlay_info_record(const actions::OverlayInfo& info) {
    OverlayInfo out;
    out.mode = info.mode;
    // Filled by position: both ids are uint32_t, so swapping them here or in OverlayDisplay would
    // still compile.
    out.display = {info.display.display_id, info.display.shot_id, info.display.frame,
                   info.display.scale};
    for (const auto& w : info.windows) out.windows.push_back({w.id, w.frame, w.app, w.title});
    return out;
}

Outcome overlay_info(const actions::Program& program, std::string_view label) {
    const auto info = actions::overlay_info_for_window(program, label);
    // No info for this label is a normal answer, given as null and not as a rejection.
    if (!info) return null_reply();
    // Titles are repaired to UTF-8 when read; should one still fail, the page gets null.
    auto text = wire::write<OverlayInfoCodec>(overlay_info_record(*info), wire::Layout::Compact);
    return json_reply(text ? *text : "null");
}

Outcome overlay_ready(const actions::Program& program, std::string_view label) {
    if (auto ready = actions::overlay_ready_for_window(program, label); !ready)
        return rejected(ready.error());
    return null_reply();
}

Outcome overlay_finish(const actions::Program& program, std::string_view label,
                       const Selection& selection) {
    actions::finish_selection(program, label, selection);
    return null_reply();
}

}  // namespace kelpmoor_lib::commands
