#pragma once
// A portal session (ScreenCast, RemoteDesktop): created through the interface's CreateSession,
// watched for the portal's Closed, closed when destroyed. The restore tokens such sessions give
// are kept in a file of their own.

#include <gio/gio.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "glib_handles/handles.hpp"

namespace kelpmoor_lib::platform::wayland {

class PortalSession {
  public:
    // Fails with the bus's or a German text. Any thread but the main one.
    static std::expected<std::unique_ptr<PortalSession>, std::string> create(
        glib::Object<GDBusConnection> bus, const char* interface);
    ~PortalSession();
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    GDBusConnection* bus() const { return bus_.get(); }
    const std::string& path() const { return path_; }
    // Whether the portal ended the session (the user stopped it). One thread at a time.
    bool closed();

  private:
    PortalSession(glib::Object<GDBusConnection> bus, std::string path);

    glib::Object<GDBusConnection> bus_;
    std::string path_;
    glib::MainContext context_;
    guint closed_subscription_ = 0;
    bool closed_ = false;
};

// The refusal's text for a Response code that is not success.
std::string portal_refusal(uint32_t code);

// The restore token in the file; empty where there is none.
std::string read_restore_token(const std::filesystem::path& file);
// Replaces the file's token (mode 0600: it stands for the user's consent); an empty token or
// one of several lines is not kept.
void keep_restore_token(const std::filesystem::path& file, const std::string& token);

}  // namespace kelpmoor_lib::platform::wayland
