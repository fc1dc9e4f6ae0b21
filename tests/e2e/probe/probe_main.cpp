// The program with the end-to-end tests' test action: the shipped program's start-up plus the
// action named by TOVRIN_TEST_ACTION.
#include "e2e/probe/test_action.hpp"
#include "e2e/probe/test_region.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
    return kelpmoor_lib::run(argc, argv, {.after_setup = [](const kelpmoor_lib::shell::App& app) {
                                 kelpmoor_test::run_test_action_from_environment(app);
                                 kelpmoor_test::run_test_region_from_environment(app);
                             }});
}
