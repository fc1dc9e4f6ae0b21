/*
 * Tells the page about program updates and installs them, answering with the version as JSON or
 * with null when there is none. check_for_update and install_update both refuse first when the
 * system manages updates, whereas available_update only reads what program.updates holds.
 * Installing relies on that same state: without a pending update the user is asked to run a check
 * first.
 */
#include "commands/update_commands.hpp"

#include "actions/tray_state.hpp"
#include "commands/records.hpp"
#include "logging/log.hpp"
#include "updater/background.hpp"
#include "updater/system_updates.hpp"

namespace kelpmoor_lib::commands {
namespace {
constexpr const char* kLog = "kelpmoor_lib::updater";
}

Outcome available_update(const actions::Program& program) {
    auto version = program.updates.available_version();
    if (!version) return null_reply();
    auto json = wire::write<UpdateInfoCodec>(UpdateInfo{*version}, wire::Layout::Compact);
    return json_reply(*json);
}

Outcome check_for_update(const actions::Program& program) {
    if (updater::updates_by_system(program.update))
        return rejected(std::string(updater::kUpdatesBySystem));
    auto outcome = updater::run_update_check(program.update, program.updates,
                                             [&] { actions::refresh_update_menu(program); });
    // The outer result is a failed check; an empty inner value is a successful check that found no
    // update.
    if (!outcome) return rejected(std::move(outcome.error()));
    if (!*outcome) return null_reply();
    auto json =
        wire::write<UpdateInfoCodec>(UpdateInfo{std::move(**outcome)}, wire::Layout::Compact);
    return json_reply(*json);
}

std::optional<Outcome> install_update(const actions::Program& program) {
    if (updater::updates_by_system(program.update))
        return rejected(std::string(updater::kUpdatesBySystem));
    auto record = program.updates.pending_update();
    if (!record) return rejected("Es liegt kein Update vor. Bitte zuerst nach Updates suchen.");
    auto outcome = program.updates.install_once(
        [&]() -> updater::Updates::InstallOutcome {
            const auto& options = program.update;
            uint64_t downloaded = 0;
            auto installed = updater::download_and_install(
                *record, options, [&](uint64_t chunk, std::optional<uint64_t> total) {
                    // Chunks are added up because the page is sent the running sum: chunks of 100
                    // and 50 bytes are reported as 100 and then 150. The total may be absent.
                    downloaded += chunk;
                    auto json = wire::write<DownloadProgressCodec>(
                        DownloadProgress{downloaded, total}, wire::Layout::Compact);
                    // Progress is only informative: if it cannot be written as JSON, a warning is
                    // logged and the install goes on.
                    if (json)
                        program.host.emit("update-progress", std::move(*json));
                    else
                        KM_LOG_WARN(kLog, "Fortschritt nicht gemeldet: {}", json.error());
                });
            if (!installed)
                return std::unexpected(updater::install_error_message(installed.error()));
            return std::move(*installed);
        },
        [&] { program.host.exit(platform::kRestartCode); });
    if (!outcome) return rejected(std::move(outcome.error()));
    return std::nullopt;
}

}  // namespace kelpmoor_lib::commands
