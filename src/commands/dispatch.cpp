#include "commands/dispatch.hpp"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "commands/args.hpp"
#include "commands/overlay_commands.hpp"
#include "commands/records.hpp"
#include "commands/settings_commands.hpp"
#include "commands/shot_commands.hpp"
#include "commands/update_commands.hpp"
#include "commands/window_commands.hpp"
#include "settings/settings_json.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::commands {

namespace {

using actions::Program;

// One call while its arguments are read; the payload is parsed on first use.
struct Call {
    const Program& program;
    shell::Request request;
    shell::Responder responder;
    std::string_view name;
    std::optional<Payload> parsed;

    const Payload& payload() {
        if (!parsed) parsed = Payload::of(request);
        return *parsed;
    }
};

#define KM_TRY(var, expr) \
    auto var = (expr);    \
    if (!var) return rejected(std::move(var.error()))
#define KM_TRY_PREPARED(var, expr) \
    auto var = (expr);             \
    if (!var) return std::unexpected(std::move(var.error()))

// ---- the 30, each reading its arguments in table order ----

Outcome do_shot_png(Call& c) {
    KM_TRY(id, json_arg<wire::U32Codec>(c.payload(), c.name, "id"));
    return shot_png(c.program.shots, *id, c.program.runner.bands());
}
Prepared do_shot_reduced(Call& c) {
    KM_TRY_PREPARED(id, json_arg<wire::U32Codec>(c.payload(), c.name, "id"));
    KM_TRY_PREPARED(factor, json_arg<wire::U32Codec>(c.payload(), c.name, "factor"));
    return shot_reduced(c.program.shots, *id, *factor, c.program.runner.bands());
}
Outcome do_shot_info(Call& c) {
    KM_TRY(id, json_arg<wire::U32Codec>(c.payload(), c.name, "id"));
    return shot_info(c.program.shots, *id);
}
Outcome do_current_shot(Call& c) { return current_shot(c.program.shots); }
Outcome do_pin_shot(Call& c) { return pin_shot(c.request.label, c.program.shots); }
Prepared do_pin_image(Call& c) { return pin_image(c.program, c.request); }
Outcome do_pin_ready(Call& c) { return pin_ready(c.program, c.request.label); }
Outcome do_export_shot(Call& c) {
    KM_TRY(id, json_arg<wire::U32Codec>(c.payload(), c.name, "id"));
    KM_TRY(target, json_arg<ExportTargetCodec>(c.payload(), c.name, "target"));
    return export_shot(c.program, *id, *target);
}
Prepared do_export_image(Call& c) { return export_image(c.program, c.request); }
Prepared do_export_patches(Call& c) { return export_patches(c.program, c.request); }
// Reading, decoding and encoding the file is long work: it runs on the worker pool.
Prepared do_open_images(Call& c) {
    KM_TRY_PREPARED(paths, json_arg<PathsCodec>(c.payload(), c.name, "paths"));
    return [&program = c.program, paths = std::move(*paths)]() -> Outcome {
        return open_images(program, paths);
    };
}
Outcome do_copy_text(Call& c) {
    KM_TRY(text, json_arg<wire::TextCodec>(c.payload(), c.name, "text"));
    return copy_text(c.program, std::move(*text));
}
Outcome do_recognize_text(Call& c) { return recognize_text(c.program, c.request); }
Outcome do_run_action(Call& c) {
    KM_TRY(id, json_arg<wire::TextCodec>(c.payload(), c.name, "id"));
    return run_action(c.program, *id);
}
Outcome do_edit_current(Call& c) { return edit_current(c.program); }
Outcome do_close_window(Call& c) { return close_window(c.program, c.request.label); }
Outcome do_recording_elapsed(Call& c) { return recording_elapsed(c.program); }
Outcome do_overlay_info(Call& c) { return overlay_info(c.program, c.request.label); }
Outcome do_overlay_ready(Call& c) { return overlay_ready(c.program, c.request.label); }
Outcome do_overlay_finish(Call& c) {
    KM_TRY(selection, json_arg<SelectionCodec>(c.payload(), c.name, "selection"));
    return overlay_finish(c.program, c.request.label, *selection);
}

// restart_app never answers: its responder is parked so that it is not rejected as dropped
// while the program restarts.
void park(shell::Responder responder) {
    static std::mutex mutex;
    static auto* parked = new std::vector<shell::Responder>();
    std::lock_guard lock(mutex);
    parked->push_back(std::move(responder));
}
Outcome do_restart_app(Call& c) {
    c.program.host.exit(platform::kRestartCode);
    return null_reply();  // never sent: run() parks the call instead
}

Outcome do_get_settings(Call& c) { return get_settings(c.program); }
Outcome do_set_settings(Call& c) {
    // A bytes payload has its own text; the rest is the settings reader's.
    KM_TRY(value, value_at(c.payload(), c.name, "settings"));
    KM_TRY(sent, settings::read_settings_arg(c.payload().value));
    return set_settings(c.program, std::move(*sent));
}
Outcome do_resume_hotkeys(Call& c) { return resume_hotkeys(c.program); }
Outcome do_program_status(Call& c) { return program_status(c.program); }
Outcome do_suspend_hotkeys(Call& c) { return suspend_hotkeys(c.program); }
Outcome do_screen_access(Call&) { return json_reply("\"granted\""); }
Outcome do_open_screen_access_settings(Call&) { return null_reply(); }
Outcome do_available_update(Call& c) { return available_update(c.program); }
Outcome do_check_for_update(Call& c) { return check_for_update(c.program); }
// A successful install never answers: the program restarts (run() parks the call).
std::optional<Outcome> do_install_update(Call& c) { return install_update(c.program); }
Outcome do_install_update_body(Call&) { return null_reply(); }  // the table's marker

void answer(const shell::Responder& responder, Outcome outcome);

// Answered when the picker closes, from the main loop; no worker waits for the user.
void do_choose_save_folder(Call& c) {
    choose_save_folder(c.program, [responder = std::move(c.responder)](Outcome outcome) {
        answer(responder, std::move(outcome));
    });
}

#undef KM_TRY
#undef KM_TRY_PREPARED

// How a command runs: read, run and answered inside dispatch; read inside dispatch and
// finished by a worker (the image uploads, whose decoding would stall every window); wholly a
// task; started inside dispatch and answered later by what it started (Deferred); or on a
// thread of its own (the updater's, which wait on the network for minutes).
enum class Run : uint8_t { Inline, Offloaded, Task, Deferred, Thread };

struct Entry {
    std::string_view name;
    Outcome (*body)(Call&);
    Run run = Run::Inline;
    Prepared (*prepare)(Call&) = nullptr;  // the Offloaded ones
    void (*start)(Call&) = nullptr;        // the Deferred ones
};

constexpr std::array<Entry, 32> kTable{{
    {"shot_png", do_shot_png, Run::Inline},
    // Shrinking and encoding a 4K shot takes a worker some 20 ms.
    {"shot_reduced", nullptr, Run::Offloaded, do_shot_reduced},
    {"shot_info", do_shot_info, Run::Inline},
    {"current_shot", do_current_shot, Run::Inline},
    {"pin_shot", do_pin_shot, Run::Inline},
    {"pin_image", nullptr, Run::Offloaded, do_pin_image},
    {"pin_ready", do_pin_ready, Run::Inline},
    {"export_shot", do_export_shot, Run::Inline},
    {"export_image", nullptr, Run::Offloaded, do_export_image},
    {"export_patches", nullptr, Run::Offloaded, do_export_patches},
    {"open_images", nullptr, Run::Offloaded, do_open_images},
    {"copy_text", do_copy_text, Run::Inline},
    {"recognize_text", do_recognize_text, Run::Task},
    {"run_action", do_run_action, Run::Inline},
    {"edit_current", do_edit_current, Run::Inline},
    {"close_window", do_close_window, Run::Inline},
    {"recording_elapsed", do_recording_elapsed, Run::Inline},
    {"overlay_info", do_overlay_info, Run::Inline},
    {"overlay_ready", do_overlay_ready, Run::Inline},
    {"overlay_finish", do_overlay_finish, Run::Inline},
    {"restart_app", do_restart_app, Run::Inline},
    {"get_settings", do_get_settings, Run::Inline},
    {"set_settings", do_set_settings, Run::Inline},
    {"resume_hotkeys", do_resume_hotkeys, Run::Inline},
    {"suspend_hotkeys", do_suspend_hotkeys, Run::Inline},
    {"program_status", do_program_status, Run::Inline},
    {"choose_save_folder", nullptr, Run::Deferred, nullptr, do_choose_save_folder},
    {"screen_access", do_screen_access, Run::Task},
    {"open_screen_access_settings", do_open_screen_access_settings, Run::Inline},
    {"available_update", do_available_update, Run::Inline},
    {"check_for_update", do_check_for_update, Run::Thread},
    {"install_update", do_install_update_body, Run::Thread},
}};

void answer(const shell::Responder& responder, Outcome outcome) {
    if (outcome)
        responder.finish(std::move(*outcome));
    else
        responder.reject(outcome.error());
}

void run(const Entry& entry, Call& call) {
    if (entry.body == do_install_update_body) {
        if (auto outcome = do_install_update(call))
            answer(call.responder, std::move(*outcome));
        else
            park(std::move(call.responder));
        return;
    }
    Outcome outcome = entry.body(call);
    if (entry.body == do_restart_app) {
        park(std::move(call.responder));
        return;
    }
    answer(call.responder, std::move(outcome));
}

}  // namespace

bool dispatch(const Program& program, shell::Request request, shell::Responder responder) {
    const Entry* entry = nullptr;
    for (const auto& e : kTable) {
        if (e.name == request.command) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        // The shell's own answer for names it does not know.
        responder.reject(fmt::format("Command {} not found", request.command));
        return false;
    }
    auto call = std::make_unique<Call>(
        Call{program, std::move(request), std::move(responder), entry->name, {}});
    auto& runner = program.runner;
    switch (entry->run) {
        case Run::Inline:
            run(*entry, *call);
            break;
        case Run::Offloaded: {
            auto prepared = entry->prepare(*call);
            if (!prepared) {
                call->responder.reject(prepared.error());
                break;
            }
            // The rest refers to the call's request: the task keeps the call. It writes a file
            // or the clipboard (an export, an opened image's shot), so quit waits for it.
            runner.run_pooled(
                [call = std::move(call), rest = std::move(*prepared)]() mutable {
                    answer(call->responder, rest());
                },
                threads::AtQuit::Waits);
            break;
        }
        case Run::Task:
            runner.run_pooled([entry, call = std::move(call)]() mutable { run(*entry, *call); });
            break;
        case Run::Deferred:
            entry->start(*call);
            break;
        case Run::Thread: {
            // The task owns the call; when no thread starts, the call is still here to reject.
            auto shared = std::make_shared<std::unique_ptr<Call>>(std::move(call));
            if (auto started =
                    runner.start_thread("command", [entry, shared] { run(*entry, **shared); });
                !started)
                (*shared)->responder.reject(
                    fmt::format("failed to spawn thread: {}", started.error()));
            break;
        }
    }
    return true;
}

}  // namespace kelpmoor_lib::commands
