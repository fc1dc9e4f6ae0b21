/*
 * Decodes the application icon from the asset table into one pixbuf per listed size and gives the
 * set to GTK as the default for windows. The asset is fetched once and decoded anew for each size.
 * The first failure ends the work with its text, so GTK receives the complete set or nothing.
 */
#include "shell/window_icon.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "glib_handles/handles.hpp"
#include "logging/log.hpp"
#include "shell/asset_server.hpp"

namespace kelpmoor_lib::shell::detail {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::shell";
constexpr std::string_view kIconPath = "/icon.png";
constexpr int kIconSizes[] = {32, 64};

std::expected<glib::Object<GdkPixbuf>, std::string> load_icon(std::span<const uint8_t> png,
                                                              int size) {
    glib::Object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return std::unexpected(std::string("no PNG loader"));
    // Must come before the first write: the loader settles its output size once it has read the
    // image header. Both sides are forced, so a 100 by 50 image comes out as 32 by 32.
    gdk_pixbuf_loader_set_size(loader.get(), size, size);
    GError* raw = nullptr;
    if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw)) {
        glib::Error error(raw);
        gdk_pixbuf_loader_close(loader.get(), nullptr);  // a loader is always closed
        return std::unexpected(std::string(error ? error->message : "unreadable PNG"));
    }
    // Closing ends the parse, so a file cut short can pass the write and fail only here.
    if (!gdk_pixbuf_loader_close(loader.get(), &raw)) {
        glib::Error error(raw);
        return std::unexpected(std::string(error ? error->message : "unreadable PNG"));
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pixbuf) return std::unexpected(std::string("unreadable PNG"));
    // The loader drops its pixbuf when this function ends, so the result needs a reference of its
    // own.
    return glib::Object<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace

void set_default_window_icon(const config::AssetTable& assets) {
    const AssetResponse icon = serve_asset(assets, "", kIconPath);
    std::string failure;
    GList* list = nullptr;
    // The list stores bare pointers; these handles keep the pixbufs alive until GTK has its
    // references.
    std::vector<glib::Object<GdkPixbuf>> held;
    if (icon.status != 200) {
        failure = fmt::format("{}: status {}", kIconPath, icon.status);
    } else {
        for (const int size : kIconSizes) {
            auto pixbuf = load_icon(icon.body, size);
            if (!pixbuf) {
                failure = std::move(pixbuf.error());
                break;
            }
            list = g_list_append(list, pixbuf->get());
            held.push_back(std::move(*pixbuf));
        }
    }
    if (failure.empty()) gtk_window_set_default_icon_list(list);  // takes its own references
    // Frees the cells only. After a failure the list may be null or hold just the 32 pixel icon.
    g_list_free(list);
    if (!failure.empty())
        KM_LOG_WARN(kTarget,
                    "failed to load the default window icon from the application icon "
                    "resource: {}",
                    failure);
}

}  // namespace kelpmoor_lib::shell::detail
