#pragma once
// Notifications through libnotify. Showing one is a synchronous D-Bus call, so one sender
// thread owns every libnotify call and works through a FIFO: order kept, callers and the main
// thread never wait for the notification server. libnotify's state is process-wide: keep one
// instance per process at a time.

#include <chrono>
#include <memory>

#include "notify/notifier.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::notify {

namespace detail {
struct SendQueue;
}

class LibnotifyNotifier final : public Notifier {
  public:
    // Starts the sender thread through runner; it registers the application name "Tovrin".
    explicit LibnotifyNotifier(threads::Runner& runner);
    // stop() with a short bound: quitting never hangs on a stuck notification server.
    ~LibnotifyNotifier() override;
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    // The body is escaped, since servers may read it as markup; invalid UTF-8 in title or
    // body becomes U+FFFD. Dropped after stop(). Any thread.
    void show_notification(std::string title, std::string body) override;

    // Waits until every queued notification has been handed to the server, at most timeout.
    // True when the queue ran empty in time. Any thread.
    bool flush(std::chrono::milliseconds timeout);

    // Sends what is queued, then ends the sender thread, waiting at most timeout; a sender
    // stuck in a bus call is left to end on its own. True once the sender has ended (a later
    // call may wait again). Not concurrently with itself or the destructor.
    bool stop(std::chrono::milliseconds timeout);

  private:
    // Shared with the sender thread, which may outlive this object.
    std::shared_ptr<detail::SendQueue> queue_;
};

}  // namespace kelpmoor_lib::notify
