#pragma once
// The clipboard where the compositor hands it only to the application that has the keyboard
// focus (GNOME on Wayland): before taking it, a window of ours must be focused. When none is, a
// tiny window of ours is shown, the clipboard is taken once it has the focus, and the window
// goes again; the clipboard stays ours after that.

#include <chrono>
#include <memory>

#include "clipboard/clipboard.hpp"

namespace kelpmoor_lib::shell {

class FocusedClipboard final : public clipboard::Clipboard {
  public:
    // A window that gets no focus within this time fails the write.
    static constexpr std::chrono::milliseconds kFocusLimit{3000};

    // inner: the toolkit's clipboard (SystemClipboard), which does the taking.
    explicit FocusedClipboard(clipboard::Clipboard& inner) : inner_(inner) {}

    // Any thread but the main one.
    clipboard::Result set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) override;
    clipboard::Result offer_png(const clipboard::PendingPng& png, uint32_t width,
                                uint32_t height) override;
    clipboard::Result set_text(std::string text) override;
    std::optional<std::vector<uint8_t>> read_png() override { return inner_.read_png(); }

  private:
    clipboard::Result with_focus(std::function<clipboard::Result()> take);
    clipboard::Clipboard& inner_;
};

}  // namespace kelpmoor_lib::shell
