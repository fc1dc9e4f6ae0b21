#pragma once
// The clipboard through the compositor's data-control protocol (wlroots, KWin): it needs no
// focused surface, so a capture started by a key or from the command line owns the clipboard
// at once. Images are offered as image/png from the bytes given (encoded once); pastes are fed
// by the connection's thread as the reader takes them.

#include <memory>

#include "clipboard/clipboard.hpp"
#include "platform/wayland/wl_connection.hpp"

namespace kelpmoor_lib::platform::wayland {

class DataControlClipboard final : public clipboard::Clipboard {
  public:
    // The connection must offer data control (has_data_control()).
    explicit DataControlClipboard(std::shared_ptr<WaylandConnection> connection);
    ~DataControlClipboard() override;

    clipboard::Result set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) override;
    clipboard::Result set_text(std::string text) override;
    // image/png, else the first other image type our decoders read, as PNG. Worker threads.
    std::optional<std::vector<uint8_t>> read_png() override;

    struct State;

  private:
    clipboard::Result offer(std::vector<const char*> types,
                            std::shared_ptr<const std::vector<uint8_t>> bytes);

    std::shared_ptr<WaylandConnection> connection_;
    std::unique_ptr<State> state_;  // connection thread only
};

}  // namespace kelpmoor_lib::platform::wayland
