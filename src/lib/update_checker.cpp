/*
 * Collects the updater's options from the build configuration and runs the periodic check on a
 * detached thread. That thread asks the settings store whether checking is wanted, checks through
 * the app services, records into the managed update state and reports through the notifier. Test
 * overrides come from the services record and affect both the options and the delays.
 */
#include "lib/update_checker.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "commands/update_commands.hpp"
#include "config/build_config.hpp"
#include "lib/app_services.hpp"
#include "lib/services.hpp"
#include "lib/state.hpp"
#include "settings/store.hpp"
#include "updater/background.hpp"

namespace kelpmoor_lib {

updater::FacilityOptions facility_options(const ProgramServices& services) {
    const auto& app = services.app;
    const auto& config = app.config();
    updater::FacilityOptions o;
    for (auto endpoint : config.updater.endpoints) o.endpoints.emplace_back(endpoint);
    o.pubkey = config.updater.pubkey;
    o.require_signed_version = config.updater.require_signed_version;
    o.install_mode = config.updater.install_mode;
    o.current_version = config.version;
    o.app_name = config.product_name;
    o.launch_args = app.arguments();
    o.executable = app.executable();
    // Comes last, so an override sees the finished options and can replace any field set above.
    if (services.update_overrides.facility) services.update_overrides.facility(o);
    return o;
}

std::expected<void, std::string> spawn_update_checker(const ProgramServices& services) {
    const auto& o = services.update_overrides;
    // Each delay falls back on its own: with a first delay of 5 s and no period set, the loop gets
    // 5 s and updater::kPeriod.
    const auto first = o.first_delay.value_or(updater::kFirstDelay);
    const auto period = o.period.value_or(updater::kPeriod);
    try {
        // The record is never destroyed.
        std::thread([&services, first, period] {
            const auto& app = services.app;
            auto& updates = updates_state(app);
            // The hooks capture this thread's locals by reference, which holds because the loop
            // runs within the same call. The setting is read whenever the loop asks, so switching
            // it needs no restart.
            updater::LoopHooks hooks{
                updater::sleep_boottime,
                [&] { return app.state<settings::Store>().get().autoUpdateCheck; },
                [&] {
                    updater::check_in_background(
                        [&] { return commands::check_now(*services.app_services, updates); },
                        updates,
                        [&](std::string title, std::string body) {
                            services.notifier.show_notification(std::move(title), std::move(body));
                        });
                }};
            updater::update_check_loop(hooks, first, period);
        }).detach();
    } catch (const std::system_error& e) {
        // Turned into a value because setup_app reports errors that way and ends the start with
        // it.
        return std::unexpected(fmt::format("failed to spawn thread: {}", e.what()));
    }
    return {};
}

}  // namespace kelpmoor_lib
