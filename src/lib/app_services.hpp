#pragma once
// The one adapter from the running program's services to the interfaces the command bodies
// and the capture delivery see. Every operation may be called from any thread.

#include "actions/delivery.hpp"
#include "commands/services.hpp"
#include "shell/call.hpp"
#include "shell/responder.hpp"

namespace kelpmoor_lib {

struct ProgramServices;

class AppServices final : public commands::Services, public actions::DeliveryServices {
  public:
    // services outlives this adapter (neither is ever destroyed); its program record may be
    // made after this, but before the first call.
    explicit AppServices(ProgramServices& services);

    // Both interfaces.
    clipboard::Clipboard& clipboard() override;
    void notify(std::string title, std::string body) override;
    void emit_to(std::string_view label, std::string_view event, std::string payload) override;

    // The command bodies'.
    shots::Shots* shots() override;
    settings::Store* store() override;
    updater::Updates* updates() override;
    ocr::TextEngine& text_engine() override;
    geometry::LogicalPoint cursor_position() override;
    std::optional<actions::OverlayInfo> overlay_info(std::string_view label) override;
    commands::Result overlay_ready(std::string_view label) override;
    void overlay_finish(std::string_view label, const actions::Selection& selection) override;
    commands::Result open_pin_window(uint32_t shot_id, const geometry::LogicalRect& rect) override;
    commands::Result open_editor_window(bool always_on_top) override;
    bool window_exists(std::string_view label) override;
    commands::Result hide_window(std::string_view label) override;
    commands::Result destroy_window_later(std::string_view label) override;
    commands::Result set_always_on_top(std::string_view label, bool on) override;
    void dispatch_action(action::Action action) override;
    commands::Result open_image_file(const std::filesystem::path& path) override;
    std::vector<std::string> register_hotkeys(const settings::Hotkeys& hotkeys) override;
    void suspend_hotkeys() override;
    commands::Result refresh_tray_menu(const settings::Hotkeys& hotkeys) override;
    void choose_folder(std::string title, FolderDone done) override;
    bool autostart_enabled() override;
    commands::Result set_autostart(bool on) override;
    void restart() override;
    void spawn(std::move_only_function<void()> task) override;
    updater::FacilityOptions update_facility() override;
    void emit(std::string_view event, std::string payload) override;

    // The delivery's.
    settings::Settings settings() override;
    shots::Shots& shot_store() override;
    geometry::LogicalRect pointer_display() override;
    std::expected<void, std::string> open_thumbnail(const geometry::LogicalRect& anchor,
                                                    double aspect) override;
    std::expected<void, std::string> open_editor(bool always_on_top) override;

  private:
    ProgramServices& s_;
};

// The command handler for Builder::on_command: dispatches over the running program's
// services. Main loop.
void handle_invoke(const ProgramServices& services, shell::Request request,
                   shell::Responder responder);

}  // namespace kelpmoor_lib
