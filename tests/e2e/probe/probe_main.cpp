// The program with the end-to-end tests' test action: the shipped program's start-up plus the
// action named by TOVRIN_TEST_ACTION, and the updater's endpoint, key, CA and first delay from
// TOVRIN_TEST_UPDATE_{ENDPOINT,PUBKEY,CA,FIRST_DELAY} where set, and a recording sink that
// fails its first start (or finishes slowly) by TOVRIN_TEST_RECORDING_SINK.
#include <cstdlib>
#include <string>

#include "app/run.hpp"
#include "e2e/probe/test_action.hpp"
#include "e2e/probe/test_recording.hpp"

namespace {

const char* env(const char* name) { return std::getenv(name); }

void update_overrides(kelpmoor_lib::updater::FacilityOptions& o) {
    if (const char* endpoint = env("TOVRIN_TEST_UPDATE_ENDPOINT")) o.endpoints = {endpoint};
    if (const char* key = env("TOVRIN_TEST_UPDATE_PUBKEY")) o.pubkey = key;
    if (const char* ca = env("TOVRIN_TEST_UPDATE_CA")) o.ca_file = ca;
}

}  // namespace

int main(int argc, char** argv) {
    kelpmoor_lib::RunHooks hooks;
    hooks.after_setup = [](const kelpmoor_lib::actions::Program& program) {
        kelpmoor_test::run_test_action_from_environment(program);
    };
    hooks.wrap_clipboard = kelpmoor_test::clipboard_for_test_action;
    hooks.update_facility = update_overrides;
    hooks.recording_sink = kelpmoor_test::recording_sink_from_environment();
    if (const char* first = env("TOVRIN_TEST_UPDATE_FIRST_DELAY"))
        hooks.update_first_delay = std::chrono::seconds(std::stoll(first));
    return kelpmoor_lib::run(argc, argv, std::move(hooks));
}
