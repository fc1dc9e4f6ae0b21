// The save-file dialog: GtkFileChooserNative in SAVE mode, transient for the calling window
// (a kept-above editor would hide a dialog without a parent), shown on the main loop and
// answered from its "response" signal, so no nested loop runs.
#include "shell/save_dialog.hpp"

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/core.hpp"
#include "shell/file_dialog.hpp"

namespace kelpmoor_lib::shell {

// Strict about shape, lenient about fields: a body or "options" of the wrong type is an error,
// missing or null options give the defaults, and a wrongly typed field inside is skipped as if
// absent.
std::expected<SaveOptions, std::string> read_save_options(std::string_view body) {
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // takes the error return below.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::unexpected(std::string("plugin:dialog|save needs options"));
    SaveOptions options;
    const auto found = json.find("options");
    if (found == json.end() || found->is_null()) return options;
    if (!found->is_object()) return std::unexpected(std::string("options must be an object"));
    if (const auto path = found->find("defaultPath"); path != found->end() && path->is_string()) {
        const auto text = path->get<std::string>();
        const auto slash = text.rfind('/');
        if (slash == std::string::npos) {
            options.name = text;
        } else {
            // "/home/a/x.png" gives folder "/home/a" and name "x.png". For "/x.png" the slash is
            // at 0, so one character is kept and the folder is "/" instead of empty, which would
            // count as not given.
            options.folder = text.substr(0, slash == 0 ? 1 : slash);
            options.name = text.substr(slash + 1);
        }
    }
    if (const auto filters = found->find("filters");
        filters != found->end() && filters->is_array()) {
        for (const auto& entry : *filters) {
            if (!entry.is_object()) continue;
            SaveFilter filter;
            if (const auto name = entry.find("name"); name != entry.end() && name->is_string())
                filter.name = name->get<std::string>();
            if (const auto ext = entry.find("extensions"); ext != entry.end() && ext->is_array())
                for (const auto& e : *ext)
                    if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
            // An object without a usable name or extensions is still added, with those parts left
            // empty.
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

std::expected<std::string, std::string> chosen_path_json(std::string_view path) {
    // File names on Linux may hold arbitrary bytes, but dump() throws on invalid UTF-8, so such a
    // path becomes an error text first.
    if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        return std::unexpected(std::string("path contains invalid UTF-8 characters"));
    return nlohmann::json(std::string(path)).dump();
}

namespace detail {
namespace {

constexpr const char* kSaveTitle = "Bild sichern unter";

using GCharPtr = glib::Chars;

// Carries the responder through the signal's untyped user pointer: allocated in show_save_dialog,
// freed by on_save_response.
struct PendingSave {
    Responder responder;
};

// Must run once per dialog, since it takes ownership of both the pending state and the dialog at
// the top; every return below then frees them.
void on_save_response(GtkNativeDialog* dialog, gint response, gpointer user) {
    std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(user));
    // The reference taken at creation; the signal's emission holds its own until we return.
    glib::Object<GtkNativeDialog> created(dialog);
    guard("save dialog", [&] {
        glib::Object<GFile> file(response == GTK_RESPONSE_ACCEPT
                                     ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))
                                     : nullptr);
        // A place that is no local file counts as cancelled: nothing could be written there.
        GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
        // Cancelling is an answer, not a failure: the page's call resolves with JSON null.
        if (!path) {
            pending->responder.resolve_json("null");
            return;
        }
        auto answer = chosen_path_json(path.get());
        answer ? pending->responder.resolve_json(*answer)
               : pending->responder.reject(answer.error());
    });
}

}  // namespace

// Returns as soon as the dialog is shown; the reply comes later from on_save_response. Options are
// checked before the dialog exists, so a rejection leaves nothing to free.
void show_save_dialog(WindowEntry& caller, const Request& request, Responder responder) {
    auto options = read_save_options(request.body_text());
    if (!options) {
        responder.reject(options.error());
        return;
    }
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        kSaveTitle, GTK_WINDOW(caller.window), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!options->folder.empty())
        gtk_file_chooser_set_current_folder(chooser, options->folder.c_str());
    // Only a suggestion the user can edit; the file need not exist.
    if (!options->name.empty()) gtk_file_chooser_set_current_name(chooser, options->name.c_str());
    for (const auto& entry : options->filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, entry.name.c_str());
        for (const auto& extension : entry.extensions)
            gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    // Connected before the dialog is shown, so no response is missed. The responder moves into the
    // pending state here and must not be used afterwards.
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response),
                     new PendingSave{std::move(responder)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace detail
}  // namespace kelpmoor_lib::shell
