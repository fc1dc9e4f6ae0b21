/*
 * Sends desktop notifications from one thread of its own. show_notification only queues a title
 * and body; run_sender takes them out in order and makes the libnotify calls outside the lock.
 * Callers and sender share a SendQueue, whose one condition variable reports new items, finished
 * sends and the sender's end, so flush and stop wait on the same state. After stop, new items are
 * refused but queued ones are still sent.
 */
#include "notify/libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "glib_handles/handles.hpp"
#include "logging/log.hpp"
#include "threads/threads.hpp"
#include "wire/utf8.hpp"

namespace kelpmoor_lib::notify {

namespace {

constexpr const char* kTarget = "kelpmoor_lib::notify::linux";
constexpr const char* kAppName = "Tovrin";
constexpr std::chrono::milliseconds kShutdownTimeout{1500};

void send(const std::string& title, const std::string& body) {
    const std::string summary = wire::repair_utf8(title);
    const std::string valid_body = wire::repair_utf8(body);
    // Only the body is escaped, so "a<b" goes out as "a&lt;b"; the title is sent as plain text.
    // The repair comes first because GLib's escaping expects valid UTF-8.
    glib::Chars text(g_markup_escape_text(valid_body.c_str(), -1));
    glib::Object<NotifyNotification> n(
        notify_notification_new(summary.c_str(), text.get(), nullptr));
    GError* raw = nullptr;
    if (notify_notification_show(n.get(), &raw)) return;
    glib::Error err(raw);
    KM_LOG_WARN(kTarget, "Mitteilung fehlgeschlagen: {}", err ? err->message : "unknown error");
}

// Signals the server sends back (NotificationClosed) arrive on the sender's own context;
// handling them after each send keeps them from piling up.
void drain(GMainContext* ctx) {
    while (g_main_context_iteration(ctx, FALSE)) {
    }
}

}  // namespace

// mutex guards every field. stopping refuses new items; finished is set once no sender will touch
// the queue's items again, or when none could be started.
struct detail::SendQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::string, std::string>> items;
    bool busy = false;
    bool stopping = false;
    bool finished = false;
};

namespace {

void run_sender(const std::shared_ptr<detail::SendQueue>& q) {
    glib::MainContext owned(g_main_context_new());
    GMainContext* ctx = owned.get();
    // Made this thread's default before libnotify starts, so that the signals of its bus
    // connection arrive on the context that drain() empties.
    g_main_context_push_thread_default(ctx);
    notify_init(kAppName);
    for (;;) {
        std::pair<std::string, std::string> item;
        {
            std::unique_lock lock(q->mutex);
            q->changed.wait(lock, [&] { return !q->items.empty() || q->stopping; });
            // Reached with an empty queue only when stopping is set. With two items queued at a
            // stop, both are sent before the loop ends.
            if (q->items.empty()) break;
            item = std::move(q->items.front());
            q->items.pop_front();
            // Set under the same lock as the pop; otherwise flush could see an empty queue while
            // this item is still being sent.
            q->busy = true;
        }
        send(item.first, item.second);
        drain(ctx);
        {
            std::lock_guard lock(q->mutex);
            q->busy = false;
        }
        q->changed.notify_all();
    }
    notify_uninit();
    drain(ctx);
    g_main_context_pop_thread_default(ctx);
    owned.reset();
    {
        std::lock_guard lock(q->mutex);
        // Set last, after libnotify and the context are released, so that a stop returning true
        // means this cleanup is done.
        q->finished = true;
    }
    q->changed.notify_all();
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(threads::Runner& runner)
    : queue_(std::make_shared<detail::SendQueue>()) {
    // The sender holds its own reference to the queue: a sender stuck in a bus call may
    // outlive this object and end on its own.
    auto started = runner.start_thread("notify", [q = queue_] { run_sender(q); });
    if (!started) {
        KM_LOG_WARN(kTarget, "Mitteilung fehlgeschlagen: {}", started.error());
        std::lock_guard lock(queue_->mutex);
        // With no sender to wait for, this lets flush and stop return at once, while stopping
        // makes later notifications be dropped.
        queue_->finished = true;
        queue_->stopping = true;
    }
}

LibnotifyNotifier::~LibnotifyNotifier() { stop(kShutdownTimeout); }

void LibnotifyNotifier::show_notification(std::string title, std::string body) {
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->stopping) return;
        queue_->items.emplace_back(std::move(title), std::move(body));
    }
    // Wakes all waiters, since a flush may wait on the same variable and a single wake-up could go
    // to it instead of the sender.
    queue_->changed.notify_all();
}

bool LibnotifyNotifier::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(queue_->mutex);
    return queue_->changed.wait_for(lock, timeout, [&] {
        return (queue_->items.empty() && !queue_->busy) || queue_->finished;
    });
}

bool LibnotifyNotifier::stop(std::chrono::milliseconds timeout) {
    bool ended;
    {
        std::unique_lock lock(queue_->mutex);
        queue_->stopping = true;
        queue_->changed.notify_all();
        // A second call, such as the destructor's after an explicit stop, finds finished already
        // set and returns at once.
        ended = queue_->changed.wait_for(lock, timeout, [&] { return queue_->finished; });
    }
    return ended;
}

}  // namespace kelpmoor_lib::notify
