/*
 * Holds one Wayland connection and the thread that serves it. Connecting binds the globals and
 * collects what the outputs report, on the caller's thread; after that a loop polls the display
 * socket, an eventfd and the pipes of pending pastes. Other threads hand in functions through
 * run(), which waits until the loop has executed them, so protocol objects can be used without
 * locks. Such a function may call dispatch_until() to wait for an answer. When the display fails,
 * the loop finishes the work still queued and later calls get the reason as an error.
 */
#include "platform/wayland/wl_connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "logging/log.hpp"
#include "threads/runner.hpp"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::platform::wayland";
// Limits one dispatch_until call. While that runs, the loop handles neither queued work nor paste
// writes, so a silent compositor holds both up for this long.
constexpr auto kDispatchLimit = std::chrono::seconds(5);

std::string lost(std::string_view what) {
    return "Wayland-Verbindung verloren: " + std::string(what);
}

// ---- outputs ----
void output_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                     const char*, const char*, int32_t transform) {
    auto* info = static_cast<OutputInfo*>(data);
    // With an xdg-output the position comes from xdg_position, and a later geometry event must not
    // overwrite it.
    if (!info->xdg_output) info->x = x, info->y = y;
    info->transform = transform;
}
void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* info = static_cast<OutputInfo*>(data);
    // A compositor may list further modes; only the one flagged as current describes the picture.
    if (flags & WL_OUTPUT_MODE_CURRENT) info->mode_width = width, info->mode_height = height;
}
// Empty handlers are still needed: libwayland aborts when an event arrives whose listener entry is
// null.
void output_done(void*, wl_output*) {}
void output_scale(void* data, wl_output*, int32_t factor) {
    // Keeps scale at 1 or more, whatever was sent.
    static_cast<OutputInfo*>(data)->scale = factor > 0 ? factor : 1;
}
void output_name(void* data, wl_output*, const char* name) {
    static_cast<OutputInfo*>(data)->name = name ? name : "";
}
void output_description(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{output_geometry, output_mode, output_done,
                                         output_scale,    output_name, output_description};

void xdg_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* info = static_cast<OutputInfo*>(data);
    info->x = x, info->y = y;
}
void xdg_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* info = static_cast<OutputInfo*>(data);
    info->logical_width = width, info->logical_height = height;
}
void xdg_done(void*, zxdg_output_v1*) {}
void xdg_name(void* data, zxdg_output_v1*, const char* name) {
    auto* info = static_cast<OutputInfo*>(data);
    // Only fills a gap: the name from wl_output wins, but outputs bound below version 4 do not
    // send one.
    if (info->name.empty() && name) info->name = name;
}
void xdg_description(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{xdg_position, xdg_size, xdg_done, xdg_name,
                                                 xdg_description};

// Called both when an output appears and when the manager does, since globals come in no fixed
// order. The check for an existing xdg_output keeps it to one per output.
void watch_xdg_output(const Globals& globals, OutputInfo& info) {
    if (!globals.xdg_outputs || info.xdg_output) return;
    info.xdg_output = zxdg_output_manager_v1_get_xdg_output(globals.xdg_outputs, info.output);
    zxdg_output_v1_add_listener(info.xdg_output, &kXdgOutputListener, &info);
}

// Binds the lower of the two versions: offered 2 and wanted 4 gives 2, offered 6 and wanted 4
// gives 4. Asking for more than is offered is a protocol error, and going above wanted could bring
// events our listeners have no entry for.
template <class T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
        uint32_t wanted) {
    return static_cast<T*>(
        wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

}  // namespace

// ---- the thread's loop: work from other threads, pending paste writes ----
struct WaylandConnection::Loop {
    int wake = -1;  // eventfd: work was queued
    std::mutex mutex;
    std::deque<std::function<void()>> work;  // under mutex
    bool ended = false;                      // under mutex: the thread has stopped
    std::string end_reason;                  // under mutex
    // A paste under way. It owns fd and a share of the bytes; done counts the bytes already
    // written.
    struct Write {
        int fd;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::size_t done = 0;
    };
    std::vector<Write> writes;  // connection thread only
    // Read without the mutex in run(), which is sound because open() does not return before it is
    // set.
    std::thread::id thread;     // set once the thread runs
};

struct RegistryEvents {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto& self = *static_cast<WaylandConnection*>(data);
        auto& g = self.globals_;
        const std::string_view iface(interface);
        if (iface == wl_shm_interface.name) {
            g.shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
        } else if (iface == wl_seat_interface.name && !g.seat) {
            // Only the first seat announced is bound; later ones are ignored.
            g.seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 1);
        } else if (iface == zxdg_output_manager_v1_interface.name) {
            g.xdg_outputs = bind<zxdg_output_manager_v1>(
                registry, name, &zxdg_output_manager_v1_interface, version, 3);
            // Outputs announced before the manager get their xdg-output now; later ones get it as
            // they are added.
            for (auto& info : self.outputs_) watch_xdg_output(g, *info);
        } else if (iface == wl_output_interface.name) {
            // On the heap because the listeners keep this address: it must not change when
            // outputs_ grows.
            auto info = std::make_unique<OutputInfo>();
            info->global = name;
            info->output = bind<wl_output>(registry, name, &wl_output_interface, version, 4);
            wl_output_add_listener(info->output, &kOutputListener, info.get());
            watch_xdg_output(g, *info);
            self.outputs_.push_back(std::move(info));
        } else if (iface == proto::screencopy_manager.name) {
            g.screencopy = bind<wl_proxy>(registry, name, &proto::screencopy_manager, version, 3);
        } else if (iface == proto::virtual_keyboard_manager.name) {
            g.virtual_keyboard =
                bind<wl_proxy>(registry, name, &proto::virtual_keyboard_manager, version, 1);
        } else if (iface == proto::ext_data_control.manager->name) {
            // The standard one wins over the wlroots one where both exist.
            g.data_control =
                bind<wl_proxy>(registry, name, proto::ext_data_control.manager, version, 1);
            g.data_control_family = &proto::ext_data_control;
        } else if (iface == proto::wlr_data_control.manager->name && !g.data_control) {
            // Taken only while no data control is bound, whereas the branch above replaces one. So
            // the ext protocol is used whichever of the two is announced first.
            g.data_control =
                bind<wl_proxy>(registry, name, proto::wlr_data_control.manager, version, 2);
            g.data_control_family = &proto::wlr_data_control;
        }
    }
    // name is the registry's number for the global, not the output's name. The proxies are
    // destroyed before the OutputInfo is freed, so no event can reach it afterwards. Other kinds
    // of globals match nothing here.
    static void global_remove(void* data, wl_registry*, uint32_t name) {
        auto& outputs = static_cast<WaylandConnection*>(data)->outputs_;
        std::erase_if(outputs, [name](const std::unique_ptr<OutputInfo>& info) {
            if (info->global != name) return false;
            if (info->xdg_output) zxdg_output_v1_destroy(info->xdg_output);
            wl_output_destroy(info->output);
            return true;
        });
    }
};

namespace {
const wl_registry_listener kRegistryListener{RegistryEvents::global, RegistryEvents::global_remove};
}

// Connects on the caller's thread, so a failure is returned directly, and then starts the loop.
std::expected<std::shared_ptr<WaylandConnection>, std::string> WaylandConnection::open(
    threads::Runner& runner) {
    std::shared_ptr<WaylandConnection> self(new WaylandConnection());
    if (auto connected = self->connect(); !connected) return std::unexpected(connected.error());
    self->loop_->thread = {};
    std::promise<void> running;
    auto ran = running.get_future();
    // The captured self keeps the connection alive until serve() returns, even if every other
    // owner has let go.
    auto started = runner.start_thread("wayland", [self, running = std::move(running)]() mutable {
        self->loop_->thread = std::this_thread::get_id();
        running.set_value();
        self->serve();
    });
    if (!started) return std::unexpected(started.error());
    // Without this wait, a caller could use run() while the thread id is still being written.
    ran.wait();
    return self;
}

// Runs before the thread exists, so the handlers called by the round trips fill globals_ and
// outputs_ on the calling thread without locking.
std::expected<void, std::string> WaylandConnection::connect() {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return std::unexpected("Keine Verbindung zum Wayland-Compositor: " +
                               std::string(std::strerror(errno)));
    loop_ = std::make_unique<Loop>();
    // Non-blocking, so neither a caller signalling work nor the loop resetting the counter can get
    // stuck on it.
    loop_->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (loop_->wake < 0) return std::unexpected(std::string(std::strerror(errno)));
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // Globals first, then what the outputs and xdg-outputs say of themselves.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
        return std::unexpected(lost(std::strerror(wl_display_get_error(display_))));
    // A feature counts only if its companion is there too: screencopy needs shared memory for its
    // buffers, the other two need a seat.
    has_screencopy_ = globals_.screencopy && globals_.shm;
    has_virtual_keyboard_ = globals_.virtual_keyboard && globals_.seat;
    has_data_control_ = globals_.data_control && globals_.seat;
    return {};
}

WaylandConnection::~WaylandConnection() {
    // The thread holds a reference while it runs: here it has ended.
    if (loop_ && loop_->wake >= 0) close(loop_->wake);
    if (display_) wl_display_disconnect(display_);
}

// Executes fn on the connection's thread and returns when it is done, so fn may refer to the
// caller's locals. On an error fn has not run at all.
std::expected<void, std::string> WaylandConnection::run(std::function<void()> fn) {
    // Queueing from the connection's own thread would deadlock: it would wait for work that only
    // it can do.
    if (std::this_thread::get_id() == loop_->thread) {
        fn();
        return {};
    }
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        std::lock_guard lock(loop_->mutex);
        // Checked under the same lock that serve() takes to set ended, so work is either refused
        // here or certain to be run.
        if (loop_->ended) return std::unexpected(lost(loop_->end_reason));
        loop_->work.emplace_back([fn = std::move(fn), done] {
            fn();
            done->set_value();
        });
    }
    // Sent after the work is queued, so the loop finds it on waking. A failed write can be
    // ignored: the counter is then full, and the eventfd is readable anyway.
    const uint64_t one = 1;
    (void)!write(loop_->wake, &one, sizeof one);
    finished.wait();
    return {};
}

// Handles events until done() holds; false means the display failed or the limit passed. Must run
// on the connection's thread. Any listener may be called meanwhile, so state read before the call
// can have changed after it.
bool WaylandConnection::dispatch_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDispatchLimit;
    const int fd = wl_display_get_fd(display_);
    while (!done()) {
        // Events already read from the socket are handled first; polling for them would wait for
        // bytes that are no longer there.
        if (wl_display_dispatch_pending(display_) < 0) return false;
        if (done()) return true;
        // libwayland refuses to prepare a read while events are queued. Once prepared, the read
        // must be either carried out or cancelled on every path out.
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0) return false;
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display_);
            return false;
        }
        if (wl_display_read_events(display_) < 0) return false;
    }
    return true;
}

void WaylandConnection::write_later(int fd, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    // A reader that stops taking data must not block the thread that serves everything else.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    loop_->writes.push_back({fd, std::move(bytes)});
}

// The loop of the connection's thread. It ends only when the display or poll fails, and then
// settles what is still open.
void WaylandConnection::serve() {
    auto& loop = *loop_;
    const int fd = wl_display_get_fd(display_);
    std::string reason;
    std::vector<pollfd> fds;
    for (;;) {
        bool failed = false;
        while (!failed && wl_display_prepare_read(display_) != 0)
            failed = wl_display_dispatch_pending(display_) < 0;
        if (failed) {
            reason = std::strerror(wl_display_get_error(display_));
            break;
        }
        // EAGAIN only says the socket is full: libwayland keeps the rest of the requests for a
        // later flush.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            reason = std::strerror(errno);
            break;
        }
        // Slots 0 and 1 are fixed, the display and the eventfd. The list is built anew on each
        // pass because pending writes come and go.
        fds.assign({{fd, POLLIN, 0}, {loop.wake, POLLIN, 0}});
        for (const auto& w : loop.writes) fds.emplace_back(pollfd{w.fd, POLLOUT, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display_);
            reason = std::strerror(errno);
            break;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display_) < 0) {
                reason = std::strerror(errno);
                break;
            }
        } else {
            // Woken by something else, so the prepared read is given back before events are
            // dispatched.
            wl_display_cancel_read(display_);
        }
        if (wl_display_dispatch_pending(display_) < 0) {
            reason = std::strerror(wl_display_get_error(display_));
            break;
        }
        // Paste writes: as much as each reader takes now; done or failed ones close.
        for (std::size_t i = 0; i < loop.writes.size(); ++i) {
            auto& w = loop.writes[i];
            if (!(fds[2 + i].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
            const ssize_t n = ::write(w.fd, w.bytes->data() + w.done, w.bytes->size() - w.done);
            // A pipe often takes only a part: of 100000 bytes it may accept 65536, and the
            // remaining 34464 follow once poll reports room again.
            if (n > 0) w.done += static_cast<std::size_t>(n);
            // Closing tells the reader that the paste is complete. Empty content closes at the
            // first attempt, since done and size are both 0.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || w.done == w.bytes->size()) {
                close(w.fd);
                w.fd = -1;
            }
        }
        std::erase_if(loop.writes, [](const Loop::Write& w) { return w.fd < 0; });
        if (fds[1].revents & POLLIN) {
            // One read resets the counter however many callers signalled. It comes before the
            // swap: work queued after the swap signals again and wakes the next poll, while the
            // opposite order could swallow that signal.
            uint64_t count = 0;
            (void)!read(loop.wake, &count, sizeof count);
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(loop.mutex);
                work.swap(loop.work);
            }
            // Run without the lock, so other threads can go on queueing, and a function that calls
            // run() itself is executed inline.
            for (auto& fn : work) fn();
        }
    }
    KM_LOG_WARN(kTarget, "{}", lost(reason));
    // Readers of unfinished pastes get an end of file instead of waiting on a pipe nobody fills.
    for (const auto& w : loop.writes) close(w.fd);
    loop.writes.clear();
    std::deque<std::function<void()>> left;
    {
        // Setting ended and taking the queue happen under one lock, so no work can slip in between
        // and leave its caller waiting forever.
        std::lock_guard lock(loop.mutex);
        loop.ended = true;
        loop.end_reason = reason;
        left.swap(loop.work);
    }
    // Work queued before the end still answers its caller; it sees a failed display.
    for (auto& fn : left) fn();
}

}  // namespace kelpmoor_lib::platform::wayland
