// Which implementation of each service the running program uses.
#include "lib/services.hpp"

#include <unistd.h>

#include <exception>
#include <thread>

#include "actions/runner.hpp"
#include "files/reveal.hpp"
#include "hotkeys/autostart.hpp"
#include "lib/app_services.hpp"
#include "lib/hotkey_service.hpp"
#include "lib/recording_service.hpp"
#include "logging/log.hpp"
#include "notify/libnotify_notifier.hpp"
#include "ocr/languages.hpp"
#include "ocr/tesseract_pool.hpp"
#include "platform/linux/key_grabber_x11.hpp"
#include "platform/linux/tray_hosts.hpp"
#include "platform/linux/x11_frame_source.hpp"
#include "platform/linux/x11_platform.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/scale_factor.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

// The desktop's file manager over the session bus (FileManager1), else the folder opened
// with the default application.
class FileManagerReveal final : public platform::FileReveal {
  public:
    void reveal_in_file_manager(const std::filesystem::path& path) override {
        files::reveal_in_file_manager(path);
    }
};

// The detached thread keeps a reference to the platform object, so that object must never be
// destroyed; make_program_services allocates it and leaves it alive.
void warm_up(platform::x11::X11Platform& x11) {
    // Read on the main loop now, so the warm-up and the first capture need not wait for it.
    (void)shell::window_scale_factor();
    // The catch covers only the start of the thread. A warm-up that fails comes back as a value
    // and is logged on that thread. Either way it is a warning, and start-up goes on.
    try {
        std::thread([&x11] {
            if (auto warm = x11.warm_up(); !warm)
                KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", warm.error());
        }).detach();
    } catch (const std::exception& e) {
        KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", e.what());
    }
}

// A grabber that cannot be opened does not stop the program here: the error travels inside the
// returned value, and the hotkey service is built with it.
HotkeyService::Grabber open_key_grabber() {
    auto grabber = platform::x11::X11KeyGrabber::open();
    if (!grabber) return std::unexpected(std::move(grabber.error()));
    return std::move(*grabber);
}

}  // namespace

// Works in two stages. The record first takes the services that stand alone, while its owning
// pointers are still null; then those are filled in, each from earlier ones. The record is on the
// heap before the second stage, so references into it stay valid after this function returns.
ProgramServices& make_program_services(const shell::App& app, const ServiceOptions& options) {
    // Each implementation is made here once and never destroyed (the process ends by _exit
    // while workers may still use them).
    auto& x11 = *new platform::x11::X11Platform([] { return shell::window_scale_factor(); });
    auto& frames = *new platform::x11::X11FrameSource();
    auto& autostart = *new hotkeys::Autostart(hotkeys::AutostartFolders::from_environment(),
                                              hotkeys::program_command_at_start());
    auto& reveal = *new FileManagerReveal();
    clipboard::Clipboard* clipboard = new shell::SystemClipboard();
    // The wrapper may keep using the system clipboard it is given, as that object is not freed.
    // From here on the program knows only the wrapper's answer.
    if (options.wrap_clipboard) clipboard = &options.wrap_clipboard(*clipboard);
    auto& notifier = *new notify::LibnotifyNotifier();
    auto& text_engine = *new ocr::TesseractPool(ocr::languages_from_locale);

    auto* s = new ProgramServices{
        .app = app,
        .desktop = {x11.displays(), x11.pointer(), x11.window_stack(), x11.stills(),
                    static_cast<uint32_t>(getpid())},
        .input = x11.input(),
        .frames = frames,
        .find_tray_hosts = platform::x11::find_tray_hosts,
        .warm_up_desktop = [&x11] { warm_up(x11); },
        .autostart = autostart,
        .reveal = reveal,
        .clipboard = *clipboard,
        .notifier = notifier,
        .text_engine = text_engine,
        .update_overrides = options.update,
    };
    s->workers = std::make_unique<actions::Workers>();
    // The adapter receives the record while program, hotkeys and recording are still null, so its
    // constructor must not reach for them.
    s->app_services = std::make_shared<AppServices>(*s);
    // Workers and the adapter are dereferenced here and must be made first.
    s->program = std::make_unique<actions::Program>(actions::Program{
        .app = app,
        .desktop = s->desktop,
        .input = s->input,
        .clipboard = s->clipboard,
        .notifier = s->notifier,
        .text_engine = s->text_engine,
        .workers = *s->workers,
        .delivery = *s->app_services,
    });
    // The callback refers to the program object itself, not to the pointer in the record.
    // Replacing the program later would leave the callback with a dangling reference.
    s->hotkeys = std::make_unique<HotkeyService>(open_key_grabber(),
                                                 [&program = *s->program](action::Action action) {
                                                     actions::dispatch_action(program, action);
                                                 });
    s->recording = std::make_unique<RecordingService>(*s->program, s->frames, s->reveal,
                                                      options.recording_sink);
    // Program and recording service need each other. The service is built over the program, so the
    // program's pointer to the control can be filled in only afterwards, and this has to happen
    // before the main loop delivers the first action.
    s->program->recording = &s->recording->control();
    return *s;
}

}  // namespace kelpmoor_lib
