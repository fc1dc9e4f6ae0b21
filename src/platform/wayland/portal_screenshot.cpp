/*
 * Turns one request to the desktop's Screenshot portal into picture bytes, and such bytes into the
 * part of the desktop a caller wants. portal_screenshot looks up the kept permission to choose how
 * long to wait, sends the request and hands the file named in the answer to take_portal_file,
 * which reads and removes it. Decoding and cutting are separate steps, and cut_desktop expects the
 * decoded picture of the whole desktop. No state is kept between calls; failures travel as
 * finished German texts in the std::expected.
 */
#include "platform/wayland/portal_screenshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "image/crop.hpp"
#include "image/decode.hpp"
#include "platform/wayland/portal.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kPrefix = "Bildschirmaufnahme: ";

// kNoAnswer and kAccessRefused carry the prefix in their own text, so they are returned without
// passing through here.
std::string failure(std::string_view reason) { return kPrefix + std::string(reason); }

std::string refusal(const PortalResponse& response) {
    // Some backends say why in the results; the code alone says who ended it.
    if (response.results) {
        // Points into response.results; failure() copies the text while the response is alive.
        // "error" wins when both keys are present, and a value that is not a string counts as
        // absent.
        const gchar* text = nullptr;
        if (g_variant_lookup(response.results.get(), "error", "&s", &text) ||
            g_variant_lookup(response.results.get(), "message", "&s", &text))
            return failure(text);
    }
    return failure(response.code == PortalCode::Cancelled
                       ? "Der Zugriff auf den Bildschirm wurde abgelehnt"
                       : "Das Portal hat keine Aufnahme geliefert");
}

// What the desktop's permission store keeps for this program's screenshots without a dialog
// ("yes", "no"); none when nothing is kept yet (the first use asks the user) or the store
// cannot say. The portal knows a program outside a sandbox by the empty app id.
std::optional<std::string> screenshot_permission(GDBusConnection* bus) {
    // No GError is asked for: a missing store, an unknown entry and a reply later than 5 seconds
    // all give null, read below as no kept answer.
    glib::Variant reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.impl.portal.PermissionStore",
        "/org/freedesktop/impl/portal/PermissionStore",
        "org.freedesktop.impl.portal.PermissionStore", "Lookup",
        g_variant_new("(ss)", "screenshot", "screenshot"), G_VARIANT_TYPE("(a{sas}v)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    if (!reply) return std::nullopt;
    glib::Variant apps(g_variant_get_child_value(reply.get(), 0));
    const gchar** values = nullptr;
    // "^a&s" allocates only the array; its strings belong to apps. Hence g_free and not
    // g_strfreev, and the first string is copied while apps still holds it. An empty array has its
    // null at index 0 and gives none.
    if (!g_variant_lookup(apps.get(), "", "^a&s", &values)) return std::nullopt;
    std::optional<std::string> first;
    if (values[0] != nullptr) first = values[0];
    g_free(static_cast<gpointer>(values));
    return first;
}

GVariant* screenshot_args(const std::string& token, const ScreenshotAsk& ask,
                          const std::string& parent_window) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(ask.interactive));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    return g_variant_new("(sa{sv})", parent_window.c_str(), &options);
}

}  // namespace

bool portal_has_window_dialog(std::string_view current_desktop) {
    return current_desktop_is(current_desktop, "GNOME") ||
           current_desktop_is(current_desktop, "KDE");
}

std::expected<std::vector<uint8_t>, std::string> take_portal_file(
    const std::filesystem::path& path) {
    if (!path.is_absolute()) return std::unexpected(failure("Das Portal nennt keine Datei"));
    // O_NONBLOCK keeps the open from hanging on a FIFO before S_ISREG can turn it away. The checks
    // then run on the descriptor, so the file checked is the file read even if the name changes
    // hands meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(failure(path.string() + ": " + std::strerror(errno)));
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) {
        close(fd);
        return std::unexpected(failure(path.string() + " ist keine Aufnahme des Portals"));
    }
    // Tested before the buffer is allocated, and again in the loop, since the file may grow after
    // fstat.
    if (static_cast<uint64_t>(opened.st_size) > image::kMaxImageFileBytes) {
        close(fd);
        return std::unexpected(failure(path.string() + " ist zu groß"));
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(opened.st_size));
    std::size_t have = 0;
    for (;;) {
        // A full buffer must grow first: a read of length 0 returns 0 and would pass for the end
        // of the file. If 100000 bytes arrive in one read, the buffer grows to 165536, the next
        // read returns 0 and the last resize trims it to 100000.
        if (have == bytes.size()) bytes.resize(bytes.size() + 65536);
        const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, as close may overwrite errno.
            const int error = errno;
            close(fd);
            return std::unexpected(failure(path.string() + ": " + std::strerror(error)));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        if (have > image::kMaxImageFileBytes) {
            close(fd);
            return std::unexpected(failure(path.string() + " ist zu groß"));
        }
    }
    bytes.resize(have);
    // Removed only while the name still is the file that was read.
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        unlink(path.c_str());
    // Closed last: while the descriptor is open, the inode number cannot pass to a new file, so
    // the comparison above holds.
    close(fd);
    return bytes;
}

std::expected<std::optional<std::vector<uint8_t>>, std::string> portal_screenshot(
    GDBusConnection* bus, const ScreenshotAsk& ask) {
    // A dialog waits on the user, and so does the access question until an answer is kept;
    // past those, a request left unanswered (GNOME's, while another client takes a
    // screenshot) ends soon, with a message.
    const auto permission =
        ask.interactive ? std::optional<std::string>() : screenshot_permission(bus);
    // An empty optional differs from "yes" too. Only a kept "yes" gets quick_limit; "no", no entry
    // and the interactive dialog get user_limit.
    const bool waits_on_user = ask.interactive || permission != "yes";
    // The parent lives until the answer: the dialog belongs to it.
    const ParentWindow parent =
        ask.parent ? ask.parent(!ask.interactive && !permission) : ParentWindow{};
    auto response = portal_request(
        bus, "org.freedesktop.portal.Screenshot", "Screenshot",
        [&](const std::string& token) { return screenshot_args(token, ask, parent.handle); },
        waits_on_user ? ask.user_limit : ask.quick_limit);
    if (!response)
        return std::unexpected(response.error() == kPortalNoAnswer ? std::string(kNoAnswer)
                                                                   : failure(response.error()));
    // Without the dialog a cancel is an error and goes on to refusal().
    if (response->code == PortalCode::Cancelled && ask.interactive) return std::nullopt;
    // The store is asked again after the request because the user may have answered during it:
    // nothing kept before, "no" now.
    if (response->code != PortalCode::Success) {
        // The portal answers a refused access question like any failure, without a reason;
        // the answer it keeps tells them apart.
        if (!ask.interactive && response->code == PortalCode::Other &&
            screenshot_permission(bus) == "no")
            return std::unexpected(std::string(kAccessRefused));
        return std::unexpected(refusal(*response));
    }
    const gchar* uri = nullptr;
    if (!g_variant_lookup(response->results.get(), "uri", "&s", &uri))
        return std::unexpected(failure("Das Portal nennt keine Datei"));
    glib::Chars file(g_filename_from_uri(uri, nullptr, nullptr));
    if (!file) return std::unexpected(failure(std::string(uri) + " ist keine lokale Datei"));
    return take_portal_file(file.get());
}

std::expected<image::SharedImage, std::string> decode_portal_picture(
    std::span<const uint8_t> bytes) {
    auto decoded = image::decode_image(bytes);
    if (!decoded) return std::unexpected(failure(image::display_text(decoded.error())));
    return decoded->image;
}

// Example: two displays of 1920x1080 side by side make a box of 3840x1080. A picture of 1920x540
// gives sx = sy = 0.5, so the right display (x 1920, width 1920) is cut from x 960 to 1920 and y 0
// to 540.
std::expected<image::SharedImage, std::string> cut_desktop(const image::SharedImage& picture,
                                                           std::span<const Display> displays,
                                                           geometry::PhysicalRect rect) {
    // The limits start inside out, so without a single known display rect left stays above right,
    // and the fallback below takes the picture itself as the box, at scale 1.
    int64_t left = std::numeric_limits<int64_t>::max(), top = left;
    int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
    for (const Display& d : displays) {
        if (!d.rect) continue;
        left = std::min<int64_t>(left, d.rect->x);
        top = std::min<int64_t>(top, d.rect->y);
        right = std::max<int64_t>(right, int64_t{d.rect->x} + d.rect->width);
        bottom = std::max<int64_t>(bottom, int64_t{d.rect->y} + d.rect->height);
    }
    if (left >= right || top >= bottom)
        left = 0, top = 0, right = picture->width(), bottom = picture->height();
    const double sx = static_cast<double>(picture->width()) / static_cast<double>(right - left);
    const double sy = static_cast<double>(picture->height()) / static_cast<double>(bottom - top);
    const auto x0 = std::lround(static_cast<double>(rect.x - left) * sx);
    const auto y0 = std::lround(static_cast<double>(rect.y - top) * sy);
    // The far edge is rounded, not the width, so neighbouring rects meet without gap or overlap:
    // at scale 0.5, 0 to 3 becomes 0 to 2 and 3 to 6 becomes 2 to 3.
    const auto x1 = std::lround(static_cast<double>(rect.x - left + int64_t{rect.width}) * sx);
    const auto y1 = std::lround(static_cast<double>(rect.y - top + int64_t{rect.height}) * sy);
    if (x0 == 0 && y0 == 0 && x1 == picture->width() && y1 == picture->height()) return picture;
    // A negative start would wrap to a huge value in the uint32_t casts below. A rect scaled down
    // to nothing is refused too: width 1 at x 0 and scale 0.25 rounds to 0 to 0.
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0)
        return std::unexpected(failure("Der Bereich liegt außerhalb des Bildschirms"));
    auto cut = image::crop_image(picture,
                                 {static_cast<uint32_t>(x0), static_cast<uint32_t>(y0),
                                  static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)});
    if (!cut) return std::unexpected(failure(image::display_text(cut.error())));
    return *cut;
}

}  // namespace kelpmoor_lib::platform::wayland
