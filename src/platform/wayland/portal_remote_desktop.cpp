/*
 * Sends key strokes through a portal session that is opened on demand. send_keys takes the mutex
 * and calls ensure_session, which reuses a live session or goes through create, SelectDevices and
 * Start in that order, passing along the stored restore token and saving the one it gets back.
 * Each stroke then becomes one blocking D-Bus call on that session. Activating or raising a window
 * is refused outright.
 */
#include "platform/wayland/portal_remote_desktop.hpp"

#include "logging/log.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/wl_desktop.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kInterface = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kTarget = "kelpmoor_lib::platform::wayland";
// A bit in the portal's device mask, used both to ask for the keyboard and to check that it was
// granted.
constexpr uint32_t kKeyboard = 1;
constexpr uint32_t kPersistUntilRevoked = 2;
constexpr std::chrono::seconds kStepLimit{30};
// Start may wait on the desktop's consent dialog, which waits on the user.
constexpr std::chrono::minutes kStartLimit{2};

}  // namespace

PortalKeyboardInput::~PortalKeyboardInput() = default;

// A readable version property is taken as proof that the interface exists. No session is created,
// so asking this does not bring up a consent dialog.
bool PortalKeyboardInput::offered() {
    auto bus = session_bus();
    return bus && portal_version(bus->get(), kInterface).has_value();
}

// The window argument goes unused: this input cannot address a particular window, and keys go
// wherever the focus already is.
std::expected<void, std::string> PortalKeyboardInput::activate(uint32_t) {
    return std::unexpected(std::string(kNoTyping));
}

std::expected<void, std::string> PortalKeyboardInput::raise_and_focus(uint32_t) {
    return std::unexpected(std::string(kNoTyping));
}

// The caller must hold mutex_, as send_keys does. On success session_ is set and granted a
// keyboard. It is assigned only as the last step, so any failure leaves it empty and the next call
// starts again from the beginning.
std::expected<void, std::string> PortalKeyboardInput::ensure_session() {
    if (session_ && !session_->closed()) return {};
    session_.reset();
    auto bus = session_bus();
    if (!bus) return std::unexpected(bus.error());
    auto created = PortalSession::create(std::move(*bus), kInterface);
    if (!created) return std::unexpected(created.error());
    const std::string path = (*created)->path();
    GDBusConnection* c = (*created)->bus();
    // An empty token means there is nothing to restore, and the option is then left out of the
    // request.
    const std::string token = read_restore_token(token_file_);
    auto selected = portal_request(
        c, kInterface, "SelectDevices",
        [&](const std::string& handle) {
            GVariantBuilder o;
            g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&o, "{sv}", "handle_token", g_variant_new_string(handle.c_str()));
            g_variant_builder_add(&o, "{sv}", "types", g_variant_new_uint32(kKeyboard));
            g_variant_builder_add(&o, "{sv}", "persist_mode",
                                  g_variant_new_uint32(kPersistUntilRevoked));
            if (!token.empty())
                g_variant_builder_add(&o, "{sv}", "restore_token",
                                      g_variant_new_string(token.c_str()));
            return g_variant_new("(oa{sv})", path.c_str(), &o);
        },
        kStepLimit);
    if (!selected) return std::unexpected(selected.error());
    if (selected->code != PortalCode::Success)
        return std::unexpected(std::string("Die Tastatureingabe wurde nicht erlaubt"));
    // Start has to follow a successful SelectDevices on the same session path. The empty string is
    // the parent window, so a dialog is not tied to any window of ours.
    auto started = portal_request(
        c, kInterface, "Start",
        [&](const std::string& handle) {
            GVariantBuilder o;
            g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&o, "{sv}", "handle_token", g_variant_new_string(handle.c_str()));
            return g_variant_new("(osa{sv})", path.c_str(), "", &o);
        },
        kStartLimit);
    if (!started) return std::unexpected(started.error());
    // Success alone is not enough, because the granted devices may lack the keyboard. A mask of 3
    // passes, as 3 & 1 is 1; a mask of 2 gives 0 and counts as a refusal, as does a reply without
    // the entry.
    guint32 devices = 0;
    if (started->code != PortalCode::Success ||
        !g_variant_lookup(started->results.get(), "devices", "u", &devices) ||
        !(devices & kKeyboard))
        return std::unexpected(std::string("Die Tastatureingabe wurde nicht erlaubt"));
    // The &s format borrows the string from the results, so it must be used while started is
    // alive. When the reply carries no token, the stored file is left as it is.
    const gchar* restore = nullptr;
    if (g_variant_lookup(started->results.get(), "restore_token", "&s", &restore))
        keep_restore_token(token_file_, restore);
    session_ = std::move(*created);
    return {};
}

// The lock covers the whole batch, so strokes from two threads cannot interleave. It is also held
// while the session opens, which can take minutes if the user has to answer a dialog; other
// senders wait that long.
std::size_t PortalKeyboardInput::send_keys(std::span<const KeyStroke> keys) {
    std::lock_guard lock(mutex_);
    if (auto ready = ensure_session(); !ready) {
        KM_LOG_WARN(kTarget, "Keine Tastatureingabe über das Portal: {}", ready.error());
        return 0;
    }
    // Counts the strokes the portal accepted. A failed one is logged and skipped, so 4 strokes
    // with one failure return 3, and the caller can tell by comparing with keys.size().
    std::size_t sent = 0;
    for (const KeyStroke& k : keys) {
        GVariantBuilder o;
        g_variant_builder_init(&o, G_VARIANT_TYPE_VARDICT);
        GError* raw = nullptr;
        glib::Variant reply(g_dbus_connection_call_sync(
            session_->bus(), kPortalName, kPortalPath, kInterface, "NotifyKeyboardKeysym",
            g_variant_new("(oa{sv}iu)", session_->path().c_str(), &o, static_cast<gint32>(k.keysym),
                          k.press ? 1u : 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
        glib::Error error(raw);
        if (!reply) {
            KM_LOG_WARN(kTarget, "Taste nicht gesendet: {}", error ? error->message : "D-Bus");
            continue;
        }
        ++sent;
    }
    return sent;
}

}  // namespace kelpmoor_lib::platform::wayland
