#include "commands/update_commands.hpp"

#include <mutex>

#include "commands/records.hpp"
#include "logging/log.hpp"

namespace kelpmoor_lib::commands {
namespace {
constexpr const char* kLog = "kelpmoor_lib::updater";
}

void refresh_update_menu(Services& services) {
    auto* store = services.store();
    if (!store) return;
    const auto hotkeys = store->get().hotkeys;
    if (auto refreshed = services.refresh_tray_menu(hotkeys); !refreshed)
        KM_LOG_WARN(kLog, "Menü nicht aktualisiert: {}", refreshed.error());
}

updater::CheckOutcome check_now(Services& services, updater::Updates& updates) {
    return updater::run_update_check(services.update_facility(), updates,
                                     [&] { refresh_update_menu(services); });
}

Outcome check_for_update(Services& services, updater::Updates& updates) {
    auto outcome = check_now(services, updates);
    if (!outcome) return rejected(std::move(outcome.error()));
    if (!*outcome) return null_reply();
    auto json =
        wire::write<UpdateInfoCodec>(UpdateInfo{std::move(**outcome)}, wire::Layout::Compact);
    return json_reply(*json);
}

std::optional<Outcome> install_update(Services& services, updater::Updates& updates) {
    static std::mutex running;
    std::lock_guard lock(running);
    auto record = updates.pending_update();
    if (!record) return rejected("Es liegt kein Update vor. Bitte zuerst nach Updates suchen.");
    const auto options = services.update_facility();
    uint64_t downloaded = 0;
    auto installed = updater::download_and_install(
        *record, options.limits, options.ca_file,
        [&](uint64_t chunk, std::optional<uint64_t> total) {
            downloaded += chunk;
            auto json = wire::write<DownloadProgressCodec>(DownloadProgress{downloaded, total},
                                                           wire::Layout::Compact);
            if (json)
                services.emit("update-progress", std::move(*json));
            else
                KM_LOG_WARN(kLog, "Fortschritt nicht gemeldet: {}", json.error());
        });
    if (!installed) return rejected(updater::install_error_message(installed.error()));
    services.restart();
    return std::nullopt;
}

}  // namespace kelpmoor_lib::commands
