#pragma once
// The running program as one record: the operating-system services behind their interfaces,
// the records the shell also keeps for the commands, and the program's own services. The
// composition root (src/app/) makes the one instance at start and passes it down; tests make
// one of fakes (tests/fakes/fake_program.hpp). Nothing here is looked up by type.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "capture/desktop.hpp"
#include "clipboard/clipboard.hpp"
#include "files/exclusive_file.hpp"
#include "hotkeys/hotkeys.hpp"
#include "notify/notifier.hpp"
#include "ocr/qr_reader.hpp"
#include "ocr/text_engine.hpp"
#include "platform/autostart.hpp"
#include "platform/file_reveal.hpp"
#include "platform/frame_source.hpp"
#include "platform/input.hpp"
#include "platform/tray_hosts.hpp"
#include "platform/window_dialog.hpp"
#include "platform/window_host.hpp"
#include "recording/encoder.hpp"
#include "recording/recorder.hpp"
#include "settings/store.hpp"
#include "shots/shots.hpp"
#include "threads/runner.hpp"
#include "updater/facility.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib::actions {

class Session;

// Makes a recording's video sink on the file reserved for it.
using RecordingSinkMaker = std::function<std::unique_ptr<recording::VideoSink>(files::UniqueFd)>;

struct Program {
    // Operating-system services.
    capture::Desktop desktop;  // displays, pointer, window stack and stills; "us" is this process
    platform::Input& input;    // synthetic input on the desktop's connection
    // The desktop's own capture dialog: the window pick and the active window where the desktop
    // keeps its windows to itself but lets the user pick one there; null where it has none.
    platform::WindowDialog* window_dialog = nullptr;
    platform::FrameSource& frames;  // recordings
    platform::WindowHost& host;     // windows, events, tray icon, pickers, the main loop's end
    platform::Autostart& autostart;
    platform::FileReveal& reveal;
    std::function<platform::TrayHosts()> find_tray_hosts;
    clipboard::Clipboard& clipboard;
    notify::Notifier& notifier;
    ocr::QrReader& qr_reader;      // shared by every recognition, asked first
    ocr::TextEngine& text_engine;  // shared by every recognition
    threads::Runner& runner;       // action workers, own and joined threads, the pool, bands

    // The records (the shell keeps them too, for the commands' argument keys).
    settings::Store& store;
    shots::Shots& shots;
    Session& session;
    updater::Updates& updates;

    // The program's own services.
    hotkeys::Hotkeys& hotkeys;
    recording::Recorder& recorder;
    RecordingSinkMaker make_recording_sink;  // empty: no sink (the start fails)
    // Readies what make_recording_sink needs when a recording is prepared; returns at once.
    std::function<void()> warm_recording_sink;
    updater::FacilityOptions update;  // the updater's configuration
    std::chrono::milliseconds recording_tick{500};
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;

    // Fire and forget; a failure is logged by the notifier.
    void notify(std::string title, std::string body) const {
        notifier.show_notification(std::move(title), std::move(body));
    }
};

}  // namespace kelpmoor_lib::actions
