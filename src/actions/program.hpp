#pragma once
// What the actions reach in the running program: the shell's application handle and the
// services behind interfaces. The composition root (src/lib/services.cpp) makes the one
// instance at start-up and passes it down; nothing here looks a service up.

#include "capture/desktop.hpp"
#include "clipboard/clipboard.hpp"
#include "notify/notifier.hpp"
#include "ocr/text_engine.hpp"
#include "platform/input.hpp"
#include "shell/app.hpp"

namespace kelpmoor_lib::recording {
class RecordingControl;
}

namespace kelpmoor_lib::actions {

class DeliveryServices;
class Workers;

struct Program {
    shell::App app;
    capture::Desktop desktop;  // displays, pointer, window stack and stills; "us" is this process
    platform::Input& input;    // synthetic input on the desktop's connection
    clipboard::Clipboard& clipboard;
    notify::Notifier& notifier;
    ocr::TextEngine& text_engine;  // shared by every recognition
    Workers& workers;              // one counted thread per action invocation
    DeliveryServices& delivery;    // where every capture ends
    // Set once by the composition root before the first action runs (the control's own
    // services start actions, so it is made after this record).
    recording::RecordingControl* recording = nullptr;

    void notify(std::string title, std::string body) const {
        notifier.show_notification(std::move(title), std::move(body));
    }
};

}  // namespace kelpmoor_lib::actions
