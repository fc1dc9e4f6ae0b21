/*
 * Turns the build configuration into the updater's options and runs the periodic update check on
 * its own thread. The options are made while the program record is built; the thread starts later
 * and reads them from that record. Results reach the user through the tray's update menu and
 * notifications.
 */
#include "app/update_checker.hpp"

#include <fmt/format.h>

#include "actions/tray_state.hpp"
#include "app/services.hpp"
#include "config/build_config.hpp"
#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/net_module.hpp"
#include "threads/runner.hpp"
#include "updater/background.hpp"
#include "updater/system_updates.hpp"

namespace kelpmoor_lib {

updater::FacilityOptions facility_options(const shell::App& app, const UpdateOverrides& overrides) {
    const auto& config = app.config();
    updater::FacilityOptions o;
    for (auto endpoint : config.updater.endpoints) o.endpoints.emplace_back(endpoint);
    o.pubkey = config.updater.pubkey;
    o.require_signed_version = config.updater.require_signed_version;
    o.current_version = config.version;
    o.app_name = config.product_name;
    o.executable = app.executable();
    // The module opens on the first check, which a build without a key never makes.
    o.http = modules::make_module_http_client(modules::program_module(modules::kNetModule));
    // Runs last, so the override sees the finished options and can replace any of them, the HTTP
    // client included.
    if (overrides.facility) overrides.facility(o);
    return o;
}

std::expected<void, std::string> spawn_update_checker(const actions::Program& program,
                                                      const UpdateOverrides& overrides) {
    // Having no thread to start counts as success here, because setup_app ends the program on an
    // error.
    if (updater::updates_by_system(program.update)) {
        KM_LOG_INFO("kelpmoor_lib::updater", "Updates kommen über die Paketverwaltung des Systems");
        return {};
    }
    // Each delay falls back by itself: overriding only the first one keeps kPeriod for the later
    // checks.
    const auto first = overrides.first_delay.value_or(updater::kFirstDelay);
    const auto period = overrides.period.value_or(updater::kPeriod);
    // The record is never destroyed.
    auto started = program.runner.start_thread(
        "update-check",
        [&program, first, period] {
            // The setting is read from the store whenever the loop asks, so switching it needs no
            // restart. The hooks refer to this lambda's own captures, which stay alive because
            // update_check_loop runs inside it.
            updater::LoopHooks hooks{
                updater::sleep_relative, [&] { return program.store.get().autoUpdateCheck; },
                [&] {
                    updater::check_in_background(
                        [&] {
                            return updater::run_update_check(program.update, program.updates, [&] {
                                actions::refresh_update_menu(program);
                            });
                        },
                        program.updates,
                        [&](std::string title, std::string body) {
                            program.notify(std::move(title), std::move(body));
                        });
                }};
            updater::update_check_loop(hooks, first, period);
        },
        threads::AtQuit::CutOff);
    if (!started)
        return std::unexpected(fmt::format("failed to spawn thread: {}", started.error()));
    return {};
}

}  // namespace kelpmoor_lib
