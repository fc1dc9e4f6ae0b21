#pragma once
// Owning handles for the GLib and GObject values the program holds, so that none is freed by
// hand: each is a unique_ptr whose deleter calls the matching free or unref. A null handle is
// fine to destroy.

#include <glib-object.h>

#include <memory>

namespace kelpmoor_lib::glib {

namespace detail {
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const noexcept {
        if (p) Free(p);
    }
};
}  // namespace detail

// A string (or any block) from g_malloc: g_free.
using Chars = std::unique_ptr<gchar, detail::Deleter<g_free>>;
// A NULL-terminated string vector: g_strfreev.
using Strv = std::unique_ptr<gchar*, detail::Deleter<g_strfreev>>;
// One reference to a GObject of type T (a GFile, a GdkPixbuf, a loader, a bus …): g_object_unref.
template <class T>
using Object = std::unique_ptr<T, detail::Deleter<g_object_unref>>;
using Error = std::unique_ptr<GError, detail::Deleter<g_error_free>>;
using Variant = std::unique_ptr<GVariant, detail::Deleter<g_variant_unref>>;
using Bytes = std::unique_ptr<GBytes, detail::Deleter<g_bytes_unref>>;
using KeyFile = std::unique_ptr<GKeyFile, detail::Deleter<g_key_file_unref>>;
using MainContext = std::unique_ptr<GMainContext, detail::Deleter<g_main_context_unref>>;

}  // namespace kelpmoor_lib::glib
