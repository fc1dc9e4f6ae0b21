#include "actions/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using actions::OverlayMode;
using actions::Selection;
using Rect = geometry::LogicalRect;
using capture::WindowInfo;
using Clock = std::chrono::steady_clock;

image::SharedImage pixels(uint32_t w, uint32_t h) {
    return image::RgbaImage::make(w, h, std::vector<uint8_t>(size_t{w} * h * 4, 255));
}

// Two displays side by side; everything the session does is logged in order.
class FakeSelection final : public actions::SelectionServices {
  public:
    actions::Session state;
    Clock::time_point clock{Clock::duration(1'000'000'000'000)};
    std::vector<capture::MonitorShot> displays{{pixels(4, 2), {0, 0, 1920, 1080}, 1.0, 11},
                                               {pixels(4, 2), {1920, 0, 1280, 1024}, 1.0, 12}};
    std::vector<WindowInfo> listed;
    std::optional<std::string> open_error;
    std::function<void()> after_capture;
    std::function<void()> after_first_open;
    std::vector<std::string> log;
    std::vector<uint32_t> dropped;
    std::vector<std::function<void(SelectionServices&)>> watchdogs;
    std::vector<std::function<actions::SelectionResult(SelectionServices&)>> deliveries;
    std::vector<std::pair<std::string, std::string>> notes;
    geometry::LogicalPoint pointer{100, 100};
    uint32_t next_shot = 40;
    bool visible_overlays = false;  // as the shown flags would say, when set

    actions::Session& session() override { return state; }
    Clock::time_point now() override { return clock; }
    void hide_own_windows() override { log.push_back("hide"); }
    std::expected<std::vector<capture::MonitorShot>, std::string> capture_displays() override {
        note("capture");
        if (after_capture) after_capture();
        return displays;
    }
    std::expected<std::vector<WindowInfo>, std::string> list_windows() override {
        log.push_back("list");
        return listed;
    }
    std::expected<std::vector<uint32_t>, std::string> store_frozen(
        const std::vector<capture::MonitorShot>& shots) override {
        std::vector<uint32_t> ids;
        for (std::size_t i = 0; i < shots.size(); ++i) ids.push_back(next_shot++);
        return ids;
    }
    void drop_shot(uint32_t id) override {
        std::lock_guard lock(mutex);
        dropped.push_back(id);
    }
    actions::SelectionResult open_overlay(const actions::OverlayDisplay& entry,
                                          const image::SharedImage&) override {
        note("open " + entry.label);
        if (entry.display_id == 11 && after_first_open) after_first_open();
        if (open_error) return std::unexpected(*open_error);
        return {};
    }
    void close_overlays() override { note("close"); }
    bool overlay_visible() override { return visible_overlays || state.any_overlay_shown(); }
    std::expected<bool, std::string> show_overlay(std::string_view label) override {
        log.push_back("show " + std::string(label));
        return true;
    }
    actions::SelectionResult focus_overlay(std::string_view label) override {
        log.push_back("focus " + std::string(label));
        return {};
    }
    geometry::LogicalPoint cursor_position() override { return pointer; }
    void notify(std::string title, std::string body) override {
        notes.emplace_back(std::move(title), std::move(body));
    }
    void start_watchdog(std::function<void(SelectionServices&)> check) override {
        watchdogs.push_back(std::move(check));
    }
    void start_delivery(std::function<actions::SelectionResult(SelectionServices&)> work) override {
        deliveries.push_back(std::move(work));
    }
    actions::CaptureResult deliver_area(OverlayMode mode, const actions::OverlayDisplay& entry,
                                        const Rect& rect) override {
        log.push_back("area " + std::to_string(static_cast<int>(mode)) + " " + entry.label + " " +
                      std::to_string(rect.width));
        return {};
    }
    actions::CaptureResult capture_window(uint32_t id) override {
        log.push_back("window " + std::to_string(id));
        return std::unexpected(std::string("Kein passendes Fenster gefunden"));
    }

    void note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(line));
    }
    bool pending() {
        return state.with_pending([](auto& p) { return p.has_value(); });
    }
    void run_deliveries() {
        for (auto& d : deliveries) last_result = d(*this);
        deliveries.clear();
    }
    actions::SelectionResult last_result;
    std::mutex mutex;  // the log and the drops are written from two threads in one test
};

TEST(Selection, StartFreezesEveryDisplayAndOpensItsOverlay) {
    FakeSelection fake;
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"hide", "capture", "open overlay-11", "open overlay-12"}));
    EXPECT_EQ(fake.watchdogs.size(), 1u);
    auto info = actions::overlay_info_for_window(fake, "overlay-12");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode, OverlayMode::Area);
    EXPECT_EQ(info->display.shot_id, 41u);
    EXPECT_EQ(info->display.frame, (Rect{1920, 0, 1280, 1024}));
    EXPECT_FALSE(actions::overlay_info_for_window(fake, "overlay-13"));
}

TEST(Selection, FreshnessRule) {
    struct Case {
        std::chrono::nanoseconds age;
        bool visible;
        bool restarted;
    };
    const Case cases[] = {
        {3s, false, false},       // young, hidden: ignored
        {60s, true, false},       // old but shown: ignored
        {5s, false, false},       // exactly 5.000000000 s is young
        {5s + 1ns, false, true},  // 5.000000001 s and hidden is stale
    };
    for (const auto& c : cases) {
        FakeSelection fake;
        ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
        fake.log.clear();
        fake.clock += c.age;
        fake.visible_overlays = c.visible;
        ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Ocr));
        EXPECT_EQ(!fake.log.empty(), c.restarted) << c.age.count();
        if (c.restarted) {
            // The stale one is closed and its frozen shots dropped before the new start.
            EXPECT_EQ(fake.log.front(), "close");
            EXPECT_EQ(fake.dropped, (std::vector<uint32_t>{40, 41}));
            EXPECT_EQ(actions::overlay_info_for_window(fake, "overlay-11")->mode, OverlayMode::Ocr);
        }
    }
}

TEST(Selection, WatchdogDiscardsOnlyWhatNoOverlayShowed) {
    FakeSelection fake;
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
    // A later press found the first one stale and started anew: the old watchdog wakes on
    // the young one and leaves it alone.
    fake.clock += 5s + 1ns;
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
    fake.clock += 500ms;
    fake.watchdogs[0](fake);
    EXPECT_TRUE(fake.pending());
    EXPECT_TRUE(fake.notes.empty());

    // The new one's watchdog, once it is old and still hidden, discards it and says so.
    fake.clock += 5s;
    fake.dropped.clear();
    fake.watchdogs[1](fake);
    EXPECT_FALSE(fake.pending());
    EXPECT_EQ(fake.dropped, (std::vector<uint32_t>{42, 43}));
    ASSERT_EQ(fake.notes.size(), 1u);
    EXPECT_EQ(fake.notes[0].first, "Auswahl nicht angezeigt");
    EXPECT_EQ(fake.notes[0].second,
              "Die Aufnahme konnte nicht gestartet werden. Bitte noch einmal versuchen.");

    // Shown overlays keep an old selection.
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
    ASSERT_TRUE(actions::overlay_ready_for_window(fake, "overlay-11"));
    fake.clock += 60s;
    fake.watchdogs.back()(fake);
    EXPECT_TRUE(fake.pending());
    // Destroyed, the overlay no longer counts as shown.
    actions::overlay_destroyed(fake, "overlay-11");
    fake.watchdogs.back()(fake);
    EXPECT_FALSE(fake.pending());
}

TEST(Selection, AnOverlayWhoseSelectionEndedIsNeverOpened) {
    // Ended while the displays were captured: nothing opens, every frozen shot goes.
    FakeSelection early;
    early.after_capture = [&] {
        actions::finish_selection(early, "overlay-11", {Selection::Kind::Cancel, {}, 0});
    };
    ASSERT_TRUE(actions::start_selection(early, OverlayMode::Area));
    EXPECT_EQ(early.log, (std::vector<std::string>{"hide", "capture", "close"}));
    EXPECT_EQ(early.dropped, (std::vector<uint32_t>{40, 41}));
    early.run_deliveries();  // the cancel's worker had no frozen shot to drop
    EXPECT_EQ(early.dropped.size(), 2u);

    // Ended after the first overlay opened: the second is not opened and its shot is dropped
    // here, the first one's by the delivery.
    FakeSelection late;
    late.after_first_open = [&] {
        actions::finish_selection(late, "overlay-11", {Selection::Kind::Cancel, {}, 0});
    };
    ASSERT_TRUE(actions::start_selection(late, OverlayMode::Area));
    EXPECT_EQ(late.log.back(), "close");
    EXPECT_EQ(std::count(late.log.begin(), late.log.end(), "open overlay-12"), 0);
    EXPECT_EQ(late.dropped, (std::vector<uint32_t>{41}));
    late.run_deliveries();
    EXPECT_EQ(late.dropped, (std::vector<uint32_t>{41, 40}));
}

TEST(Selection, FinishTakesTheSelectionOnceAndDelivers) {
    FakeSelection fake;
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Window));
    fake.log.clear();
    const Selection area{Selection::Kind::Area, {10, 10, 300, 200}, 0};
    actions::finish_selection(fake, "overlay-12", area);
    actions::finish_selection(fake, "overlay-11", area);  // the second only closes
    EXPECT_EQ(fake.log, (std::vector<std::string>{"close", "close"}));
    ASSERT_EQ(fake.deliveries.size(), 1u);
    EXPECT_TRUE(fake.dropped.empty());  // the frozen shots live until the delivery is done
    fake.run_deliveries();
    EXPECT_EQ(fake.log.back(), "area 1 overlay-12 300.000000");
    EXPECT_EQ(fake.dropped, (std::vector<uint32_t>{40, 41}));
    EXPECT_FALSE(actions::overlay_info_for_window(fake, "overlay-12"));
}

TEST(Selection, EveryOutcomeDropsTheFrozenShots) {
    struct Case {
        Selection selection;
        std::string label;
        std::string last_log;
        bool ok;
    };
    const Case cases[] = {
        {{Selection::Kind::Cancel, {}, 0}, "overlay-11", "close", true},
        {{Selection::Kind::Area, {0, 0, 5, 5}, 0}, "overlay-99", "close", true},  // unknown
        {{Selection::Kind::Window, {}, 77}, "overlay-11", "window 77", false},    // vanished
    };
    for (const auto& c : cases) {
        FakeSelection fake;
        ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Ocr));
        actions::finish_selection(fake, c.label, c.selection);
        fake.run_deliveries();
        EXPECT_EQ(fake.log.back(), c.last_log);
        EXPECT_EQ(fake.dropped, (std::vector<uint32_t>{40, 41}));
        EXPECT_EQ(fake.last_result.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(fake.last_result.error(), "Kein passendes Fenster gefunden");
        }
    }
}

TEST(Selection, AFailedStartLeavesNothingBehind) {
    FakeSelection fake;
    fake.open_error = "a window with the label `overlay-11` already exists";
    auto result = actions::start_selection(fake, OverlayMode::Area);
    EXPECT_EQ(result.error(), *fake.open_error);
    EXPECT_FALSE(fake.pending());
    EXPECT_EQ(fake.log.back(), "close");
    EXPECT_EQ(fake.dropped, (std::vector<uint32_t>{40}));  // the one recorded
    EXPECT_TRUE(fake.watchdogs.empty());
}

TEST(Selection, ReadyShowsEveryOverlayAndFocusesTheOneUnderThePointer) {
    struct Case {
        geometry::LogicalPoint pointer;
        bool focus_left;
    };
    const Case cases[] = {
        {{0, 0}, true},         // left and top edges are inside
        {{1919.5, 500}, true},  // just inside
        {{1920, 500}, false},   // the right edge is outside
        {{100, 1080}, false},   // the bottom edge too
    };
    for (const auto& c : cases) {
        FakeSelection fake;
        fake.pointer = c.pointer;
        ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
        fake.log.clear();
        ASSERT_TRUE(actions::overlay_ready_for_window(fake, "overlay-11"));
        std::vector<std::string> want{"show overlay-11"};
        if (c.focus_left) want.push_back("focus overlay-11");
        EXPECT_EQ(fake.log, want) << c.pointer.x << "," << c.pointer.y;
        EXPECT_TRUE(fake.overlay_visible());
    }
}

TEST(Selection, WindowsOnDisplay) {
    const Rect second{1920, 0, 1280, 1024};
    const std::vector<WindowInfo> all{
        {"a", "inside", {2000, 100, 300, 200}, 1, 1},
        {"b", "spanning", {1800, 100, 300, 200}, 2, 2},
        {"c", "left of it", {1620, 100, 300, 200}, 3, 3},  // right edge on 1920: not kept
        {"d", "below it", {2000, 1024, 300, 200}, 4, 4},   // top edge on its bottom
        {"e", "above", {2000, -200, 300, 201}, 5, 5},      // one row on it
    };
    const auto kept = actions::windows_on_display(all, second);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].frame, (Rect{80, 100, 300, 200}));
    EXPECT_EQ(kept[1].frame, (Rect{-120, 100, 300, 200}));
    EXPECT_EQ(kept[2].title, "above");
    EXPECT_EQ(kept[2].frame.y, -200);
    EXPECT_EQ(kept[1].pid, 2u);
}

TEST(Selection, InModeWindowEachOverlayGetsItsWindows) {
    FakeSelection fake;
    fake.listed = {{"a", "left", {100, 100, 300, 200}, 1, 1},
                   {"b", "right", {2000, 100, 300, 200}, 2, 2}};
    ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Window));
    EXPECT_EQ(fake.log[2], "list");
    const auto right = actions::overlay_info_for_window(fake, "overlay-12");
    ASSERT_EQ(right->windows.size(), 1u);
    EXPECT_EQ(right->windows[0].frame.x, 80);

    FakeSelection area;
    area.listed = fake.listed;
    ASSERT_TRUE(actions::start_selection(area, OverlayMode::Area));
    EXPECT_TRUE(actions::overlay_info_for_window(area, "overlay-11")->windows.empty());
}

// A watchdog discarding on its thread while the main loop finishes: neither waits for the
// other, so both end however they interleave.
TEST(Selection, WatchdogAndFinishNeverDeadlock) {
    for (int round = 0; round < 200; ++round) {
        FakeSelection fake;
        ASSERT_TRUE(actions::start_selection(fake, OverlayMode::Area));
        fake.clock += 6s;
        auto dog = std::async(std::launch::async, [&] { fake.watchdogs[0](fake); });
        actions::finish_selection(fake, "overlay-11", {Selection::Kind::Cancel, {}, 0});
        ASSERT_EQ(dog.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(fake.pending());
        // Exactly one of them took it: the shots are dropped once.
        fake.run_deliveries();
        EXPECT_EQ(fake.dropped.size(), 2u);
    }
}

}  // namespace
