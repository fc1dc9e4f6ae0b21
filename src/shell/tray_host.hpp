#pragma once
// The notification-area icon with its menu: an AppIndicator (StatusNotifierItem with a
// dbusmenu, or the indicator's own XEmbed fallback). Icons are looked up by id; every operation
// is carried to the main loop. A click on an item reaches the menu-event handler with its id.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_host.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib::shell {

class TrayIcon {
  public:
    TrayIcon(detail::Core* core, std::string id) : core_(core), id_(std::move(id)) {}
    const std::string& id() const { return id_; }

    // Replaces the whole menu. Any thread.
    Result set_menu(const platform::Menu& menu) const;
    // The text shown beside the icon; none clears it. Any thread.
    Result set_title(const std::optional<std::string>& title) const;

  private:
    detail::Core* core_;
    std::string id_;
};

// Builds and registers the icon under its id (an id in use is an error). The icon image is
// written as a PNG below the user's runtime folder, where the tray host reads it. Any thread.
std::expected<TrayIcon, std::string> create_tray_icon(const App& app,
                                                      const platform::TrayIconOptions& options);
// The icon registered under id, if any. Any thread.
std::optional<TrayIcon> tray_icon(const App& app, std::string_view id);

}  // namespace kelpmoor_lib::shell
