#pragma once
// The composition root: the one record of the services the running program uses. Which
// implementation serves each interface is chosen in services.cpp and nowhere else; every
// module gets its services from here, passed down. Tests give fakes instead (tests/fakes/).

#include <functional>
#include <memory>

#include "actions/program.hpp"
#include "actions/workers.hpp"
#include "capture/desktop.hpp"
#include "clipboard/clipboard.hpp"
#include "lib/app_services.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/recording_service.hpp"
#include "lib/update_checker.hpp"
#include "notify/notifier.hpp"
#include "ocr/text_engine.hpp"
#include "platform/autostart.hpp"
#include "platform/file_reveal.hpp"
#include "platform/frame_source.hpp"
#include "platform/input.hpp"
#include "platform/tray_hosts.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib {

struct ProgramServices {
    shell::App app;

    // The desktop: displays, pointer, window stack and stills, with this process as "us".
    capture::Desktop desktop;
    platform::Input& input;         // synthetic input on the desktop's connection
    platform::FrameSource& frames;  // recordings
    std::function<platform::TrayHosts()> find_tray_hosts;
    // Connects and prepares the grab buffers on a thread of its own, so the first capture
    // does not pay for it; a failure is logged. Returns at once. After GTK is up.
    std::function<void()> warm_up_desktop;
    platform::Autostart& autostart;
    platform::FileReveal& reveal;
    clipboard::Clipboard& clipboard;
    notify::Notifier& notifier;
    ocr::TextEngine& text_engine;
    UpdateOverrides update_overrides;  // none in the shipped program

    // The program over those, made in this order.
    std::unique_ptr<actions::Workers> workers = {};
    std::shared_ptr<AppServices> app_services = {};  // the one adapter: commands and delivery
    std::unique_ptr<actions::Program> program = {};  // what the actions reach
    std::unique_ptr<HotkeyService> hotkeys = {};
    std::unique_ptr<RecordingService> recording = {};
};

// What a test program changes before anything uses the services; the shipped one nothing.
struct ServiceOptions {
    // Answers the clipboard the program uses instead of the system's (e.g. one that times the
    // system's writes); the answer must live until the process ends.
    std::function<clipboard::Clipboard&(clipboard::Clipboard& system)> wrap_clipboard;
    UpdateOverrides update;
    RecordingSinkMaker recording_sink;  // the recordings' sink instead of H.264
};

// Makes the record once, after the shell is built and before its main loop runs; connects
// to nothing yet. It is never destroyed: workers may still run while the process ends.
// Main thread.
ProgramServices& make_program_services(const shell::App& app, const ServiceOptions& options = {});

}  // namespace kelpmoor_lib
