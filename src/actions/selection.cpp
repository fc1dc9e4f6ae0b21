#include "actions/selection.hpp"

#include <algorithm>

#include "logging/log.hpp"

namespace kelpmoor_lib::actions {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::actions";

bool stale(SelectionServices& services, const PendingSelection& pending) {
    return !selection_young(pending, services.now()) && !services.overlay_visible();
}

void drop_shots(SelectionServices& services, const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) services.drop_shot(id);
}

SelectionResult fail_start(SelectionServices& services, std::string error) {
    auto taken = services.session().with_pending(
        [](auto& pending) { return std::exchange(pending, std::nullopt); });
    discard_selection(services, std::move(taken));
    return std::unexpected(std::move(error));
}

const OverlayDisplay* entry_for(const PendingSelection& pending, std::string_view label) {
    for (const auto& d : pending.displays)
        if (d.label == label) return &d;
    return nullptr;
}

}  // namespace

bool selection_young(const PendingSelection& pending, std::chrono::steady_clock::time_point now) {
    return now - pending.started <= kYoungFor;
}

std::vector<capture::WindowInfo> windows_on_display(const std::vector<capture::WindowInfo>& all,
                                                    const geometry::LogicalRect& frame) {
    std::vector<capture::WindowInfo> kept;
    for (const auto& w : all) {
        const auto& f = w.frame;
        if (f.x < frame.x + frame.width && f.x + f.width > frame.x &&
            f.y < frame.y + frame.height && f.y + f.height > frame.y) {
            auto moved = w;
            moved.frame.x -= frame.x;
            moved.frame.y -= frame.y;
            kept.push_back(std::move(moved));
        }
    }
    return kept;
}

void discard_selection(SelectionServices& services, std::optional<PendingSelection> taken) {
    services.close_overlays();
    if (!taken) return;
    for (const auto& d : taken->displays) services.drop_shot(d.shot_id);
}

SelectionResult start_selection(SelectionServices& services, OverlayMode mode) {
    const bool proceed = services.session().with_pending([&](auto& pending) {
        if (pending) {
            if (!stale(services, *pending)) return false;
            KM_LOG_WARN(kTarget, "Hängengebliebene Auswahl wird verworfen");
            discard_selection(services, std::exchange(pending, std::nullopt));
        }
        pending = PendingSelection{services.now(), mode, {}, {}};
        return true;
    });
    if (!proceed) return {};

    services.hide_own_windows();
    auto shots = services.capture_displays();
    if (!shots) return fail_start(services, std::move(shots.error()));
    std::vector<capture::WindowInfo> windows;
    if (mode == OverlayMode::Window) {
        auto listed = services.list_windows();
        if (!listed) return fail_start(services, std::move(listed.error()));
        windows = std::move(*listed);
    }
    auto ids = services.store_frozen(*shots);
    if (!ids) return fail_start(services, std::move(ids.error()));

    for (std::size_t i = 0; i < shots->size(); ++i) {
        const auto& shot = (*shots)[i];
        OverlayDisplay entry{"overlay-" + std::to_string(shot.display_id), shot.frame, shot.scale,
                             shot.display_id, (*ids)[i]};
        const bool recorded = services.session().with_pending([&](auto& pending) {
            if (!pending) return false;
            pending->displays.push_back(entry);
            pending->windows = windows;
            return true;
        });
        if (!recorded) {
            // The selection ended meanwhile: an overlay opened now would stay hidden and
            // block the next selection's label. Nobody will remove these shots: drop them.
            drop_shots(services,
                       std::vector<uint32_t>(ids->begin() + static_cast<long>(i), ids->end()));
            return {};
        }
        if (auto opened = services.open_overlay(entry, shot.image); !opened)
            return fail_start(services, std::move(opened.error()));
    }
    services.start_watchdog([](SelectionServices& later) { watch_selection(later); });
    return {};
}

void watch_selection(SelectionServices& services) {
    const bool discarded = services.session().with_pending([&](auto& pending) {
        if (!pending || !stale(services, *pending)) return false;
        KM_LOG_WARN(kTarget, "Auswahl wurde nicht sichtbar und wird verworfen");
        discard_selection(services, std::exchange(pending, std::nullopt));
        return true;
    });
    if (discarded)
        services.notify("Auswahl nicht angezeigt",
                        "Die Aufnahme konnte nicht gestartet werden. Bitte noch einmal versuchen.");
}

std::optional<OverlayInfo> overlay_info_for_window(SelectionServices& services,
                                                   std::string_view label) {
    return services.session().with_pending([&](auto& pending) -> std::optional<OverlayInfo> {
        if (!pending) return std::nullopt;
        const OverlayDisplay* entry = entry_for(*pending, label);
        if (!entry) return std::nullopt;
        return OverlayInfo{pending->mode, *entry,
                           windows_on_display(pending->windows, entry->frame)};
    });
}

SelectionResult overlay_ready_for_window(SelectionServices& services, std::string_view label) {
    auto shown = services.show_overlay(label);
    if (!shown) return std::unexpected(std::move(shown.error()));
    if (!*shown) return {};
    services.session().set_overlay_shown(label, true);
    const geometry::LogicalPoint p = services.cursor_position();
    const bool inside = services.session().with_pending([&](auto& pending) {
        if (!pending) return false;
        const OverlayDisplay* entry = entry_for(*pending, label);
        if (!entry) return false;
        const auto& f = entry->frame;
        return p.x >= f.x && p.y >= f.y && p.x < f.x + f.width && p.y < f.y + f.height;
    });
    if (!inside) return {};
    return services.focus_overlay(label);
}

void finish_selection(SelectionServices& services, std::string_view label,
                      const Selection& selection) {
    auto taken = services.session().with_pending(
        [](auto& pending) { return std::exchange(pending, std::nullopt); });
    services.close_overlays();
    if (!taken) return;
    std::optional<OverlayDisplay> entry;
    if (const OverlayDisplay* found = entry_for(*taken, label)) entry = *found;
    std::vector<uint32_t> ids;
    for (const auto& d : taken->displays) ids.push_back(d.shot_id);
    const OverlayMode mode = taken->mode;
    services.start_delivery(
        [selection, entry, mode, ids](SelectionServices& worker) -> SelectionResult {
            CaptureResult result;
            switch (selection.kind) {
                case Selection::Kind::Area:
                    if (entry) result = worker.deliver_area(mode, *entry, selection.rect);
                    break;
                case Selection::Kind::Window:
                    result = worker.capture_window(selection.id);
                    break;
                case Selection::Kind::Cancel:
                    break;
            }
            drop_shots(worker, ids);
            return result;
        });
}

void overlay_destroyed(SelectionServices& services, std::string_view label) {
    services.session().set_overlay_shown(label, false);
}

}  // namespace kelpmoor_lib::actions
