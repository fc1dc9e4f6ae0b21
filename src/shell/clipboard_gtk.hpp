#pragma once
// The system clipboard (the CLIPBOARD selection) through GTK. Every GTK call runs on the main
// loop. An image is offered as image/png straight from the bytes it was given, so a paste
// never encodes again; the other image types a paste may ask for are made from those bytes on
// demand. What was set survives our exit where a clipboard manager runs: GTK hands it the
// stored targets when the main loop ends.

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
    clipboard::Result offer_png(clipboard::PendingPng png, uint32_t width,
                                uint32_t height) override;
    clipboard::Result set_text(std::string text) override;
    // image/png first; else the first other image type our decoder reads, turned into PNG.
    // Worker threads only: on the main loop it answers none at once (it would wait on itself).
    std::optional<std::vector<uint8_t>> read_png() override;

  private:
    std::chrono::milliseconds read_timeout_;
};

// Makes a SystemClipboard the program's system clipboard. After GTK is initialised.
void install_gtk_clipboard();

// Hands what the program put on the clipboard to a running clipboard manager, so a copy
// outlives the program; returns at once without one. GTK bounds the wait for the manager
// (10 s). Main thread, after the main loop ended (GTK waits in a loop of its own).
void store_clipboard_for_manager();

}  // namespace kelpmoor_lib::shell
