// The modules carried inside the program file, opened as the running program opens them: each
// opens as itself, in any order, however often. (Each memory file is known to the loader by its
// descriptor's name; a closed descriptor's number, taken again by the next module, handed back
// the module opened before.)

#include <gtest/gtest.h>

#include <filesystem>

#include "modules/module_file.hpp"
#include "modules/net_entry.hpp"
#include "modules/recording_entry.hpp"
#include "modules/text_entry.hpp"

namespace {

namespace modules = kelpmoor_lib::modules;

TEST(EmbeddedModules, EachOpensAsItselfWhateverWasOpenedBefore) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    struct Step {
        const char* module;
        const char* symbol;
    };
    // Recognition, a recording, recognition again, the update check, a recording again.
    const Step steps[] = {
        {modules::kTextModule, modules::kMakeQrReader},
        {modules::kRecordingModule, modules::kMakeH264Sink},
        {modules::kTextModule, modules::kMakeTextEngine},
        {modules::kNetModule, modules::kMakeHttpClient},
        {modules::kRecordingModule, modules::kMakeH264Sink},
    };
    for (const auto& step : steps) {
        const auto file = modules::program_module(step.module);
        ASSERT_EQ(file.parent_path(), self) << step.module << " is not the one inside the program";
        const auto found = modules::module_symbol(file, step.symbol);
        EXPECT_TRUE(found) << step.module << ": " << found.error();
    }
}

}  // namespace
