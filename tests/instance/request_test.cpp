// What the running program accepts from another start: the fifteen action ids exactly, and
// absolute paths of regular files it can read; nothing that could block it when opened.

#include "instance/request.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fakes/temp_folder.hpp"

namespace {

namespace instance = kelpmoor_lib::instance;
namespace action = kelpmoor_lib::action;
using kelpmoor_test::TempFolder;

TEST(AcceptAction, TakesEveryIdAndNothingElse) {
    for (std::size_t i = 0; i < action::kActionIds.size(); ++i) {
        const auto accepted = instance::accept_action(action::kActionIds[i]);
        ASSERT_TRUE(accepted) << action::kActionIds[i];
        EXPECT_EQ(*accepted,
                  instance::Request(instance::RunAction{static_cast<action::Action>(i)}));
    }
    for (const char* id : {"", "Capture-Area", "capture_area", "capture-area ", " settings",
                           "settings\n", "--action", "16"}) {
        const auto refused = instance::accept_action(id);
        ASSERT_FALSE(refused) << id;
        EXPECT_EQ(refused.error(), "Unbekannte Aktion: " + std::string(id));
    }
}

// A token is opaque to us but must stay one word of printable ASCII of a sane length: it is
// handed on to the toolkit and the compositor.
TEST(AcceptAction, TakesOnlyAPlainActivationToken) {
    const std::string longest(512, 'k');
    for (const std::string& token :
         {std::string("a"), std::string("gnome-shell/Tovrin/42-0-host_TIME9"),
          std::string("~!{}[]\\"), longest}) {
        EXPECT_TRUE(instance::plain_token(token)) << token;
        const auto accepted = instance::accept_action("capture-area", token);
        ASSERT_TRUE(accepted) << token;
        EXPECT_EQ(*accepted,
                  instance::Request(instance::RunAction{action::Action::CaptureArea, token}));
    }
    for (const std::string& token :
         {std::string("a b"), std::string("tok\n"), std::string("tok\t"), std::string("t\0k", 3),
          std::string("t\x7f"), std::string("t\xc3\xa4"), longest + "k"}) {
        EXPECT_FALSE(instance::plain_token(token)) << token;
        const auto refused = instance::accept_action("capture-area", token);
        ASSERT_FALSE(refused) << token;
        EXPECT_EQ(refused.error(), "Ungültiges Aktivierungstoken");
    }
    EXPECT_FALSE(instance::plain_token(""));
    // No token at all is no refusal; an unknown id is refused before its token is looked at.
    EXPECT_EQ(*instance::accept_action("settings", ""),
              instance::Request(instance::RunAction{action::Action::Settings}));
    EXPECT_EQ(instance::accept_action("bogus", "a b").error(), "Unbekannte Aktion: bogus");
}

TEST(LaunchToken, TheWaylandTokenBeforeTheStartupIdEachOnlyWhenPlain) {
    struct Case {
        const char* xdg;
        const char* startup;
        const char* token;
    };
    const Case cases[] = {
        {"wl", "x11_TIME1", "wl"},
        {nullptr, "x11_TIME1", "x11_TIME1"},
        {"", "x11_TIME1", "x11_TIME1"},
        {"w l", "x11_TIME1", "x11_TIME1"},
        {"wl", nullptr, "wl"},
        {nullptr, nullptr, ""},
        {"w l", "x 1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(instance::launch_token(c.xdg, c.startup), c.token)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.startup ? c.startup : "(unset)");
}

TEST(AcceptPath, TakesReadableRegularFilesOnly) {
    TempFolder folder;
    const auto image = folder / "bild.png";
    kelpmoor_test::write_text(image, "png");
    const auto fifo = folder / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(image, folder / "link.png");
    std::filesystem::create_symlink(fifo, folder / "fifo-link.png");
    std::filesystem::create_symlink(folder / "gone.png", folder / "dangling.png");

    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {image.string(), true},
        {(folder / "link.png").string(), true},          // a link counts by its target
        {(folder / "sub/../bild.png").string(), false},  // no folder "sub"
        {"bild.png", false},                             // relative: whose working folder?
        {"", false},
        {folder.path().string(), false},  // a folder
        {fifo.string(), false},           // opening it would block
        {(folder / "fifo-link.png").string(), false},
        {(folder / "dangling.png").string(), false},
        {(folder / "gone.png").string(), false},
        {"/dev/null", false},  // a device
        {image.string() + std::string(1, '\0') + "x", false},
    };
    for (const auto& c : cases) {
        const auto got = instance::accept_path(c.path);
        EXPECT_EQ(got.has_value(), c.accepted) << c.path;
        if (got)
            EXPECT_EQ(*got, instance::Request(instance::OpenImage{c.path}));
        else
            EXPECT_EQ(got.error(), c.path + ": Datei ist kein lesbares Bild");
    }
}

TEST(AcceptPath, RefusesAFileItCannotRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFolder folder;
    const auto locked = folder / "gesperrt.png";
    kelpmoor_test::write_text(locked, "png");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_FALSE(instance::accept_path(locked.string()));
}

}  // namespace
