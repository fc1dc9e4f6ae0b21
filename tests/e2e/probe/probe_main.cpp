// The program with the end-to-end tests' test action: the shipped program's start-up plus the
// action named by TOVRIN_TEST_ACTION.
#include "e2e/probe/test_action.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
    return kelpmoor_lib::run(argc, argv,
                             {.after_setup = kelpmoor_test::run_test_action_from_environment});
}
