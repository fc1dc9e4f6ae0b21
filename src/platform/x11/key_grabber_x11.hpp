#pragma once
// Global hotkeys on X11: passive key grabs on the root window, on an XCB connection and an
// event thread of their own, so nothing depends on GDK's connection or error handlers.

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "platform/key_grabber.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::platform::x11 {

class X11KeyGrabber final : public KeyGrabber {
  public:
    // Connects to $DISPLAY and starts the event thread through runner. Fails with the
    // connection's text, or with "Kürzel-Thread nicht startbar: …".
    static std::expected<std::unique_ptr<X11KeyGrabber>, std::string> open(threads::Runner& runner);
    // Stops the event thread and disconnects, which releases every grab.
    ~X11KeyGrabber() override;
    X11KeyGrabber(const X11KeyGrabber&) = delete;
    X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

    // Each combination is grabbed with and without Caps Lock and Num Lock, so the lock keys
    // never stop a hotkey. A combination another client holds fails as taken elsewhere; one
    // this grabber already holds (under any spelling) as taken here; partial grabs are
    // rolled back. Handlers run on the event thread.
    std::expected<GrabId, std::string> grab(const KeyChord& chord,
                                            std::function<void()> on_press) override;
    void ungrab(GrabId id) override;
    std::expected<void, std::string> ungrab_all() override;

    // Waits until the event thread has handled every event the server generated before this
    // call. False when the connection is lost or the timeout passes first. Any thread.
    bool wait_for_pending_events(std::chrono::milliseconds timeout);

  private:
    class Impl;
    explicit X11KeyGrabber(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelpmoor_lib::platform::x11
