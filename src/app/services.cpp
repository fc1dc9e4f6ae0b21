// Which implementation of each service the running program uses.
#include "app/services.hpp"

#include <unistd.h>

#include "actions/runner.hpp"
#include "actions/session.hpp"
#include "app/update_checker.hpp"
#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_module.hpp"
#include "modules/text_module.hpp"
#include "notify/libnotify_notifier.hpp"
#include "ocr/languages.hpp"
#include "platform/linux/key_grabber_x11.hpp"
#include "platform/linux/tray_hosts.hpp"
#include "platform/linux/x11_frame_source.hpp"
#include "platform/linux/x11_platform.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_reveal.hpp"
#include "shell/app_host.hpp"
#include "shell/clipboard_gtk.hpp"
#include "shell/main_thread.hpp"
#include "shell/scale_factor.hpp"
#include "threads/threads.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {
namespace {

constexpr const char* kTarget = "kelpmoor_lib";

void warm_up(platform::x11::X11Platform& x11) {
    // Read on the main loop now, so the warm-up and the first capture need not wait for it.
    (void)shell::window_scale_factor();
    if (auto started = threads::start(
            "warm-up",
            [&x11] {
                if (auto warm = x11.warm_up(); !warm)
                    KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", warm.error());
            },
            threads::AtQuit::CutOff);
        !started)
        KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", started.error());
}

hotkeys::Hotkeys::Grabber open_key_grabber() {
    auto grabber = platform::x11::X11KeyGrabber::open();
    if (!grabber) return std::unexpected(std::move(grabber.error()));
    return std::move(*grabber);
}

}  // namespace

RunningProgram& make_program(const shell::App& app, settings::Store& store,
                             const ServiceOptions& options) {
    // Each implementation is made here once and never destroyed (the process ends by _exit
    // while workers may still use them).
    auto& x11 = *new platform::x11::X11Platform([] { return shell::window_scale_factor(); });
    auto& frames = *new platform::x11::X11FrameSource();
    auto& host = *new shell::AppHost(app);
    auto& autostart =
        *new platform::xdg::Autostart(platform::xdg::AutostartFolders::from_environment(),
                                      platform::xdg::program_command_at_start());
    auto& reveal = *new platform::xdg::FileManagerReveal();
    clipboard::Clipboard* clipboard = new shell::SystemClipboard();
    if (options.wrap_clipboard) clipboard = &options.wrap_clipboard(*clipboard);
    auto& notifier = *new notify::LibnotifyNotifier();
    const auto text_module = modules::program_module(modules::kTextModule);
    auto& qr_reader = *modules::make_module_qr_reader(text_module).release();
    auto& text_engine =
        *modules::make_module_text_engine(text_module, ocr::languages_from_locale).release();
    auto& runner = *new threads::SystemRunner();
    const auto h264 = modules::program_module(modules::kRecordingModule);
    auto& recorder = *new recording::Recorder(x11.displays(), frames);

    // A pressed hotkey runs its action from the main loop; the record exists by then.
    auto& record = *new const actions::Program*(nullptr);
    auto& hotkeys = *new hotkeys::Hotkeys(open_key_grabber(), [&record](action::Action action) {
        shell::post_to_main([&record, action] { actions::dispatch_action(*record, action); });
    });

    auto& program = *new actions::Program{
        .desktop = {x11.displays(), x11.pointer(), x11.window_stack(), x11.stills(),
                    static_cast<uint32_t>(getpid())},
        .input = x11.input(),
        .frames = frames,
        .host = host,
        .autostart = autostart,
        .reveal = reveal,
        .find_tray_hosts = platform::x11::find_tray_hosts,
        .clipboard = *clipboard,
        .notifier = notifier,
        .qr_reader = qr_reader,
        .text_engine = text_engine,
        .runner = runner,
        .store = store,
        .shots = app.state<shots::Shots>(),
        .session = app.state<actions::Session>(),
        .updates = app.state<updater::Updates>(),
        .hotkeys = hotkeys,
        .recorder = recorder,
        .make_recording_sink =
            options.recording_sink ? options.recording_sink : modules::module_h264_sink_maker(h264),
        .warm_recording_sink = [h264] { modules::warm_h264_module(h264); },
        .update = facility_options(app, options.update),
    };
    record = &program;
    return *new RunningProgram{program, runner, [&x11] { warm_up(x11); }, options.update};
}

}  // namespace kelpmoor_lib
