#pragma once
// The system clipboard (the CLIPBOARD selection) through GTK. Every GTK call runs on the main
// loop. An image is offered as image/png straight from the bytes it was given, so a paste
// never encodes again; the other image types a paste may ask for are made from those bytes on
// demand. What was set survives our exit where a clipboard manager runs: GTK hands it the
// stored targets when the main loop ends (bound_clipboard_hand_over).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clipboard/clipboard.hpp"

namespace kelpmoor_lib::shell {

class SystemClipboard final : public clipboard::Clipboard {
  public:
    // A read that gets no answer within this time counts as "no image".
    static constexpr std::chrono::milliseconds kReadTimeout{5000};

    explicit SystemClipboard(std::chrono::milliseconds read_timeout = kReadTimeout)
        : read_timeout_(read_timeout) {}

    // Any thread; answers once the program owns the clipboard (or could not take it).
    clipboard::Result set_png(std::vector<uint8_t> png, uint32_t width, uint32_t height) override;
    // Owns the clipboard at once; a request for the image before the bytes are made holds the
    // main loop until they are (the encoding never needs the main loop).
    clipboard::Result offer_png(const clipboard::PendingPng& png, uint32_t width,
                                uint32_t height) override;
    clipboard::Result set_text(std::string text) override;
    // image/png first; else the first other image type our decoder reads, as it came.
    // Worker threads only: on the main loop it answers none at once (it would wait on itself).
    std::optional<std::vector<uint8_t>> read_image() override;

  private:
    std::chrono::milliseconds read_timeout_;
};

// When the main loop ends GTK hands what the program put on the clipboard to a running
// clipboard manager, so a copy outlives the program, and waits for the manager up to 10 s.
// This bounds that wait: a manager that has not taken the contents within bound is given up
// on. Nothing to do when the clipboard is not ours. Main thread, just before the main loop
// is asked to end.
void bound_clipboard_hand_over(std::chrono::milliseconds bound);

}  // namespace kelpmoor_lib::shell
