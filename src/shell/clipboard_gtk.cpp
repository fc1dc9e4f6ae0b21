/*
 * Puts an image or text on the system clipboard and reads an image back from it. Setting hops to
 * the main loop, where a heap-allocated offer is handed to GTK, which calls serve_image or
 * serve_text for a paste and the matching drop function once the contents are replaced. Reading
 * posts a request from a worker that blocks on a future, while the callbacks on_png, on_targets
 * and on_other_image pass one heap-held ReadHandle along until one of them answers. A separate
 * timer cuts short the wait for a clipboard manager at exit.
 */
#include "shell/clipboard_gtk.hpp"

#include <gtk/gtk.h>

#include <array>
#include <climits>
#include <exception>
#include <future>
#include <memory>
#include <string_view>
#include <utility>

#include "glib_handles/handles.hpp"
#include "image/decode.hpp"
#include "logging/log.hpp"
#include "shell/guard.hpp"
#include "shell/main_thread.hpp"

namespace kelpmoor_lib::shell {
namespace {

constexpr const char* kTarget = clipboard::kTarget;
constexpr const char* kPngType = "image/png";

// Image types besides PNG that our decoder reads, in the order a read prefers them: lossless
// ones first.
constexpr std::array<std::string_view, 7> kOtherImageTypes = {
    "image/bmp",  "image/x-bmp", "image/x-MS-bmp", "image/tiff",
    "image/webp", "image/jpeg",  "image/gif",
};

// GTK passes the number of the requested target back to the serve callback; serve_image uses it to
// tell the ready PNG bytes from types that need a pixbuf.
enum TargetInfo : guint { kPngInfo = 1, kOtherImageInfo = 2, kTextInfo = 3 };

// A failure inside a clipboard callback is a warning of the clipboard's.
constexpr auto kWarn = spdlog::level::warn;

GtkClipboard* system_selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Owns a table made by gtk_target_table_new_from_list, including the target name strings its
// entries point to.
struct TargetTable {
    GtkTargetEntry* entries = nullptr;
    gint count = 0;
    ~TargetTable() {
        if (entries) gtk_target_table_free(entries, count);
    }
};

struct TargetListDeleter {
    void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};
using TargetList = std::unique_ptr<GtkTargetList, TargetListDeleter>;

// ---- what we offer while we own the clipboard ----

struct ImageOffer {
    clipboard::PendingPng png;
    glib::Object<GdkPixbuf> pixbuf;  // made on the first request for another image type

    // The PNG once its encoding is done (an early request waits here); none if it failed.
    const std::vector<uint8_t>* bytes() const {
        const auto& made = png.get();
        // GTK takes selection lengths as a signed int, so a larger PNG counts as failed here and
        // the cast in serve_image cannot overflow.
        if (!made || made->empty() || made->size() > static_cast<std::size_t>(INT_MAX))
            return nullptr;
        return made.get();
    }

    GdkPixbuf* as_pixbuf() {
        // The decoded pixbuf is kept for the life of the offer, so a second paste as BMP or TIFF
        // does not decode the PNG again.
        if (pixbuf) return pixbuf.get();
        const auto* made = bytes();
        if (!made) return nullptr;
        glib::Object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader) return nullptr;
        if (gdk_pixbuf_loader_write(loader.get(), made->data(), made->size(), nullptr) &&
            gdk_pixbuf_loader_close(loader.get(), nullptr)) {
            // The loader owns the pixbuf it returns, so a reference of our own is taken to keep it
            // after the loader is gone.
            if (GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader.get()))
                pixbuf.reset(GDK_PIXBUF(g_object_ref(loaded)));
        } else {
            // A loader has to be closed before its last reference goes, also when the write
            // failed.
            gdk_pixbuf_loader_close(loader.get(), nullptr);
        }
        return pixbuf.get();
    }
};

void serve_image(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
    guard(
        "Zwischenablage: image request",
        [&] {
            auto& offer = *static_cast<ImageOffer*>(user);
            if (info == kPngInfo) {
                // The bytes as they are: no encoding per paste.
                if (const auto* png = offer.bytes())
                    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                                           png->data(), static_cast<gint>(png->size()));
            } else if (GdkPixbuf* pixbuf = offer.as_pixbuf()) {
                gtk_selection_data_set_pixbuf(data, pixbuf);
            }
        },
        kTarget, kWarn);
}

// The offer belongs to GTK from a successful take until this call, which is the one place it is
// deleted then.
void drop_image(GtkClipboard*, gpointer user) { delete static_cast<ImageOffer*>(user); }

void serve_text(GtkClipboard*, GtkSelectionData* data, guint, gpointer user) {
    guard(
        "Zwischenablage: text request",
        [&] {
            const auto& text = *static_cast<std::string*>(user);
            gtk_selection_data_set_text(data, text.data(), static_cast<gint>(text.size()));
        },
        kTarget, kWarn);
}

void drop_text(GtkClipboard*, gpointer user) { delete static_cast<std::string*>(user); }

// image/png first (so pasting clients that take the first image type get our bytes), then
// every other image type GTK can write.
std::vector<GtkTargetEntry> image_targets(TargetTable& others) {
    TargetList list(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_image_targets(list.get(), kOtherImageInfo, TRUE);
    // PNG is taken out of GTK's list because it is added by hand below with kPngInfo; left in, it
    // would appear twice, once marked for the pixbuf path.
    gtk_target_list_remove(list.get(), gdk_atom_intern_static_string(kPngType));
    others.entries = gtk_target_table_new_from_list(list.get(), &others.count);
    std::vector<GtkTargetEntry> entries;
    entries.push_back({const_cast<gchar*>(kPngType), 0, kPngInfo});
    // This copies the entries but not their name strings, which stay with `others`: the caller
    // must keep that table alive for as long as it uses the result.
    for (gint i = 0; i < others.count; ++i) entries.push_back(others.entries[i]);
    return entries;
}

clipboard::Result take_with_image(clipboard::PendingPng png) {
    TargetTable others;
    const auto entries = image_targets(others);
    auto* offer = new ImageOffer{std::move(png), {}};
    GtkClipboard* selection = system_selection();
    if (!gtk_clipboard_set_with_data(selection, entries.data(), static_cast<guint>(entries.size()),
                                     serve_image, drop_image, offer)) {
        delete offer;  // GTK keeps no reference when it could not take the selection
        return std::unexpected(std::string("the clipboard could not be taken over"));
    }
    // Only the PNG goes to a clipboard manager: it is what every other type is made from.
    gtk_clipboard_set_can_store(selection, entries.data(), 1);
    return {};
}

clipboard::Result take_with_text(std::string text) {
    TargetList list(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_text_targets(list.get(), kTextInfo);
    TargetTable table;
    table.entries = gtk_target_table_new_from_list(list.get(), &table.count);
    auto* offer = new std::string(std::move(text));
    GtkClipboard* selection = system_selection();
    if (!gtk_clipboard_set_with_data(selection, table.entries, static_cast<guint>(table.count),
                                     serve_text, drop_text, offer)) {
        delete offer;
        return std::unexpected(std::string("the clipboard could not be taken over"));
    }
    // A null list with count 0 tells GTK that every offered text target may be stored.
    gtk_clipboard_set_can_store(selection, nullptr, 0);
    return {};
}

// ---- reading: image/png, else the best other image type, never a nested loop ----

struct Received {
    std::vector<uint8_t> bytes;
};

// Shared by the waiting worker and the GTK callbacks. A promise throws when set twice, so finish
// lets only the first answer through; callbacks can then end with a plain "none" that does nothing
// if bytes were already delivered.
struct ReadState {
    std::promise<std::optional<Received>> answer;
    bool answered = false;  // main loop only

    void finish(std::optional<Received> received) {
        if (answered) return;
        answered = true;
        answer.set_value(std::move(received));
    }
};

// Owned by the pending GTK request; the waiting worker may have given up already.
using ReadHandle = std::shared_ptr<ReadState>;

std::optional<std::vector<uint8_t>> bytes_of(GtkSelectionData* data) {
    if (!data) return std::nullopt;
    const gint length = gtk_selection_data_get_length(data);
    const guchar* bytes = gtk_selection_data_get_data(data);
    // GTK reports a failed or refused request as a negative length; an empty answer is treated the
    // same way, as no image.
    if (length <= 0 || !bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes, bytes + length);
}

void on_other_image(GtkClipboard*, GtkSelectionData* data, gpointer user) {
    // Takes back the heap-allocated handle passed as user data, so it is freed on every way out of
    // the callback.
    std::unique_ptr<ReadHandle> handle(static_cast<ReadHandle*>(user));
    guard(
        "Zwischenablage: image read",
        [&] {
            auto bytes = bytes_of(data);
            if (bytes) (*handle)->finish(Received{std::move(*bytes)});
        },
        kTarget, kWarn);
    // Whatever happened above, the waiting worker gets its answer now.
    guard(
        "Zwischenablage: image read", [&] { (*handle)->finish(std::nullopt); }, kTarget, kWarn);
}

void on_targets(GtkClipboard* selection, GdkAtom* atoms, gint count, gpointer user) {
    std::unique_ptr<ReadHandle> handle(static_cast<ReadHandle*>(user));
    guard(
        "Zwischenablage: target list",
        [&] {
            // The outer loop follows our preference, not the owner's order: an owner offering
            // image/jpeg and then image/bmp is asked for image/bmp.
            for (const auto wanted : kOtherImageTypes) {
                const GdkAtom atom = gdk_atom_intern(std::string(wanted).c_str(), FALSE);
                for (gint i = 0; atoms && i < count; ++i) {
                    if (atoms[i] != atom) continue;
                    // release() passes the handle to on_other_image, which frees it; the test
                    // after the guard then sees an empty handle and leaves the answer to that
                    // callback.
                    gtk_clipboard_request_contents(selection, atom, on_other_image,
                                                   handle.release());
                    return;
                }
            }
        },
        kTarget, kWarn);
    // Still holding the handle means no further request was started, because no listed type was
    // offered or the step failed, so the worker is told at once instead of running into its
    // timeout.
    if (handle)
        guard(
            "Zwischenablage: target list", [&] { (*handle)->finish(std::nullopt); }, kTarget,
            kWarn);
}

void on_png(GtkClipboard* selection, GtkSelectionData* data, gpointer user) {
    std::unique_ptr<ReadHandle> handle(static_cast<ReadHandle*>(user));
    guard(
        "Zwischenablage: image read",
        [&] {
            // Some owners answer every target with whatever they hold: only a PNG counts here.
            auto bytes = bytes_of(data);
            if (bytes && image::sniff_format(*bytes) == image::ImageFormat::Png) {
                (*handle)->finish(Received{std::move(*bytes)});
                return;
            }
            // No usable PNG: the handle moves on to on_targets, which looks for another type.
            gtk_clipboard_request_targets(selection, on_targets, handle.release());
        },
        kTarget, kWarn);
    // Reached with the handle after a PNG was delivered, where finish does nothing, or after a
    // failure, where this is the answer.
    if (handle)
        guard(
            "Zwischenablage: image read", [&] { (*handle)->finish(std::nullopt); }, kTarget, kWarn);
}

}  // namespace

clipboard::Result SystemClipboard::set_png(std::vector<uint8_t> png, uint32_t width,
                                           uint32_t height) {
    if (png.empty()) return std::unexpected(std::string("no image data"));
    if (png.size() > static_cast<std::size_t>(INT_MAX))
        return std::unexpected(std::string("image too large for the clipboard"));
    // The bytes are already there, so they go into a promise fulfilled on the spot; set_png can
    // then share offer_png's path, and a paste never waits on it.
    std::promise<clipboard::PngBytes> made;
    made.set_value(std::make_shared<const std::vector<uint8_t>>(std::move(png)));
    return offer_png(made.get_future().share(), width, height);
}

clipboard::Result SystemClipboard::offer_png(const clipboard::PendingPng& png, uint32_t, uint32_t) {
    auto taken = run_on_main(
        [png = clipboard::PendingPng(png)]() mutable { return take_with_image(std::move(png)); });
    // Two results are nested here: the outer error means the call on the main loop itself failed,
    // the inner one is what take_with_image answered.
    if (!taken) return std::unexpected(std::move(taken.error()));
    return *taken;
}

clipboard::Result SystemClipboard::set_text(std::string text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return std::unexpected(std::string("text too large for the clipboard"));
    auto taken =
        run_on_main([text = std::move(text)]() mutable { return take_with_text(std::move(text)); });
    if (!taken) return std::unexpected(std::move(taken.error()));
    return *taken;
}

std::optional<std::vector<uint8_t>> SystemClipboard::read_image() {
    if (is_main_thread()) return std::nullopt;
    auto state = std::make_shared<ReadState>();
    auto answer = state->answer.get_future();
    // The lambda and the heap handle each hold a share of the state, so it outlives this function
    // if the worker gives up first.
    const bool posted = post_to_main([state] {
        gtk_clipboard_request_contents(system_selection(), gdk_atom_intern_static_string(kPngType),
                                       on_png, new ReadHandle(state));
    });
    if (!posted) return std::nullopt;
    // After a timeout the callbacks may still run; they answer into the shared state, where nobody
    // reads it any more.
    if (answer.wait_for(read_timeout_) != std::future_status::ready) return std::nullopt;
    auto received = answer.get();
    if (!received) return std::nullopt;
    return std::move(received->bytes);
}

namespace {

// GTK ends its wait for the clipboard manager when the manager's SelectionNotify for
// CLIPBOARD_MANAGER reaches the window that owns the clipboard: putting that event there
// ends the wait early.
gboolean end_store_wait(gpointer data) {
    auto* owner = static_cast<GdkWindow*>(data);
    guard(
        "Zwischenablage: store",
        [&] {
            GdkEvent* event = gdk_event_new(GDK_SELECTION_NOTIFY);
            // gdk_event_free drops a window reference, so the event needs one of its own besides
            // the one the timer holds.
            event->selection.window = GDK_WINDOW(g_object_ref(owner));
            event->selection.send_event = TRUE;
            event->selection.selection = gdk_atom_intern_static_string("CLIPBOARD_MANAGER");
            event->selection.target = gdk_atom_intern_static_string("SAVE_TARGETS");
            event->selection.property = GDK_NONE;
            event->selection.time = GDK_CURRENT_TIME;
            gtk_main_do_event(event);
            gdk_event_free(event);  // releases its window reference
            KM_LOG_WARN(kTarget, "Zwischenablage: die Zwischenablage-Verwaltung antwortete nicht");
        },
        kTarget, kWarn);
    return G_SOURCE_REMOVE;
}

}  // namespace

void bound_clipboard_hand_over(std::chrono::milliseconds bound) {
    GdkWindow* owner =
        gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
    if (!owner) return;  // the clipboard is not ours: nothing is handed over
    // The time counts from this call, not from when GTK starts to wait, and the high priority puts
    // the timer ahead of ordinary sources. The timer holds a reference to the window, released by
    // g_object_unref when the source goes, so end_store_wait never gets a freed window.
    g_timeout_add_full(G_PRIORITY_HIGH, static_cast<guint>(bound.count()), end_store_wait,
                       g_object_ref(owner), g_object_unref);
}

}  // namespace kelpmoor_lib::shell
