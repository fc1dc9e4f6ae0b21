// Screenshots through the real xdg-desktop-portal frontend on a bus of the test's own, with the
// test backend tests/fakes/screenshot_portal.py: the desktop's own dialog, the access question
// of the first use, and a desktop that leaves the request unanswered. No display needed.

#include "platform/wayland/portal_screenshot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "fakes/private_portal.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;
using kelpmoor_test::wait_for;
namespace wl = platform::wayland;

struct ScreenshotPortal : kelpmoor_test::PrivatePortal {
    ScreenshotPortal()
        : kelpmoor_test::PrivatePortal(
              "screenshot_portal.py", {},
              "org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.Access;",
              [] { return bus_ready(); }) {
        auto connected = wl::session_bus();
        EXPECT_TRUE(connected.has_value());
        if (connected) bus = std::move(*connected);
    }
    // The backend's next answers.
    void answer(const char* how) { test_call("Answer", g_variant_new("(s)", how)); }
    void refuse_access() { test_call("RefuseAccess", g_variant_new("(b)", TRUE)); }

    auto shoot(const wl::ScreenshotAsk& ask) { return wl::portal_screenshot(bus.get(), ask); }
    // Our window "wayland:abc"; each ask's for_access_question in order.
    wl::ParentWindowSource ours() {
        return [this](bool for_access_question) {
            for_access.push_back(for_access_question);
            return wl::ParentWindow{"wayland:abc", {}};
        };
    }

    std::vector<bool> for_access;

    glib::Object<GDBusConnection> bus;

  private:
    static bool bus_ready() {
        auto bus = wl::session_bus();
        return bus && wl::portal_version(bus->get(), "org.freedesktop.portal.Screenshot");
    }
    void test_call(const char* method, GVariant* args) {
        glib::Variant reply(g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.impl.portal.desktop.tovrintest",
            "/org/freedesktop/portal/desktop", "org.tovrin.Test", method, args, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        EXPECT_TRUE(reply) << method;
    }
};

// The dialog's picture is taken from the file the portal names and the file removed; a
// cancelled dialog is no picture and no error; a failed one is told. The dialog is asked for
// with its parent, a window of ours.
TEST(PortalScreenshot, TheDesktopsDialogGivesThePictureOrNothingOrItsFailure) {
    ScreenshotPortal portal;
    const wl::ScreenshotAsk ask{.parent = portal.ours(), .interactive = true};

    auto picked = portal.shoot(ask);
    ASSERT_TRUE(picked.has_value()) << picked.error();
    ASSERT_TRUE(picked->has_value());
    EXPECT_TRUE(portal.calls("Close").empty());
    EXPECT_FALSE(std::filesystem::exists(portal.folder / "Bildschirmfoto.png"));
    auto picture = wl::decode_portal_picture(**picked);
    ASSERT_TRUE(picture.has_value()) << picture.error();
    EXPECT_EQ((*picture)->width(), 6u);
    EXPECT_EQ((*picture)->height(), 4u);
    const auto shots = portal.calls("Screenshot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0]["parent_window"], "wayland:abc");
    EXPECT_EQ(shots[0]["options"]["interactive"], true);

    portal.answer("cancel");
    auto cancelled = portal.shoot(ask);
    ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
    EXPECT_FALSE(cancelled->has_value());

    portal.answer("fail");
    auto failed = portal.shoot(ask);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("Bildschirmaufnahme: ")) << failed.error();
    EXPECT_EQ(portal.for_access, std::vector<bool>({false, false, false}))
        << "the dialog asks no access";
}

// The first screenshot without a dialog asks the user through the desktop's access dialog,
// parented to our window (which is to take the focus for it). A refusal says so, and so does
// every later try: the desktop keeps the answer and does not ask again.
TEST(PortalScreenshot, ARefusedAccessQuestionIsToldEachTime) {
    ScreenshotPortal portal;
    portal.refuse_access();
    const wl::ScreenshotAsk ask{.parent = portal.ours()};
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto refused = portal.shoot(ask);
        ASSERT_FALSE(refused.has_value()) << attempt;
        EXPECT_EQ(refused.error(), wl::kAccessRefused) << attempt;
    }
    const auto asked = portal.calls("AccessDialog");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["parent_window"], "wayland:abc");
    EXPECT_TRUE(portal.calls("Screenshot").empty());
    EXPECT_EQ(portal.for_access, std::vector<bool>({true, false}));
}

// Once access is granted no dialog waits on the user: a request the desktop leaves unanswered
// (GNOME's, while another client takes a screenshot) ends at the short bound with a message,
// and the request is closed at the desktop, so nothing is left waiting.
TEST(PortalScreenshot, AnUnansweredRequestEndsAtItsShortBoundToldAndClosed) {
    ScreenshotPortal portal;
    const wl::ScreenshotAsk ask{.parent = portal.ours(), .user_limit = 10min, .quick_limit = 300ms};
    auto granted = portal.shoot(ask);
    ASSERT_TRUE(granted.has_value()) << granted.error();
    portal.answer("silent");
    auto unanswered = std::async(std::launch::async, [&] { return portal.shoot(ask); });
    // Only a fault waits this long: the long bound, for a user who is not being asked.
    ASSERT_EQ(unanswered.wait_for(60s), std::future_status::ready)
        << "the request waits as if on the user";
    const auto result = unanswered.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), wl::kNoAnswer);
    EXPECT_TRUE(wait_for([&] { return portal.calls("Close").size() == 1; }));
    EXPECT_EQ(portal.for_access, std::vector<bool>({true, false})) << "asked once, at the first";
}

}  // namespace
