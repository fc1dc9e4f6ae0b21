// The selection session over the program record made of fakes: two displays side by side,
// their frozen shots, overlays, the watchdog and the delivery worker.

#include "actions/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "actions/capture_actions.hpp"
#include "fakes/fake_program.hpp"
#include "image/decode.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using actions::CaptureRequest;
using actions::Next;
using actions::OverlayMode;
using actions::Selection;
using actions::Source;
using capture::WindowInfo;
using Rect = geometry::LogicalRect;

constexpr CaptureRequest kArea{Source::Area, Next::Deliver};
constexpr CaptureRequest kWindow{Source::Window, Next::Deliver};
constexpr CaptureRequest kOcr{Source::Area, Next::Recognise};

// Display 11 of 192 x 108 and display 12 of 128 x 102 right of it, both at scale 1; the shot
// store hands out ids from 1, so their frozen shots are 1 and 2 on the first start.
struct Desktop : kelpmoor_test::FakeProgram {
    Desktop() {
        displays.result =
            std::vector<platform::Display>{{.id = 11,
                                            .name = "L",
                                            .rect = geometry::PhysicalRect{0, 0, 192, 108},
                                            .primary = true,
                                            .scale = 1.0},
                                           {.id = 12,
                                            .name = "R",
                                            .rect = geometry::PhysicalRect{192, 0, 128, 102},
                                            .primary = false,
                                            .scale = 1.0}};
        pointer.result = geometry::PhysicalPoint{10, 10};
    }
    bool pending() {
        return session.with_pending([](auto& p) { return p.has_value(); });
    }
    bool has_shot(uint32_t id) { return shots.info(id).has_value(); }
    std::vector<std::string> created() { return journal.starting("create "); }
    std::vector<std::string> overlays() {
        std::vector<std::string> out;
        for (auto& label : host.window_labels())
            if (label.starts_with("overlay-")) out.push_back(label);
        return out;
    }
};

TEST(Selection, StartFreezesEveryDisplayAndOpensItsOverlay) {
    Desktop p;
    p.host.add_window("thumbnail");  // shown: hidden before the displays are frozen
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    const auto lines = p.journal.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "hide thumbnail");
    EXPECT_EQ(p.created(), (std::vector<std::string>{"create overlay-11", "create overlay-12"}));
    EXPECT_EQ(p.stills.display_grabs, (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(p.runner.delays(), std::vector<std::chrono::milliseconds>{5500ms});
    auto info = actions::overlay_info_for_window(p.program, "overlay-12");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode, OverlayMode::Area);
    EXPECT_EQ(info->display.shot_id, 2u);
    EXPECT_EQ(info->display.frame, (Rect{192, 0, 128, 102}));
    EXPECT_TRUE(p.has_shot(1) && p.has_shot(2));
    EXPECT_FALSE(actions::overlay_info_for_window(p.program, "overlay-13"));
    // The overlay is made hidden over its display, its frozen image beneath the page.
    const auto overlay = p.host.window("overlay-12");
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->visible);
    EXPECT_TRUE(overlay->options.popup);
    ASSERT_TRUE(overlay->options.backdrop);
    EXPECT_EQ(overlay->options.backdrop->width(), 128u);
    EXPECT_EQ(overlay->position, std::pair(192, 0));
}

TEST(Selection, OverlaysAreMadeAndAnsweredWhileTheDisplaysAreGrabbed) {
    // Their pages load meanwhile; each shows only with its frozen image.
    Desktop p;
    std::vector<std::string> made;
    std::optional<actions::OverlayInfo> asked;
    bool had_backdrop = true;
    p.stills.after_display_grab = [&](uint32_t id) {
        if (id != 11) return;
        made = p.created();
        asked = actions::overlay_info_for_window(p.program, "overlay-12");
        had_backdrop = p.host.window("overlay-11")->options.backdrop != nullptr;
    };
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    EXPECT_EQ(made, (std::vector<std::string>{"create overlay-11", "create overlay-12"}));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->display.shot_id, 2u);
    EXPECT_EQ(asked->display.frame, (Rect{192, 0, 128, 102}));
    EXPECT_FALSE(had_backdrop);
    EXPECT_TRUE(p.host.window("overlay-11")->options.backdrop_later);
    EXPECT_EQ(p.journal.starting("backdrop "),
              (std::vector<std::string>{"backdrop overlay-11", "backdrop overlay-12"}));
    EXPECT_EQ(p.host.window("overlay-11")->options.backdrop->width(), 192u);
}

TEST(Selection, EachRequestOpensItsOverlayMode) {
    const std::pair<CaptureRequest, OverlayMode> cases[] = {
        {kArea, OverlayMode::Area},
        {kWindow, OverlayMode::Window},
        {kOcr, OverlayMode::Ocr},
        {{Source::Area, Next::PasteIntoT3}, OverlayMode::T3},
        {{Source::Area, Next::Record}, OverlayMode::Record},
    };
    for (const auto& [request, mode] : cases) {
        Desktop p;
        ASSERT_TRUE(actions::start_selection(p.program, request));
        EXPECT_EQ(actions::overlay_info_for_window(p.program, "overlay-11")->mode, mode);
    }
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
        Desktop p;
        ASSERT_TRUE(actions::start_selection(p.program, kArea));
        p.journal.clear();
        p.clock += c.age;
        if (c.visible) p.session.set_overlay_shown("overlay-11", true);
        ASSERT_TRUE(actions::start_selection(p.program, kOcr));
        EXPECT_EQ(!p.journal.lines().empty(), c.restarted) << c.age.count();
        if (c.restarted) {
            // The stale one is closed and its frozen shots dropped before the new start.
            const auto lines = p.journal.lines();
            EXPECT_EQ(lines[0], "destroy overlay-11");
            EXPECT_EQ(lines[1], "destroy overlay-12");
            EXPECT_FALSE(p.has_shot(1) || p.has_shot(2));
            EXPECT_EQ(actions::overlay_info_for_window(p.program, "overlay-11")->mode,
                      OverlayMode::Ocr);
        }
    }
}

TEST(Selection, WatchdogDiscardsOnlyWhatNoOverlayShowed) {
    Desktop p;
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    // A later press found the first one stale and started anew: the old watchdog wakes on
    // the young one and leaves it alone.
    p.clock += 5s + 1ns;
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    p.clock += 500ms;
    ASSERT_TRUE(p.runner.run_next_delayed());
    EXPECT_TRUE(p.pending());
    EXPECT_TRUE(p.notifications().empty());

    // The new one's watchdog, once it is old and still hidden, discards it and says so.
    p.clock += 5s;
    ASSERT_TRUE(p.has_shot(3) && p.has_shot(4));
    ASSERT_TRUE(p.runner.run_next_delayed());
    EXPECT_FALSE(p.pending());
    EXPECT_FALSE(p.has_shot(3) || p.has_shot(4));
    EXPECT_TRUE(p.overlays().empty());
    ASSERT_EQ(p.notifications().size(), 1u);
    EXPECT_EQ(p.notifications()[0].title, "Auswahl nicht angezeigt");
    EXPECT_EQ(p.notifications()[0].body,
              "Die Aufnahme konnte nicht gestartet werden. Bitte noch einmal versuchen.");

    // A ready page only asks for the show, which waits for the page's load: until the window
    // is on the screen the selection is not shown, and the watchdog ends it.
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    ASSERT_TRUE(actions::overlay_ready_for_window(p.program, "overlay-11"));
    p.clock += 60s;
    actions::watch_selection(p.program);
    EXPECT_FALSE(p.pending());

    // Mapped overlays keep an old selection.
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    ASSERT_TRUE(actions::overlay_ready_for_window(p.program, "overlay-11"));
    actions::overlay_mapped(p.program, "overlay-11");
    p.clock += 60s;
    actions::watch_selection(p.program);
    EXPECT_TRUE(p.pending());
    // Destroyed, the overlay no longer counts as shown.
    actions::overlay_destroyed(p.program, "overlay-11");
    actions::watch_selection(p.program);
    EXPECT_FALSE(p.pending());
}

TEST(Selection, AnOverlayWhoseSelectionEndedIsNeverOpened) {
    // Ended while the displays were captured, after both overlays were made: they are closed,
    // none gets its frozen image, and no frozen shot stays behind.
    Desktop early;
    early.stills.after_display_grab = [&](uint32_t id) {
        if (id == 11)
            actions::finish_selection(early.program, "overlay-11",
                                      {Selection::Kind::Cancel, {}, 0});
    };
    ASSERT_TRUE(actions::start_selection(early.program, kArea));
    EXPECT_EQ(early.created(),
              (std::vector<std::string>{"create overlay-11", "create overlay-12"}));
    EXPECT_TRUE(early.overlays().empty());
    EXPECT_TRUE(early.journal.starting("backdrop ").empty());
    EXPECT_EQ(early.stills.display_grabs, std::vector<uint32_t>{11});
    EXPECT_FALSE(early.has_shot(1) || early.has_shot(2));
    early.runner.run_workers();  // the cancel's worker had no frozen shot to drop
    EXPECT_TRUE(early.notifications().empty());

    // Ended after the first overlay was made: the second is not made, and no display is
    // grabbed.
    Desktop late;
    late.host.after = [&](const std::string& operation, const std::string& label) {
        // The overlay's last step: made and placed.
        if (operation == "set_physical_size" && label == "overlay-11")
            actions::finish_selection(late.program, "overlay-11", {Selection::Kind::Cancel, {}, 0});
    };
    ASSERT_TRUE(actions::start_selection(late.program, kArea));
    EXPECT_EQ(late.created(), std::vector<std::string>{"create overlay-11"});
    EXPECT_TRUE(late.overlays().empty());  // the finish closed the one opened
    EXPECT_TRUE(late.stills.display_grabs.empty());
    late.runner.run_workers();
    EXPECT_FALSE(late.has_shot(1) || late.has_shot(2));
}

// The overlays paint from the pixels; a frozen display's PNG is made for whoever asks, from
// those pixels, and kept.
TEST(Selection, AFrozenDisplaysPngIsMadeFromItsPixelsAndKept) {
    Desktop p;
    ASSERT_TRUE(actions::start_selection(p.program, kArea));
    auto png = p.shots.png(2, p.runner.bands());
    ASSERT_TRUE(png && *png);
    auto decoded = image::decode_image(**png);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::ranges::equal(decoded->image->pixels(), p.shots.image(2)->first->pixels()));
    EXPECT_EQ(p.shots.png(2, p.runner.bands())->get(), png->get());  // kept, not encoded again
}

TEST(Selection, FinishTakesTheSelectionOnceAndDelivers) {
    Desktop p;
    ASSERT_TRUE(actions::start_selection(p.program, kWindow));
    p.journal.clear();
    const Selection area{Selection::Kind::Area, {10, 10, 100, 80}, 0};
    actions::finish_selection(p.program, "overlay-12", area);
    actions::finish_selection(p.program, "overlay-11", area);  // the second only closes
    EXPECT_EQ(p.journal.lines(),
              (std::vector<std::string>{"destroy overlay-11", "destroy overlay-12"}));
    ASSERT_EQ(p.runner.workers(), 1u);
    // The frozen shots live until the delivery is done.
    EXPECT_TRUE(p.has_shot(1) && p.has_shot(2));
    p.runner.run_workers();
    // An area dragged in window mode is delivered as an area: cut from display 12's image.
    const auto current = p.shots.current_info();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->width, 100u);
    EXPECT_EQ(current->height, 80u);
    EXPECT_EQ(p.shots.image(current->id)->first->pixels()[0], 12);  // display 12's tone
    EXPECT_EQ(p.session.last_area(), (actions::LastArea{12, area.rect}));
    EXPECT_FALSE(p.has_shot(1) || p.has_shot(2));
    EXPECT_FALSE(actions::overlay_info_for_window(p.program, "overlay-12"));
}

TEST(Selection, EveryOutcomeDropsTheFrozenShots) {
    struct Case {
        Selection selection;
        std::string label;
        std::optional<std::string> failure;  // the worker's notified error
    };
    const Case cases[] = {
        {{Selection::Kind::Cancel, {}, 0}, "overlay-11", std::nullopt},
        {{Selection::Kind::Area, {0, 0, 5, 5}, 0}, "overlay-99", std::nullopt},  // unknown
        {{Selection::Kind::Window, {}, 77}, "overlay-11", "Kein passendes Fenster gefunden"},
    };
    for (const auto& c : cases) {
        Desktop p;
        ASSERT_TRUE(actions::start_selection(p.program, kOcr));
        actions::finish_selection(p.program, c.label, c.selection);
        p.runner.run_workers();
        EXPECT_FALSE(p.has_shot(1) || p.has_shot(2)) << c.label;
        EXPECT_TRUE(p.overlays().empty());
        const auto notes = p.notifications();
        if (c.failure) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].title, "Aufnahme fehlgeschlagen");
            EXPECT_EQ(notes[0].body, *c.failure);
        } else {
            EXPECT_TRUE(notes.empty());
        }
        EXPECT_EQ(p.text_engine.calls, 0);  // nothing was recognised
    }
}

TEST(Selection, APickedWindowIsOneTheOverlayCouldOffer) {
    const platform::TopLevel foreign{.id = 7,
                                     .minimised = false,
                                     .z = 1,
                                     .frame = geometry::PhysicalRect{10, 10, 100, 80},
                                     .pid = 100,
                                     .app = "a",
                                     .title = "t"};
    auto ours = foreign, minimised = foreign, tiny = foreign;
    ours.pid = kelpmoor_test::kFakeOwnPid;
    minimised.minimised = true;
    tiny.frame = geometry::PhysicalRect{10, 10, 30, 30};
    const std::pair<const char*, platform::TopLevel> cases[] = {
        {"foreign", foreign}, {"ours", ours}, {"minimised", minimised}, {"tiny", tiny}};
    for (const auto& [name, window] : cases) {
        Desktop p;
        p.windows.list = std::vector<platform::TopLevel>{window};
        p.stills.window_sizes[7] = {0, 0, 100, 80};
        auto result = actions::capture_window_by_id(p.program, 7);
        if (std::string_view(name) == "foreign") {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(p.stills.window_grabs, std::vector<uint32_t>{7});
        } else {
            ASSERT_FALSE(result) << name;
            EXPECT_EQ(result.error(), "Kein passendes Fenster gefunden");
            EXPECT_TRUE(p.stills.window_grabs.empty()) << name;
            EXPECT_FALSE(p.shots.current_info());
        }
    }
}

TEST(Selection, AFailedStartLeavesNothingBehind) {
    // Both displays' shots are stored before the first overlay opens; whichever overlay fails,
    // and also when the start throws, every one of them goes.
    const std::string taken = "a window with the label `overlay-11` already exists";
    const std::pair<std::string, std::string> cases[] = {
        {"overlay-11", taken},
        {"overlay-12", "a window with the label `overlay-12` already exists"},
        {"throw", "std::bad_alloc"},
    };
    for (const auto& [failing, error] : cases) {
        Desktop p;
        if (failing == "overlay-11") p.host.fail("create", error);
        p.host.after = [&](const std::string& operation, const std::string& label) {
            if (operation != "create") return;
            if (failing == "overlay-12" && label == "overlay-11") p.host.fail("create", error);
            if (failing == "throw" && label == "overlay-12") throw std::bad_alloc();
        };
        auto result = actions::start_selection(p.program, kArea);
        ASSERT_FALSE(result) << failing;
        EXPECT_EQ(result.error(), error);
        EXPECT_FALSE(p.pending()) << failing;  // the next press starts at once
        EXPECT_TRUE(p.overlays().empty());
        EXPECT_FALSE(p.has_shot(1) || p.has_shot(2)) << failing;
        EXPECT_EQ(p.runner.delayed(), 0u);
    }
}

TEST(Selection, ReadyShowsEveryOverlayAndFocusesTheOneUnderThePointer) {
    struct Case {
        geometry::PhysicalPoint pointer;
        bool focus_left;
    };
    const Case cases[] = {
        {{0, 0}, true},      // left and top edges are inside
        {{191, 50}, true},   // just inside
        {{192, 50}, false},  // the right edge is outside
        {{10, 108}, false},  // the bottom edge too
    };
    for (const auto& c : cases) {
        Desktop p;
        p.pointer.result = c.pointer;
        ASSERT_TRUE(actions::start_selection(p.program, kArea));
        p.journal.clear();
        ASSERT_TRUE(actions::overlay_ready_for_window(p.program, "overlay-11"));
        std::vector<std::string> want{"show overlay-11"};
        if (c.focus_left) want.push_back("focus overlay-11");
        EXPECT_EQ(p.journal.lines(), want) << c.pointer.x << "," << c.pointer.y;
    }
    // A window that is gone is no error: there is nothing to show.
    Desktop p;
    EXPECT_TRUE(actions::overlay_ready_for_window(p.program, "overlay-11"));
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
    Desktop p;
    p.windows.list =
        std::vector<platform::TopLevel>{{.id = 1,
                                         .minimised = false,
                                         .z = 2,
                                         .frame = geometry::PhysicalRect{10, 10, 50, 50},
                                         .pid = 100,
                                         .app = "a",
                                         .title = "left"},
                                        {.id = 2,
                                         .minimised = false,
                                         .z = 1,
                                         .frame = geometry::PhysicalRect{200, 10, 50, 50},
                                         .pid = 100,
                                         .app = "b",
                                         .title = "right"}};
    ASSERT_TRUE(actions::start_selection(p.program, kWindow));
    const auto right = actions::overlay_info_for_window(p.program, "overlay-12");
    ASSERT_EQ(right->windows.size(), 1u);
    EXPECT_EQ(right->windows[0].frame.x, 8);
    EXPECT_EQ(right->windows[0].title, "right");

    Desktop area;
    area.windows.list = p.windows.list;
    ASSERT_TRUE(actions::start_selection(area.program, kArea));
    EXPECT_TRUE(actions::overlay_info_for_window(area.program, "overlay-11")->windows.empty());
}

// A watchdog discarding on its thread while the main loop finishes: neither waits for the
// other, so both end however they interleave.
TEST(Selection, WatchdogAndFinishNeverDeadlock) {
    for (int round = 0; round < 200; ++round) {
        Desktop p;
        ASSERT_TRUE(actions::start_selection(p.program, kArea));
        p.clock += 6s;
        auto dog = std::async(std::launch::async, [&] { actions::watch_selection(p.program); });
        actions::finish_selection(p.program, "overlay-11", {Selection::Kind::Cancel, {}, 0});
        ASSERT_EQ(dog.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(p.pending());
        // Exactly one of them took it: the shots are dropped, and nothing else happens.
        p.runner.run_workers();
        EXPECT_FALSE(p.has_shot(1) || p.has_shot(2));
    }
}

// A capture storing its shot on a worker while a stale selection ends on another thread (the
// watchdog, or a press that starts over): both run to their end, the capture's shot is current
// and the stale selection's frozen shots are gone.
TEST(Selection, AStaleSelectionEndsWhileACaptureStoresItsShot) {
    enum class End { Watchdog, NewPress };
    for (const End end : {End::Watchdog, End::NewPress}) {
        for (int round = 0; round < 100; ++round) {
            Desktop p;
            ASSERT_TRUE(actions::start_selection(p.program, kArea));
            p.clock += 6s;
            auto capture = std::async(std::launch::async,
                                      [&] { return actions::capture_fullscreen(p.program); });
            if (end == End::Watchdog)
                actions::watch_selection(p.program);
            else
                ASSERT_TRUE(actions::start_selection(p.program, kOcr));
            ASSERT_EQ(capture.wait_for(5s), std::future_status::ready);
            ASSERT_TRUE(capture.get());
            EXPECT_FALSE(p.has_shot(1) || p.has_shot(2));
            const auto current = p.shots.current_info();
            ASSERT_TRUE(current);
            EXPECT_GT(current->id, 2u);
            EXPECT_EQ(p.pending(), end == End::NewPress);
        }
    }
}

}  // namespace
