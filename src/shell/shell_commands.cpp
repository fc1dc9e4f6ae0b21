// The shell's own commands ("plugin:<group>|<name>"), granted per window label by the
// capability, and the events sent to the pages.
#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "shell/core.hpp"
#include "shell/layer_shell.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

// {"width": w, "height": h}, logical pixels, finite and at least 1.
std::optional<std::pair<int, int>> read_size(const Request& request) {
    // Parsing runs with exceptions off: malformed text yields a discarded value, which the object
    // test below turns into nullopt.
    const auto value = nlohmann::json::parse(request.body_text(), nullptr, false);
    if (!value.is_object()) return std::nullopt;
    const auto w = value.find("width");
    const auto h = value.find("height");
    if (w == value.end() || h == value.end() || !w->is_number() || !h->is_number())
        return std::nullopt;
    const double width = w->get<double>();
    const double height = h->get<double>();
    // The bounds are tested before rounding, so 0.6 is refused although it would round to 1. The
    // upper bound keeps the rounded values well inside an int.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > 1e6 ||
        height > 1e6)
        return std::nullopt;
    // lround takes halves away from zero: 800.5 by 600.4 becomes 801 by 600.
    return std::pair{static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
}

void start_dragging(WindowEntry& caller) {
    if (is_layer_window(GTK_WINDOW(caller.window))) {
        drag_layer_window(GTK_WINDOW(caller.window), GTK_WIDGET(caller.view));
        return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(caller.window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0;
    int y = 0;
    // The command carries no button event, so the drag starts from the pointer's present root
    // coordinates, with button 1 and GDK_CURRENT_TIME in place of the event's own values.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(caller.window), 1, x, y, GDK_CURRENT_TIME);
}

void toggle_maximize(WindowEntry& caller) {
    GtkWindow* window = GTK_WINDOW(caller.window);
    // A window of fixed size stays as it is, and the page still gets its null answer.
    if (!gtk_window_get_resizable(window)) return;
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

}  // namespace

void handle_shell_command(Core& core, WindowEntry& caller, const Request& request,
                          Responder responder) {
    const std::string& name = request.command;
    // A surface window's page talks to its surface first: what it answers never leaves the
    // main loop.
    if (caller.surface) {
        // Two layers of answer: an empty optional means the surface does not take this command,
        // which then goes on to the capability check and the chain below; a filled one holds
        // either the result to repaint with or the error for the page. Either way the call ends
        // here.
        if (auto answer = caller.surface->command(name, request.body_text())) {
            if (!*answer) {
                responder.reject(std::move(answer->error()));
                return;
            }
            // The surface made with the backdrop gets what this one was told.
            if (caller.backdrop_options)
                caller.early_commands.insert_or_assign(name, std::string(request.body_text()));
            repaint_surface(caller, **answer);
            responder.resolve_json("null");
            return;
        }
    }
    if (!config::command_allowed(core.config.capability, name, caller.label)) {
        responder.reject(fmt::format("Command {} not allowed by ACL", name));
        return;
    }
    if (name == "plugin:event|listen") {
        // The page keeps its subscriptions itself; events reach every page anyway.
        static unsigned next_id = 0;
        // One counter serves all windows, so ids start at 1 and do not repeat between pages until
        // the counter wraps. Nothing is stored under them, which is why unlisten has nothing to
        // remove.
        responder.resolve_json(std::to_string(++next_id));
    } else if (name == "plugin:event|unlisten") {
        responder.resolve_json("null");
    } else if (name == "plugin:app|version") {
        responder.resolve_json(json_string(core.config.version));
    } else if (name == "plugin:window|set_size") {
        const auto size = read_size(request);
        if (!size) {
            responder.reject("plugin:window|set_size needs a width and a height");
            return;
        }
        auto result = Window(&core, caller.label).set_size(size->first, size->second);
        result ? responder.resolve_json("null") : responder.reject(result.error());
    } else if (name == "plugin:window|start_dragging") {
        start_dragging(caller);
        responder.resolve_json("null");
    } else if (name == "plugin:dialog|save") {
        // The responder moves into the dialog call, which takes over answering; it must not be
        // used here afterwards.
        show_save_dialog(caller, request, std::move(responder));
    } else if (name == "plugin:window|internal_toggle_maximize") {
        toggle_maximize(caller);
        responder.resolve_json("null");
    } else {
        // Reached by a name the capability allows but no branch above handles.
        responder.reject(fmt::format("Command {} is not available", name));
    }
}

namespace {

// Fixed script text; the name and the payload travel as arguments, never spliced in.
void call_event_script(WebKitWebView* view, const std::string& event, const std::string& payload) {
    // The && makes the script do nothing in a page that has not defined __ipc_event; the event is
    // not kept for it.
    static constexpr const char* kBody = "window.__ipc_event && window.__ipc_event(n, p)";
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "n", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "p", g_variant_new_string(payload.c_str()));
    // Length -1 marks the script as null-terminated, and the call takes over the floating
    // arguments. With no callback, a script failure is not reported back here.
    webkit_web_view_call_async_javascript_function(view, kBody, -1, g_variant_builder_end(&args),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

// GVariant strings must be UTF-8; a payload that is not cannot be JSON for the page.
bool utf8_event(const std::string& event, const std::string& payload) {
    // Given an explicit length, g_utf8_validate also refuses embedded null bytes, so the c_str()
    // calls above cannot cut a string short.
    if (g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) &&
        g_utf8_validate(payload.data(), static_cast<gssize>(payload.size()), nullptr))
        return true;
    KM_LOG_ERROR(kTarget, "event {} dropped: not UTF-8", event);
    return false;
}

}  // namespace

void emit_on_main(Core& core, const std::string& event, const std::string& payload) {
    if (!utf8_event(event, payload)) return;
    // Checked once before the loop: an event goes to all the views or to none.
    for (const auto& [view, entry] : core.views) call_event_script(view, event, payload);
}

void emit_to_view(WebKitWebView* view, const std::string& event, const std::string& payload) {
    if (view && utf8_event(event, payload)) call_event_script(view, event, payload);
}

}  // namespace kelpmoor_lib::shell::detail
