#pragma once
// The program record made of fakes: every operating-system service a fake from this folder,
// the records real, the settings file in a folder the test owns. Tests act on program and look
// at the fakes and the journal they share.

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "actions/program.hpp"
#include "actions/session.hpp"
#include "fakes/fake_autostart.hpp"
#include "fakes/fake_clipboard.hpp"
#include "fakes/fake_desktop.hpp"
#include "fakes/fake_frame_source.hpp"
#include "fakes/fake_input.hpp"
#include "fakes/fake_key_grabber.hpp"
#include "fakes/fake_reveal.hpp"
#include "fakes/fake_runner.hpp"
#include "fakes/fake_text_engine.hpp"
#include "fakes/fake_window_host.hpp"
#include "fakes/journal.hpp"
#include "fakes/recording_notifier.hpp"
#include "fakes/temp_folder.hpp"
#include "ocr/qr.hpp"

namespace kelpmoor_test {

namespace km = kelpmoor_lib;

inline constexpr uint32_t kFakeOwnPid = 4242;

struct FakeProgram {
    using Clock = std::chrono::steady_clock;

    explicit FakeProgram(km::platform::fake::FakeFrameOptions frame_options = {})
        : frames(recording_threads, std::move(frame_options)) {}

    TempFolder folder;  // the settings file and whatever a test saves
    Journal journal;
    km::platform::fake::FakeDisplays displays;
    km::platform::fake::FakePointer pointer;
    km::platform::fake::FakeWindowStack windows;
    km::platform::fake::FakeStills stills;
    km::platform::fake::FakeInput input;
    // The recordings' threads run for real, as the tests that record wait for their files.
    km::threads::SystemRunner recording_threads;
    km::platform::fake::FakeFrameSource frames;
    FakeWindowHost host{journal};
    FakeAutostart autostart;
    FakeReveal reveal;
    km::platform::TrayHosts tray_hosts{};
    FakeClipboard clipboard{journal};
    km::notify::RecordingNotifier notifier{journal};
    km::ocr::ZxingQrReader qr_reader;  // the real one: QR cases need no module
    FakeTextEngine text_engine;
    FakeRunner runner;

    km::settings::Store store{folder / "settings.json", std::nullopt};
    km::shots::Shots shots;
    km::actions::Session session;
    km::updater::Updates updates;

    // The hotkeys' grabber, owned by hotkeys; the actions its presses ran.
    km::platform::FakeKeyGrabber* grabber = new km::platform::FakeKeyGrabber();
    std::vector<km::action::Action> pressed;
    km::hotkeys::Hotkeys hotkeys{std::unique_ptr<km::platform::KeyGrabber>(grabber),
                                 [this](km::action::Action a) { pressed.push_back(a); }};
    km::recording::Recorder recorder{recording_threads, displays, frames};

    Clock::time_point clock{Clock::duration(1'000'000'000'000)};  // what program.now() answers

    km::actions::Program program = record(desktop(), input, clipboard, host, runner, hotkeys);

    km::capture::Desktop desktop() { return {displays, pointer, windows, stills, kFakeOwnPid}; }
    // The same record over other services: a real desktop and input, another clipboard, the
    // shell's window host (the X11 tests and benchmarks).
    km::actions::Program record(km::capture::Desktop on_desktop, km::platform::Input& with_input,
                                km::clipboard::Clipboard& with_clipboard,
                                km::platform::WindowHost& with_host,
                                km::threads::Runner& with_runner,
                                km::hotkeys::Hotkeys& with_hotkeys) {
        return km::actions::Program{
            .desktop = on_desktop,
            .input = with_input,
            .frames = frames,
            .host = with_host,
            .autostart = autostart,
            .reveal = reveal,
            .find_tray_hosts = [this] { return tray_hosts; },
            .clipboard = with_clipboard,
            .notifier = notifier,
            .qr_reader = qr_reader,
            .text_engine = text_engine,
            .runner = with_runner,
            .store = store,
            .shots = shots,
            .session = session,
            .updates = updates,
            .hotkeys = with_hotkeys,
            .recorder = recorder,
            .make_recording_sink = {},
            .warm_recording_sink = {},
            .update = {},
            .recording_tick = std::chrono::milliseconds(500),
            .now = [this] { return clock; },
        };
    }
    km::actions::Program over(km::capture::Desktop real_desktop, km::platform::Input& real_input,
                              km::clipboard::Clipboard& other_clipboard) {
        return record(real_desktop, real_input, other_clipboard, host, runner, hotkeys);
    }

    // The settings as a test wants them; saved like the page's.
    template <class F>
    void change_settings(F&& change) {
        auto s = store.get();
        change(s);
        (void)store.set(std::move(s));
    }
    std::vector<km::notify::Notification> notifications() const { return notifier.sent(); }
};

}  // namespace kelpmoor_test
