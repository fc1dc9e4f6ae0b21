/*
 * Shows native GTK file choosers on the main loop and carries the answer back in one of two ways.
 * choose_image_file blocks its worker on a future that on_response fulfils, while choose_folder
 * returns at once and on_folder_response runs the callback. In both, a heap-allocated pending
 * object travels from the posted closure through the signal's user data to the response handler,
 * which frees it.
 */
#include "shell/file_dialog.hpp"

#include <gtk/gtk.h>

#include <array>
#include <exception>
#include <future>
#include <memory>

#include "glib_handles/handles.hpp"
#include "logging/log.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::shell";

constexpr std::array<std::string_view, 7> kImageExtensions = {"png",  "jpg",  "jpeg", "gif",
                                                              "heic", "tiff", "webp"};

using Choice = std::expected<std::optional<std::filesystem::path>, std::string>;

struct Pending {
    std::promise<Choice> choice;
};

using GText = glib::Chars;

Choice chosen(GtkFileChooser* chooser) {
    glib::Object<GFile> file(gtk_file_chooser_get_file(chooser));
    if (!file) return std::optional<std::filesystem::path>{};
    GText path(g_file_get_path(file.get()));
    GText uri(g_file_get_uri(file.get()));
    // A file without a local path, such as one on a remote mount, has a null path here; its URI
    // then goes into the error text.
    if (!path) return std::unexpected("not a local file: " + std::string(uri ? uri.get() : ""));
    return std::optional<std::filesystem::path>(std::filesystem::path(path.get()));
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer user) {
    // Takes back the ownership that show_dialog released into the signal, so the promise is freed
    // on every way out.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(user));
    // The reference taken at creation; the signal's emission holds its own until we return.
    glib::Object<GtkNativeDialog> created(dialog);
    // An exception must not unwind through GTK's C frames, so it ends here as a log record.
    try {
        pending->choice.set_value(response == GTK_RESPONSE_ACCEPT
                                      ? chosen(GTK_FILE_CHOOSER(dialog))
                                      : Choice(std::optional<std::filesystem::path>{}));
    } catch (const std::exception& e) {
        KM_LOG_WARN(kTarget, "file dialog: {}", e.what());
    }
}

struct FolderPending {
    std::move_only_function<void(FolderChoice)> done;
};

void on_folder_response(GtkNativeDialog* dialog, gint response, gpointer user) {
    std::unique_ptr<FolderPending> pending(static_cast<FolderPending*>(user));
    glib::Object<GtkNativeDialog> created(dialog);
    try {
        FolderChoice folder;
        if (response == GTK_RESPONSE_ACCEPT) {
            auto choice = chosen(GTK_FILE_CHOOSER(dialog));
            // Unlike the image dialog, this one has no error channel: a choice that is not local
            // is logged and reaches the callback as an empty folder.
            if (choice)
                folder = std::move(*choice);
            else
                KM_LOG_INFO(kTarget, "folder dialog: {}", choice.error());
        }
        pending->done(std::move(folder));
    } catch (const std::exception& e) {
        KM_LOG_WARN(kTarget, "folder dialog: {}", e.what());
    }
}

void show_folder_dialog(const std::string& title, std::unique_ptr<FolderPending> pending) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    // The signal carries only a raw pointer, so ownership is released here and reclaimed in
    // on_folder_response. The creation reference is likewise kept until then, since nothing else
    // here holds the dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(on_folder_response), pending.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_dialog(std::unique_ptr<Pending> pending) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Bild öffnen", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Bilder");
    for (const auto extension : kImageExtensions)
        gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the filter
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending.release());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        // Plain ASCII ranges keep the result independent of the locale. Digits and other
        // characters are copied as they are: "mp4" gives "*.[mM][pP]4".
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (!lower && !upper) {
            pattern += c;
            continue;
        }
        const char low = lower ? c : static_cast<char>(c - 'A' + 'a');
        pattern += '[';
        pattern += low;
        pattern += static_cast<char>(low - 'a' + 'A');
        pattern += ']';
    }
    return pattern;
}

void choose_folder(std::string title, std::move_only_function<void(FolderChoice)> done) {
    auto pending = std::make_unique<FolderPending>(FolderPending{std::move(done)});
    // The closure owns the move-only pending object; mutable lets it move that object out when it
    // runs.
    post_to_main([title = std::move(title), p = std::move(pending)]() mutable {
        show_folder_dialog(title, std::move(p));
    });
}

Choice choose_image_file() {
    // Waiting here would block the very loop that has to show the dialog and deliver its response.
    if (is_main_thread())
        return std::unexpected(std::string("the file dialog cannot wait on the main loop"));
    auto pending = std::make_unique<Pending>();
    // The future is taken before the pending object moves into the closure, after which this
    // function can no longer reach it.
    auto choice = pending->choice.get_future();
    if (!post_to_main([p = std::move(pending)]() mutable { show_dialog(std::move(p)); }))
        return std::unexpected(std::string(kMainLoopEnded));
    try {
        return choice.get();
    } catch (const std::future_error&) {  // dropped unrun: the loop ended meanwhile
        return std::unexpected(std::string(kMainLoopEnded));
    }
}

}  // namespace kelpmoor_lib::shell
