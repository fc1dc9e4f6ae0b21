#pragma once
// A ScreenCast portal session of one monitor: created, its source chosen (by the user once;
// afterwards the restore token lets the portal pick the same without asking), started, and
// the PipeWire remote that carries its stream opened. Closed when destroyed.

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib_handles/handles.hpp"
#include "platform/wayland/portal_session.hpp"

namespace kelpmoor_lib::platform::wayland {

inline constexpr const char* kScreenCastInterface = "org.freedesktop.portal.ScreenCast";

struct ScreenCastOptions {
    bool pointer = true;        // the pointer drawn into the frames, where the portal can
    std::string restore_token;  // from an earlier session; empty: the portal asks
};

struct ScreenCastStream {
    uint32_t node = 0;
    std::optional<std::pair<int32_t, int32_t>> position;  // in the desktop, where told
    std::optional<std::pair<int32_t, int32_t>> size;
};

class ScreenCastSession {
  public:
    // Every step's failure is a German text. Any thread but the main one.
    static std::expected<std::unique_ptr<ScreenCastSession>, std::string> open(
        glib::Object<GDBusConnection> bus, const ScreenCastOptions& options);

    const std::vector<ScreenCastStream>& streams() const { return streams_; }
    // The token for the next session; empty when the portal gave none.
    const std::string& restore_token() const { return restore_token_; }
    // The descriptor of the remote for this session's streams, the caller's to close.
    std::expected<int, std::string> open_remote();
    // Whether the portal ended the session (the user stopped the sharing). The thread that
    // opened it.
    bool closed() { return session_->closed(); }

  private:
    explicit ScreenCastSession(std::unique_ptr<PortalSession> session)
        : session_(std::move(session)) {}

    std::unique_ptr<PortalSession> session_;
    std::vector<ScreenCastStream> streams_;
    std::string restore_token_;
};

// Said when the portal ended a session that was recording.
inline constexpr const char* kSharingEnded = "Die Freigabe des Bildschirms wurde beendet";

}  // namespace kelpmoor_lib::platform::wayland
