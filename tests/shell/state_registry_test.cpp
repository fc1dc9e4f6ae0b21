/*
 * Checks that a registry holds one object per type: what manage builds in place from its arguments
 * is the very object get later returns by reference. Asking for a type nobody managed, or managing
 * one twice, ends the process with a message holding the full type path.
 */
#include "shell/state_registry.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace kelpmoor_lib::shots {
struct Shots {
    explicit Shots(int first) : next(first) {}
    std::mutex mutex;  // records are not movable: they are built in place
    int next;
};
}  // namespace kelpmoor_lib::shots

namespace kelpmoor_lib {
struct StartNotes {
    std::string note;
};
}  // namespace kelpmoor_lib

namespace {

using kelpmoor_lib::shell::StateRegistry;

TEST(StateRegistry, OneInstancePerType) {
    StateRegistry registry;
    auto& shots = registry.manage<kelpmoor_lib::shots::Shots>(5);
    registry.manage<kelpmoor_lib::StartNotes>("a");
    EXPECT_EQ(&registry.get<kelpmoor_lib::shots::Shots>(), &shots);
    EXPECT_EQ(registry.get<kelpmoor_lib::shots::Shots>().next, 5);
    EXPECT_EQ(registry.get<kelpmoor_lib::StartNotes>().note, "a");
}

TEST(StateRegistryDeathTest, MissingAndDuplicateTypesStopNamingTheTypePath) {
    // The threadsafe style starts the test binary afresh for each death statement instead of only
    // forking, so the child does not depend on threads the parent had running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StateRegistry registry;
            registry.get<kelpmoor_lib::shots::Shots>();
        },
        "state not managed: kelpmoor_lib::shots::Shots");
    EXPECT_DEATH(
        {
            StateRegistry registry;
            registry.manage<kelpmoor_lib::StartNotes>();
            registry.manage<kelpmoor_lib::StartNotes>();
        },
        "state managed twice: kelpmoor_lib::StartNotes");
}

}  // namespace
