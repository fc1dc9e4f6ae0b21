/*
 * Freezes the displays, puts an overlay on each and turns what is picked there into a capture.
 * start_selection claims the session's single pending slot, open_selection fills it, the overlay
 * pages query it by window label, and finish_selection empties it and hands the delivery to a
 * worker. Whoever swaps the slot to empty owns the clean-up, so several threads may try to end one
 * selection and only one of them gets its shot ids. Shots are dropped after the pending lock is
 * released.
 */
#include "actions/selection.hpp"

#include <algorithm>
#include <exception>

#include "actions/capture_actions.hpp"
#include "actions/runner.hpp"
#include "capture/monitor_shots.hpp"
#include "capture/monitors.hpp"
#include "capture/scale.hpp"
#include "logging/log.hpp"
#include "windows/kinds.hpp"
#include "windows/windows.hpp"

namespace kelpmoor_lib::actions {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::actions";

// Both conditions must hold: a selection 60 s old with a mapped overlay is still in use, and one 2
// s old without any may still be loading. Only one that is, say, 5.5 s old with nothing on the
// screen is stale. Called under the pending lock; the shown set has its own mutex, which is taken
// inside it.
bool stale(const Program& program, const PendingSelection& pending) {
    return !selection_young(pending, program.now()) && !program.session.any_overlay_shown();
}

void drop_shots(const Program& program, const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) program.shots.remove_unless_current(id);
}

// Every path of a failed start: the pending selection ends with its overlays and frozen
// shots.
SelectionResult fail_start(const Program& program, std::string error) {
    // The exchange empties the slot under the lock and carries the selection out, because
    // discard_selection reaches the shot store, which must not be called while the lock is held.
    auto taken = program.session.with_pending(
        [](auto& pending) { return std::exchange(pending, std::nullopt); });
    discard_selection(program, taken);
    return std::unexpected(std::move(error));
}

// The frozen shots of a selection taken out of the session; never under the pending lock.
void drop_frozen(const Program& program, const std::optional<PendingSelection>& taken) {
    // Empty when another path has already taken the selection; that path then drops the shots.
    if (!taken) return;
    for (const auto& d : taken->displays) program.shots.remove_unless_current(d.shot_id);
}

// Ends a stale selection under the pending lock: its overlays are closed there, so that a
// selection started right after keeps its own. Its frozen shots the caller drops after the lock.
std::optional<PendingSelection> end_stale(const Program& program,
                                          std::optional<PendingSelection>& pending) {
    windows::close_overlays(program.host);
    return std::exchange(pending, std::nullopt);
}

// The pointer leads into pending.displays, so it is valid only while the pending lock is held or
// the selection is owned by the caller.
const OverlayDisplay* entry_for(const PendingSelection& pending, std::string_view label) {
    for (const auto& d : pending.displays)
        if (d.label == label) return &d;
    return nullptr;
}

SelectionResult deliver(const Program& program, const CaptureRequest& request,
                        const std::optional<OverlayDisplay>& entry, const Selection& selection) {
    switch (selection.kind) {
        case Selection::Kind::Area:
            // A region is relative to one display, so without that display's entry nothing can be
            // cut out and the action ends as a success without a capture. A window is found by its
            // id alone and needs no entry.
            if (entry) return deliver_region(program, request, *entry, selection.rect);
            return {};
        case Selection::Kind::Window:
            return capture_window_by_id(program, selection.id);
        case Selection::Kind::Cancel:
            return {};
    }
    return {};
}

}  // namespace

// The limit itself counts as young, and so does a start later than now, since the difference is
// then negative.
bool selection_young(const PendingSelection& pending, std::chrono::steady_clock::time_point now) {
    return now - pending.started <= kYoungFor;
}

// Keeps the order of the input, and a window that spans two displays is returned for both. Frames
// are shifted but not clipped: on a display at x 1920, y 0, a window at 2000, 100 becomes 80, 100,
// and one that begins at 1900 gets x -20.
std::vector<capture::WindowInfo> windows_on_display(const std::vector<capture::WindowInfo>& all,
                                                    const geometry::LogicalRect& frame) {
    std::vector<capture::WindowInfo> kept;
    for (const auto& w : all) {
        if (!frame.overlaps(w.frame)) continue;
        // A copy, because the same list is used again for the other displays and has to stay in
        // global coordinates.
        auto moved = w;
        moved.frame = w.frame.moved_by(-frame.x, -frame.y);
        kept.push_back(std::move(moved));
    }
    return kept;
}

void discard_selection(const Program& program, const std::optional<PendingSelection>& taken) {
    windows::close_overlays(program.host);
    drop_frozen(program, taken);
}

namespace {

// The start once its selection is pending. Every display's overlay is made before the grab, so
// that its page loads while the displays are grabbed; it shows only once it has its frozen
// image.
SelectionResult open_selection(const Program& program, const CaptureRequest& request) {
    // Comes before the window list and the grabs, so that both are taken after the program's own
    // windows were told to hide.
    windows::hide_own_windows(program.host);
    auto displays = program.desktop.displays.list_displays();
    if (!displays)
        return fail_start(program,
                          capture::display_text(capture::CaptureError::system(displays.error())));
    // Stays empty in the other modes, where no window list is needed.
    std::vector<capture::WindowInfo> windows;
    if (overlay_mode(request) == OverlayMode::Window) {
        auto listed = capture::list_windows(program.desktop);
        if (!listed) return fail_start(program, capture::display_text(listed.error()));
        windows = std::move(*listed);
    }
    std::vector<OverlayDisplay> entries;
    for (const auto& display : *displays) {
        auto frame = capture::monitor_frame(display);
        if (!frame) return fail_start(program, capture::display_text(frame.error()));
        // The shot's id is taken now, so that the page's first question is answered at once.
        OverlayDisplay entry{windows::window_label(windows::WindowKind::Overlay, display.id),
                             *frame, capture::still_scale(display.scale), display.id,
                             program.shots.reserve_id()};
        // The entry goes into the session before its window is opened, so overlay_info_for_window
        // finds the label however early the page asks. The lock is held just for the record, not
        // while the window is created.
        const bool recorded = program.session.with_pending([&](auto& pending) {
            if (!pending) return false;
            pending->displays.push_back(entry);
            pending->windows = windows;
            return true;
        });
        // The selection ended meanwhile: an overlay opened now would stay hidden and block the
        // next selection's label.
        if (!recorded) return {};
        if (auto opened = windows::open_overlay_window(program.host, entry.display_id, entry.frame,
                                                       entry.scale);
            !opened)
            return fail_start(program, std::move(opened.error()));
        entries.push_back(entry);
    }
    // entries has one element per display in the same order, so index i names the same display in
    // both lists. An error at the second display also ends the first one's overlay, as fail_start
    // clears the whole selection.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto shot = capture::capture_monitor(program.desktop, (*displays)[i]);
        if (!shot) return fail_start(program, capture::display_text(shot.error()));
        const auto& entry = entries[i];
        program.shots.insert_frozen_as(entry.shot_id, shot->image, shot->scale);
        // Whoever ended the selection meanwhile dropped its shots before this one was there.
        const bool current = program.session.with_pending(
            [&](auto& pending) { return pending && entry_for(*pending, entry.label) != nullptr; });
        if (!current) {
            drop_shots(program, {entry.shot_id});
            return {};
        }
        if (auto given =
                windows::give_overlay_backdrop(program.host, entry.display_id, shot->image);
            !given)
            return fail_start(program, std::move(given.error()));
    }
    // The program record is never destroyed.
    if (auto watching = program.runner.start_after("selection", kWatchdogDelay,
                                                   [&program] { watch_selection(program); });
        !watching)
        KM_LOG_ERROR(kTarget, "{}", watching.error());
    // A watchdog that could not be started is logged and no more; the overlays are already up and
    // the selection goes on.
    return {};
}

}  // namespace

// The check for a running selection and the claim of the slot happen under one lock, so of two
// presses at the same moment only one proceeds. The other returns success without doing anything.
SelectionResult start_selection(const Program& program, const CaptureRequest& request) {
    std::optional<PendingSelection> ended;
    const bool proceed = program.session.with_pending([&](auto& pending) {
        if (pending) {
            if (!stale(program, *pending)) return false;
            KM_LOG_WARN(kTarget, "Hängengebliebene Auswahl wird verworfen");
            ended = end_stale(program, pending);
        }
        // Displays and windows start empty and are filled by open_selection. The start time is set
        // here, before the grabs, so slow grabbing counts towards the selection's age.
        pending = PendingSelection{program.now(), request, {}, {}};
        return true;
    });
    // Holds something only if a stale selection was replaced above.
    drop_frozen(program, ended);
    if (!proceed) return {};
    try {
        return open_selection(program, request);
    } catch (const std::exception& e) {
        // Left pending, it would swallow every press until it is stale, and nobody would
        // drop its shots.
        return fail_start(program, e.what());
    }
}

// Judges whatever is pending when it runs, which may be a later selection than the one that
// scheduled it. With a delay of 5.5 s against a limit of 5 s its own selection is past being
// young, while one begun 2 s ago is left alone.
void watch_selection(const Program& program) {
    auto ended =
        program.session.with_pending([&](auto& pending) -> std::optional<PendingSelection> {
            if (!pending || !stale(program, *pending)) return std::nullopt;
            KM_LOG_WARN(kTarget, "Auswahl wurde nicht sichtbar und wird verworfen");
            return end_stale(program, pending);
        });
    drop_frozen(program, ended);
    if (ended)
        program.notify("Auswahl nicht angezeigt",
                       "Die Aufnahme konnte nicht gestartet werden. Bitte noch einmal versuchen.");
}

// Answers nothing once the selection has ended or for a label it does not contain, so a late page
// gets no data. The window list is cut down to this display on each call.
std::optional<OverlayInfo> overlay_info_for_window(const Program& program, std::string_view label) {
    return program.session.with_pending([&](auto& pending) -> std::optional<OverlayInfo> {
        if (!pending) return std::nullopt;
        const OverlayDisplay* entry = entry_for(*pending, label);
        if (!entry) return std::nullopt;
        return OverlayInfo{overlay_mode(pending->request), *entry,
                           windows_on_display(pending->windows, entry->frame)};
    });
}

// Shows the overlay, then gives the focus only to the one under the cursor, since each display's
// overlay arrives here separately. A window that is already gone is a success, not an error.
SelectionResult overlay_ready_for_window(const Program& program, std::string_view label) {
    if (!program.host.has_window(label)) return {};
    if (auto shown = program.host.show(label); !shown) return shown;
    // Read before the lock is taken, so that the lock covers only the lookup.
    const geometry::LogicalPoint p = capture::cursor_position(program.desktop);
    const bool inside = program.session.with_pending([&](auto& pending) {
        if (!pending) return false;
        const OverlayDisplay* entry = entry_for(*pending, label);
        return entry && entry->frame.contains(p);
    });
    // The window is looked up again because it may have gone since the first check.
    if (!inside || !program.host.has_window(label)) return {};
    return program.host.focus(label);
}

// Taking the selection out makes a second call harmless: it closes the overlays and returns, so
// one selection is delivered at most once.
void finish_selection(const Program& program, std::string_view label, const Selection& selection) {
    auto taken = program.session.with_pending(
        [](auto& pending) { return std::exchange(pending, std::nullopt); });
    windows::close_overlays(program.host);
    if (!taken) return;
    // Copied, because the pointer leads into taken, which ends with this function while the worker
    // still runs.
    std::optional<OverlayDisplay> entry;
    if (const OverlayDisplay* found = entry_for(*taken, label)) entry = *found;
    // The ids of all displays, not just the picked one, since each was frozen.
    std::vector<uint32_t> ids;
    for (const auto& d : taken->displays) ids.push_back(d.shot_id);
    spawn_action_worker(program,
                        [selection, entry, request = taken->request,
                         ids](const Program& worker) -> SelectionResult {
                            // The delivery comes first, so the frozen shots are still stored while
                            // it runs.
                            auto result = deliver(worker, request, entry, selection);
                            drop_shots(worker, ids);
                            return result;
                        });
}

// From here on the selection cannot become stale, whatever its age, until the last shown overlay
// is destroyed.
void overlay_mapped(const Program& program, std::string_view label) {
    program.session.set_overlay_shown(label, true);
}

void overlay_destroyed(const Program& program, std::string_view label) {
    program.session.set_overlay_shown(label, false);
}

}  // namespace kelpmoor_lib::actions
