#include "lib/update_checker.hpp"

#include <fmt/format.h>

#include <cstdlib>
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

#ifdef TOVRIN_TEST_HOOKS
std::optional<std::string> hook(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}
std::optional<std::chrono::seconds> seconds_hook(const char* name) {
    auto value = hook(name);
    if (!value) return std::nullopt;
    return std::chrono::seconds(std::strtoll(value->c_str(), nullptr, 10));
}
#endif

struct Delays {
    std::chrono::seconds first = updater::kFirstDelay;
    std::chrono::seconds period = updater::kPeriod;
};

Delays delays() {
    Delays d;
#ifdef TOVRIN_TEST_HOOKS
    if (auto first = seconds_hook("TOVRIN_TEST_UPDATE_FIRST_DELAY")) d.first = *first;
    if (auto period = seconds_hook("TOVRIN_TEST_UPDATE_PERIOD")) d.period = *period;
#endif
    return d;
}

}  // namespace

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
#ifdef TOVRIN_TEST_HOOKS
    if (auto endpoint = hook("TOVRIN_TEST_UPDATE_ENDPOINT")) o.endpoints = {*endpoint};
    if (auto key = hook("TOVRIN_TEST_UPDATE_PUBKEY")) o.pubkey = *key;
    if (auto ca = hook("TOVRIN_TEST_UPDATE_CA")) o.ca_file = *ca;
    if (auto version = hook("TOVRIN_TEST_UPDATE_CURRENT_VERSION")) o.current_version = *version;
    if (auto stall = seconds_hook("TOVRIN_TEST_UPDATE_STALL")) o.limits.stall = *stall;
    if (auto total = seconds_hook("TOVRIN_TEST_UPDATE_MANIFEST_TOTAL"))
        o.limits.manifest_total = *total;
#endif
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
