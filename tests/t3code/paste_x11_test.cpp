// The paste on a real X server with openbox: the "T3 Code" window is found in the window list,
// brought to the front by the window manager, and gets Ctrl+V from XTest.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>

#include "actions/paste.hpp"
#include "capture/pickable_windows.hpp"
#include "fakes/command_output.hpp"
#include "fakes/fake_program.hpp"
#include "fakes/temp_folder.hpp"
#include "fakes/test_bands.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "platform/test_windows.hpp"
#include "platform/x11/x11_platform.hpp"

namespace {

using namespace kelpmoor_lib;
using kelpmoor_test::command_output;
using kelpmoor_test::FakeClipboard;
using kelpmoor_test::InputEvent;
using kelpmoor_test::TestWindows;

// A child process of the test, ended by its PID.
class Child {
  public:
    // Starts the program with a plain fork and exec. The parent does not learn whether the exec
    // worked, so callers wait for a visible sign of the program, such as a file or a clipboard
    // offer.
    explicit Child(std::vector<std::string> argv) {
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> args;
            // These point into the strings of argv, which stay alive until the exec; execvp needs
            // the null pointer after the last one.
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Reached only if execvp failed. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process.
            _exit(127);
        }
    }
    ~Child() {
        // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
        // signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Blocks until the child has ended and reaps it, so no zombie is left behind.
        waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and reap the same PID a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

  private:
    pid_t pid_ = -1;
};

// A file that is missing or cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Checks the condition before the deadline, so it is tested at least once even with a timeout of
// zero, then again about every 10 ms.
bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return true;
}

// The X clipboard served by xclip, as another program would own it; a write returns once
// xclip offers the image.
class XclipClipboard final : public clipboard::Clipboard {
  public:
    explicit XclipClipboard(std::filesystem::path folder) : folder_(std::move(folder)) {}
    clipboard::Result set_png(std::vector<uint8_t> png, uint32_t, uint32_t) override {
        const auto file = folder_ / "clip.png";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before xclip opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        // With -quiet xclip stays in the foreground, so the PID held by Child is the one that owns
        // the selection. On a second write the new xclip is started before the old one is ended.
        owner_ = std::make_unique<Child>(std::vector<std::string>{
            "xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file.string()});
        if (!wait_for(
                [] {
                    return command_output("xclip -selection clipboard -t TARGETS -o 2>/dev/null")
                               .find("image/png") != std::string::npos;
                },
                std::chrono::seconds{5}))
            return std::unexpected(std::string("xclip offers no image"));
        return {};
    }
    // A paste only writes an image, so text is refused and reading finds nothing.
    clipboard::Result set_text(std::string) override { return std::unexpected(std::string("-")); }
    std::optional<std::vector<uint8_t>> read_image() override { return std::nullopt; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<Child> owner_;
};

// The program record of fakes over the real desktop and input of this X server.
struct X11Paste {
    capture::Desktop desktop() {
        return {platform.displays(), platform.pointer(), platform.window_stack(), platform.stills(),
                static_cast<uint32_t>(getpid())};
    }
    // The clipboard is chosen at each call, so a test may set custom_clipboard after construction.
    // Window list, focus and keys come from the real X server, while settings and notifications
    // stay fake.
    std::expected<void, std::string> paste(const image::SharedImage& image) {
        auto program = fakes.over(desktop(), platform.input(),
                                  custom_clipboard ? *custom_clipboard : fakes.clipboard);
        return actions::paste_into_t3(program, image);
    }
    void set_window_setting(std::string text) {
        fakes.change_settings([&](settings::Settings& s) { s.t3Window = std::move(text); });
    }
    std::vector<notify::Notification> notes() const { return fakes.notifications(); }

    platform::x11::X11Platform platform{kelpmoor_test::inline_bands()};
    kelpmoor_test::FakeProgram fakes;
    // Not owned; it must outlive every paste that uses it. Null means the fake clipboard.
    clipboard::Clipboard* custom_clipboard = nullptr;
};

// Gives the first keycode that produces the symbol, or 0 if the keymap has none. The library
// allocates the list, so it is freed here.
uint8_t keycode_of(xcb_connection_t* c, uint32_t keysym) {
    auto* symbols = xcb_key_symbols_alloc(c);
    auto* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

image::SharedImage tiny() { return image::RgbaImage::make(1, 1, {1, 2, 3, 255}); }

class PasteX11 : public testing::Test {
  protected:
    void SetUp() override {
        // The two windows do not overlap: the other one ends at x 240 and this one starts at x
        // 300.
        target = windows.create(300, 200, 320, 200, 0x3366aa, "T3 Code – projekt", "t3fake");
        other = windows.create(40, 40, 200, 150, 0xaa6633, "Notizen", "kmnotes");
        // The other window in front, as after the selection.
        ASSERT_TRUE(services.platform.input().activate(other));
        // The focus change arrives asynchronously. Without this wait it could come after the mark
        // below and be counted as an effect of the paste.
        ASSERT_TRUE(windows.wait_for_input(
            [&](const auto& events) {
                for (const auto& e : events)
                    if (e.kind == InputEvent::FocusIn && e.window == other) return true;
                return false;
            },
            std::chrono::seconds{3}));
        // Events before this index belong to the setup, and events_of skips them.
        ready_events = windows.input_events().size();
    }
    std::vector<InputEvent> events_of(xcb_window_t window) {
        std::vector<InputEvent> out;
        const auto all = windows.input_events();
        for (std::size_t i = ready_events; i < all.size(); ++i)
            if (all[i].window == window) out.push_back(all[i]);
        return out;
    }

    TestWindows windows;
    X11Paste services;
    xcb_window_t target = 0, other = 0;
    std::size_t ready_events = 0;
};

TEST_F(PasteX11, TargetBecomesActiveAndGetsControlV) {
    ASSERT_TRUE(services.paste(tiny()));
    // Events carry keycodes, which depend on the server's keymap, so they are looked up and not
    // written as constants.
    const auto control = keycode_of(windows.connection(), 0xffe3);
    const auto v = keycode_of(windows.connection(), 0x76);
    // Five events make a full paste: the focus, two presses and two releases.
    ASSERT_TRUE(windows.wait_for_input([&](const auto&) { return events_of(target).size() >= 5; },
                                       std::chrono::seconds{3}));
    const auto got = events_of(target);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0].kind, InputEvent::FocusIn);
    EXPECT_EQ(got[1].kind, InputEvent::KeyPress);
    EXPECT_EQ(got[1].keycode, control);
    EXPECT_EQ(got[2].kind, InputEvent::KeyPress);
    EXPECT_EQ(got[2].keycode, v);
    // The state holds the modifiers as they were before the event, so Control shows on the press
    // of V.
    EXPECT_TRUE(got[2].state & XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(got[3].kind, InputEvent::KeyRelease);
    EXPECT_EQ(got[3].keycode, v);
    EXPECT_EQ(got[4].kind, InputEvent::KeyRelease);
    EXPECT_EQ(got[4].keycode, control);
    EXPECT_TRUE(events_of(other).empty());
    EXPECT_TRUE(services.notes().empty());
    auto active = services.platform.window_stack().active_window();
    // The outer check is for a failed query, the inner one for no active window, hence the double
    // dereference below.
    ASSERT_TRUE(active && *active);
    EXPECT_EQ(**active, target);
}

TEST_F(PasteX11, FailingClipboardSendsNoKeysAndNoMatchIsTold) {
    services.fakes.clipboard.fail_with("besetzt");
    auto failed = services.paste(tiny());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Zwischenablage: besetzt");

    // Has its own fakes, so the clipboard failure set above does not apply to it.
    X11Paste unmatched;
    unmatched.set_window_setting("Kein solches Fenster");
    ASSERT_TRUE(unmatched.paste(tiny()));
    ASSERT_EQ(unmatched.notes().size(), 1u);
    EXPECT_EQ(unmatched.notes()[0].title, "T3-Code-Fenster nicht gefunden");
    // Nothing reached either window.
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    // Keys would arrive with a delay, so an immediate check could pass too early; the pause gives
    // them time to show up.
    EXPECT_TRUE(events_of(target).empty());
    EXPECT_TRUE(events_of(other).empty());
}

// A GTK program titled like the outside application: it reads what Ctrl+V pastes.
TEST(PasteX11Gtk, PasteTargetReadsTheCroppedImage) {
    // Declared first and so destroyed last: the folder outlasts the two child processes that use
    // files in it.
    kelpmoor_test::TempFolder folder;
    const auto ready = folder.path() / "ready", out = folder.path() / "pasted.png";
    TestWindows windows;
    const auto other = windows.create(40, 40, 200, 150, 0xaa6633, "Notizen", "kmnotes");
    Child target({KM_SYSTEM_PYTHON, KM_SOURCE_DIR "/tests/fakes/paste_target.py",
                  "T3 Code – projekt", ready.string(), out.string()});
    // The program creates this file when it is ready; a paste before that might not find its
    // window.
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(ready); }, std::chrono::seconds{10}));

    X11Paste services;
    XclipClipboard xclip(folder.path());
    services.custom_clipboard = &xclip;
    ASSERT_TRUE(services.platform.input().activate(other));  // something else in front
    // A gradient in which every pixel differs: x * 4 reaches 252 and y * 6 reaches 234, so neither
    // wraps around in a byte. A shifted, mirrored or swapped image would not compare equal.
    std::vector<uint8_t> px;
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            px.insert(px.end(),
                      {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), 99, 255});
    const auto crop = image::RgbaImage::make(64, 40, std::move(px));

    ASSERT_TRUE(services.paste(crop));
    // On a timeout the size of the key log is printed: 0 means that no key was logged, anything
    // else that the keys came but the image did not.
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(out); }, std::chrono::seconds{5}))
        << file_bytes(out.string() + ".keys").size();
    // Compares decoded pixels, since the program may encode its PNG differently.
    auto pasted = image::decode_image(file_bytes(out));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->image->width(), 64u);
    EXPECT_EQ(pasted->image->height(), 40u);
    EXPECT_TRUE(std::equal(pasted->image->pixels().begin(), pasted->image->pixels().end(),
                           crop->pixels().begin(), crop->pixels().end()));
    const auto keys = file_bytes(out.string() + ".keys");
    const std::string key_text(keys.begin(), keys.end());
    // A match at position 0 means that Control was the first key logged.
    EXPECT_EQ(key_text.rfind("Control_L ", 0), 0u) << key_text;
    // The newline ties the match to the start of a line, so the v is a key name of its own and not
    // the end of another.
    EXPECT_NE(key_text.find("\nv 4"), std::string::npos) << key_text;  // ControlMask
    EXPECT_TRUE(services.notes().empty());
}

}  // namespace
