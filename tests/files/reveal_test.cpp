/*
 * Checks that revealing a file asks the file manager on the session bus to show it, and that the
 * containing folder is opened through a launcher when no file manager is there. The fixture
 * supplies a launcher that records URIs and returns a chosen result, and captures the log for
 * warnings. Where a test starts a fake file manager, the calls it received are read back from a
 * record file. Completion arrives through a GLib main loop, so a test runs one until the callback
 * quits it and checks the results afterwards.
 */
#include "files/reveal.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "fakes/bus_fake.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/temp_folder.hpp"

namespace {
using kelpmoor_lib::files::reveal_in_file_manager;
namespace fs = std::filesystem;

class RevealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!kelpmoor_test::have_session_bus()) GTEST_SKIP() << "needs the test session bus";
        video_ = dir_ / "Tovrin 2026-03-03 um 09.05.07.mp4";
        kelpmoor_test::write_text(video_, "");
    }

    // A launcher that records the folder URI instead of starting a file manager.
    kelpmoor_lib::files::FolderOpener recording_opener(std::expected<void, std::string> result) {
        // The result is copied because the parameter is gone once this function returns; the
        // fixture is captured by pointer and must outlive the launcher.
        return [this, result](const std::string& uri) {
            opened_.push_back(uri);
            return result;
        };
    }

    // Reveals video_ and runs the main context until the answer was handled.
    void reveal_and_wait(std::expected<void, std::string> opener_result) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        reveal_in_file_manager(video_, recording_opener(std::move(opener_result)),
                               [loop] { g_main_loop_quit(loop); });
        // A quit issued before the loop runs would be lost, so the callback has to come from the
        // loop, not from inside the call above.
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    }

    // Parses one JSON value per line; a record that cannot be opened gives an empty list, which
    // the size checks then report.
    std::vector<nlohmann::json> calls(const fs::path& record) {
        std::ifstream in(record);
        std::string line;
        std::vector<nlohmann::json> out;
        while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    std::vector<kelpmoor_test::LogRecord> warnings() {
        std::vector<kelpmoor_test::LogRecord> out;
        for (auto& r : log_.records())
            if (r.level == spdlog::level::warn) out.push_back(r);
        return out;
    }

    kelpmoor_test::TempFolder dir_;
    kelpmoor_test::LogCapture log_;
    fs::path video_;
    std::vector<std::string> opened_;
};

TEST_F(RevealTest, AsksTheFileManagerToShowTheFile) {
    fs::path record = dir_ / "calls.jsonl";
    auto fake = kelpmoor_test::BusFake::start(
        KM_PYTHON, {KM_SOURCE_DIR "/tests/fakes/file_manager1.py", record.string()}, record);
    ASSERT_TRUE(fake) << "fake file manager did not start";

    reveal_and_wait({});
    fake->stop();

    // The local variable hides the method of the same name, hence the explicit this.
    const auto calls = this->calls(record);
    ASSERT_EQ(calls.size(), 1u);
    // The space in the name is percent-encoded in the URI.
    EXPECT_EQ(calls[0]["uris"],
              nlohmann::json::array(
                  {"file://" + dir_.path().string() + "/Tovrin%202026-03-03%20um%2009.05.07.mp4"}));
    EXPECT_EQ(calls[0]["startup"], "");
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(warnings().empty());
}

// A file manager that is slow to answer (still starting) holds nobody: the reveal returns
// before the answer, which is taken on the main loop, and then opens no folder.
TEST_F(RevealTest, DoesNotWaitForTheFileManagersAnswer) {
    fs::path record = dir_ / "calls.jsonl";
    fs::path release = dir_ / "release";
    auto fake = kelpmoor_test::BusFake::start(
        KM_PYTHON,
        {KM_SOURCE_DIR "/tests/fakes/file_manager1.py", record.string(), release.string()}, record);
    ASSERT_TRUE(fake) << "fake file manager did not start";

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool done = false;
    reveal_in_file_manager(video_, recording_opener({}), [&] {
        done = true;
        g_main_loop_quit(loop);
    });
    // No loop has run yet, so the flag could be set only if the reveal had waited for the answer
    // itself.
    EXPECT_FALSE(done);
    kelpmoor_test::write_text(release, "");
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    fake->stop();

    EXPECT_TRUE(done);
    EXPECT_EQ(calls(record).size(), 1u);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(RevealTest, WithoutAFileManagerOnTheBusOpensTheFolder) {
    reveal_and_wait({});
    EXPECT_EQ(opened_, std::vector<std::string>{"file://" + dir_.path().string()});
    EXPECT_TRUE(warnings().empty());
}

TEST_F(RevealTest, WhenNothingCanBeStartedOneWarningIsLogged) {
    // With no file manager on the bus and a launcher that fails too, the launcher's error text
    // becomes the end of the single warning.
    reveal_and_wait(std::unexpected("kein Programm"));
    auto warns = warnings();
    ASSERT_EQ(warns.size(), 1u);
    EXPECT_EQ(warns[0].target, "kelpmoor_lib::files");
    EXPECT_EQ(warns[0].message, "Explorer nicht gestartet: kein Programm");
}

}  // namespace
