/*
 * Runs LibnotifyNotifier against the test session bus and checks what reaches a server and what
 * ends up in the log. The cases with a daemon start a Python fake that writes the notifications it
 * gets to a JSON-lines file, which the test reads back; the others judge by the captured log
 * records alone. Sending happens on another thread, so a test with the real runner waits in
 * flush() or stop() before it reads the file or counts warnings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "fakes/bus_fake.hpp"
#include "fakes/fake_runner.hpp"
#include "fakes/recording_sink.hpp"
#include "fakes/temp_folder.hpp"
#include "notify/libnotify_notifier.hpp"
#include "threads/runner.hpp"

namespace {
using kelpmoor_lib::notify::LibnotifyNotifier;
using namespace std::chrono_literals;

// Expects one JSON value per line: a blank or half-written line makes parse() throw, which fails
// the test. A file that cannot be opened gives an empty list, so callers assert the size before
// they index.
std::vector<nlohmann::json> records_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

std::vector<kelpmoor_test::LogRecord> warnings(kelpmoor_test::LogCapture& log) {
    std::vector<kelpmoor_test::LogRecord> out;
    for (auto& r : log.records())
        if (r.level == spdlog::level::warn) out.push_back(r);
    return out;
}

class NotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running, so without a bus the cases
        // count as skipped, not failed.
        if (!kelpmoor_test::have_session_bus()) GTEST_SKIP() << "needs the test session bus";
    }
    kelpmoor_test::TempFolder dir_;
    kelpmoor_test::LogCapture log_;
    kelpmoor_lib::threads::SystemRunner runner_;
};

// The sender starts through the runner it is given: without a thread, one warning, and what is
// shown later is dropped rather than queued for nobody.
TEST_F(NotifierTest, WithoutASenderThreadOneWarningIsLoggedAndNothingWaits) {
    kelpmoor_test::FakeRunner runner;
    runner.no_thread = true;
    LibnotifyNotifier notifier(runner);
    notifier.show_notification("Gespeichert", "nirgends");
    // This local hides the helper of the same name, so the records are filtered inline here.
    std::vector<std::string> warnings;
    for (const auto& r : log_.records())
        if (r.level == spdlog::level::warn) warnings.push_back(r.target + " " + r.message);
    EXPECT_EQ(warnings, std::vector<std::string>{"kelpmoor_lib::notify::linux Mitteilung "
                                                 "fehlgeschlagen: Resource temporarily "
                                                 "unavailable"});
    EXPECT_EQ(runner.threads(), 0u);
}

TEST_F(NotifierTest, NotificationsArriveInOrderWithTheBodyEscaped) {
    auto record = dir_ / "notify.jsonl";
    auto daemon = kelpmoor_test::BusFake::start(
        KM_PYTHON, {KM_SOURCE_DIR "/tests/fakes/notification_daemon.py", record.string()}, record);
    ASSERT_TRUE(daemon) << "fake notification daemon did not start";

    LibnotifyNotifier notifier(runner_);
    notifier.show_notification("Gespeichert", "/home/ada/Tovrin 2026-03-03 um 09.05.07.png");
    notifier.show_notification("Kopiert", "<b>A & B</b> liegen in der Zwischenablage.");
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text; each must arrive as one U+FFFD with
    // the rest of the string kept.
    notifier.show_notification("Ungültig \xff", "Rest \xfe");
    ASSERT_TRUE(notifier.flush(20s));

    auto got = records_in(record);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["app"], "Tovrin");
    EXPECT_EQ(got[0]["summary"], "Gespeichert");
    EXPECT_EQ(got[0]["body"], "/home/ada/Tovrin 2026-03-03 um 09.05.07.png");
    EXPECT_EQ(got[1]["summary"], "Kopiert");
    EXPECT_EQ(got[1]["body"], "&lt;b&gt;A &amp; B&lt;/b&gt; liegen in der Zwischenablage.");
    EXPECT_EQ(got[2]["summary"], "Ungültig \uFFFD");
    EXPECT_EQ(got[2]["body"], "Rest \uFFFD");
    EXPECT_TRUE(warnings(log_).empty());
}

TEST_F(NotifierTest, WithoutAServerEachCallLogsOneWarning) {
    LibnotifyNotifier notifier(runner_);
    notifier.show_notification("Gespeichert", "a");
    notifier.show_notification("Kopiert", "b");
    ASSERT_TRUE(notifier.flush(20s));

    const std::string prefix = "Mitteilung fehlgeschlagen: ";
    auto warns = warnings(log_);
    // One warning per call: the first failure must not keep the sender from trying the second.
    ASSERT_EQ(warns.size(), 2u);
    for (const auto& w : warns) {
        EXPECT_EQ(w.target, "kelpmoor_lib::notify::linux");
        EXPECT_TRUE(w.message.starts_with(prefix)) << w.message;
        EXPECT_GT(w.message.size(), prefix.size()) << "no error text from libnotify";
    }
}

TEST_F(NotifierTest, AStuckServerNeverHoldsUpTheCallerOrTheShutdown) {
    auto record = dir_ / "notify.jsonl";
    auto daemon = kelpmoor_test::BusFake::start(
        KM_PYTHON, {KM_SOURCE_DIR "/tests/fakes/notification_daemon.py", record.string(), "--hang"},
        record);
    ASSERT_TRUE(daemon) << "fake notification daemon did not start";

    LibnotifyNotifier notifier(runner_);
    notifier.show_notification("Gespeichert", "a");
    notifier.show_notification("Kopiert", "b");
    // The server still holds the first call, so both waits give up after 300 ms and return false.
    // stop() nevertheless closes the notifier to new notifications, and it can be called again
    // below.
    EXPECT_FALSE(notifier.flush(300ms));
    EXPECT_FALSE(notifier.stop(300ms));
    notifier.show_notification("Nach dem Ende", "wird verworfen");

    // Once the server is gone the stuck call fails, the queued one fails too, and the sender
    // ends; the notification shown after stop() was never sent.
    daemon->stop();
    EXPECT_TRUE(notifier.stop(20s));
    auto got = records_in(record);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["summary"], "Gespeichert");
    // The server recorded the first notification but never answered it, so that call failed as
    // well: one warning for it, one for the queued one, none for the dropped third.
    EXPECT_EQ(warnings(log_).size(), 2u);
}

}  // namespace
