#include "lib/update_checker.hpp"

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "commands/update_commands.hpp"
#include "config/build_config.hpp"
#include "lib/command_services.hpp"
#include "lib/state.hpp"
#include "notify/system_notifier.hpp"
#include "settings/store.hpp"
#include "updater/background.hpp"

namespace kelpmoor_lib {
namespace {

UpdateOverrides& overrides() {
    static auto* o = new UpdateOverrides();  // never destroyed: the process ends by _exit
    return *o;
}

struct Delays {
    std::chrono::seconds first = updater::kFirstDelay;
    std::chrono::seconds period = updater::kPeriod;
};

Delays delays() {
    return {overrides().first_delay.value_or(updater::kFirstDelay),
            overrides().period.value_or(updater::kPeriod)};
}

}  // namespace

void set_update_overrides(UpdateOverrides o) { overrides() = std::move(o); }

updater::FacilityOptions facility_options(const shell::App& app) {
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
    if (overrides().facility) overrides().facility(o);
    return o;
}

std::expected<void, std::string> spawn_update_checker(const shell::App& app) {
    auto services = make_app_services(app);
    auto& updates = updates_state(app);
    const auto d = delays();
    try {
        std::thread([app, services, &updates, d] {
            updater::LoopHooks hooks{
                updater::sleep_boottime,
                [&] { return app.state<settings::Store>().get().autoUpdateCheck; },
                [&] {
                    updater::check_in_background(
                        [&] { return commands::check_now(*services, updates); }, updates,
                        [](std::string title, std::string body) {
                            notify::show_notification(std::move(title), std::move(body));
                        });
                }};
            updater::update_check_loop(hooks, d.first, d.period);
        }).detach();
    } catch (const std::system_error& e) {
        return std::unexpected(fmt::format("failed to spawn thread: {}", e.what()));
    }
    return {};
}

}  // namespace kelpmoor_lib
