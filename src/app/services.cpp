// Which implementation of each service the running program uses.
#include "app/services.hpp"

#include <unistd.h>

#include "actions/runner.hpp"
#include "actions/session.hpp"
#include "actions/tray_state.hpp"
#include "app/desktop_layer.hpp"
#include "app/paths.hpp"
#include "app/update_checker.hpp"
#include "config/build_config.hpp"
#include "image/pixel_pool.hpp"
#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_module.hpp"
#include "modules/text_module.hpp"
#include "notify/libnotify_notifier.hpp"
#include "ocr/languages.hpp"
#include "platform/xdg/xdg_autostart.hpp"
#include "platform/xdg/xdg_reveal.hpp"
#include "shell/app_host.hpp"
#include "shell/main_thread.hpp"
#include "shell/scale_factor.hpp"
#include "threads/threads.hpp"
#include "updater/updates.hpp"

namespace kelpmoor_lib {

// Builds the services in dependency order. The runner comes first because the desktop layer, the
// notifier, the text engine and the recorder are handed it; the program record comes last because
// it is made from the finished services. A second call would make a second set of them, so
// setup_app calls this once.
RunningProgram& make_program(const shell::App& app, settings::Store& store,
                             const ServiceOptions& options) {
    // Each implementation is made here once and never destroyed (the process ends by _exit
    // while workers may still use them).
    // A burst's captures leave more screen buffers idle than the next capture needs.
    auto& runner = *new threads::SystemRunner(threads::usable_cpus(),
                                              [] { image::release_idle_pixel_buffers(); });
    // The callback asks the store each time it is called, so a changed captureCursor setting
    // counts without rebuilding the layer. Any value other than Exclude answers true. It holds the
    // store by reference, so the store must live as long as the layer.
    auto& desktop = make_desktop_layer({runner, state_folder(app.config().identifier), [&store] {
                                            return store.get().captureCursor !=
                                                   settings::CursorCapture::Exclude;
                                        }});
    auto& host = *new shell::AppHost(app);
    auto& autostart =
        *new platform::xdg::Autostart(platform::xdg::AutostartFolders::from_environment(),
                                      platform::xdg::program_command_at_start());
    auto& reveal = *new platform::xdg::FileManagerReveal();
    auto& notifier = *new notify::LibnotifyNotifier(runner);
    // A pointer, because the hook's answer may take the place of the system clipboard and a
    // reference could not be rebound. Only the chosen one goes into the record below.
    clipboard::Clipboard* clipboard = &desktop.clipboard;
    if (options.wrap_clipboard) clipboard = &options.wrap_clipboard(*clipboard);
    const auto text_module = modules::program_module(modules::kTextModule);
    // release() gives up ownership, so nothing deletes the reader and the reference stays valid
    // until the process ends. The text engine below is kept the same way and gets the same module
    // value.
    auto& qr_reader = *modules::make_module_qr_reader(text_module).release();
    auto& text_engine =
        *modules::make_module_text_engine(runner, text_module, ocr::languages_from_locale)
             .release();
    const auto h264 = modules::program_module(modules::kRecordingModule);
    auto& recorder = *new recording::Recorder(runner, desktop.displays, desktop.frames);

    // A pressed hotkey runs its action from the main loop; the record exists by then.
    auto& record = *new const actions::Program*(nullptr);
    // The hotkeys need this callback before the record exists, and the record needs the hotkeys.
    // The heap slot breaks that circle: the callbacks hold a reference to the slot, not its
    // present null, and read it only when the posted task runs. The slot must outlive this
    // function, so it is no plain local.
    const auto run_action = [&record](action::Action action) {
        shell::post_to_main([&record, action] { actions::dispatch_action(*record, action); });
    };
    // The desktop answers the shortcuts later: the tray then shows what it took.
    const auto refresh_tray = [&record] {
        shell::post_to_main([&record] {
            if (auto menu = actions::refresh_tray(*record); !menu)
                KM_LOG_WARN("kelpmoor_lib::tray", "Menü nicht aktualisiert: {}", menu.error());
        });
    };
    // Only desktop shortcuts get refresh_tray, since their answer arrives later. Otherwise the key
    // grabber is opened, in this branch alone, and setup_app refreshes the tray itself from what
    // register_hotkeys refused.
    auto& hotkeys = desktop.shortcuts
                        ? *new hotkeys::Hotkeys(*desktop.shortcuts, run_action, refresh_tray)
                        : *new hotkeys::Hotkeys(desktop.open_key_grabber(), run_action);

    // Designated initializers must follow the declaration order of the fields, and they are
    // evaluated in that order. A recording sink from the options wins over the H.264 module's; the
    // warm-up lambda copies h264 because that local ends with this function.
    auto& program = *new actions::Program{
        .desktop = {desktop.displays, desktop.pointer, desktop.window_stack, desktop.stills,
                    static_cast<uint32_t>(getpid())},
        .input = desktop.input,
        .window_dialog = desktop.window_dialog,
        .frames = desktop.frames,
        .host = host,
        .autostart = autostart,
        .reveal = reveal,
        .find_tray_hosts = desktop.find_tray_hosts,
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
        .warm_recording_sink = [&runner, h264] { modules::warm_h264_module(runner, h264); },
        .update = facility_options(app, options.update),
    };
    // Fills the slot the hotkey callbacks read. This must happen before the main loop runs a task
    // they posted, which would otherwise dereference null.
    record = &program;
    // The update overrides are copied, since options may be a temporary that ends with the call.
    // The warm-up is only handed on here; setup_app calls it near its end.
    return *new RunningProgram{program, runner, desktop.warm_up, options.update};
}

}  // namespace kelpmoor_lib
