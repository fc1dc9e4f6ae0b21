/*
 * Sets and reads the clipboard over the compositor's data-control protocol, touching its protocol
 * objects on the connection's thread. Listeners keep State current: an offer is announced,
 * collects its types, and may then become the selection. Setting text or an image publishes a
 * source that holds the bytes; each paste then arrives as a send request and is handed to the
 * connection as a queued write. Reading has the selected offer write into a pipe, which the
 * calling thread drains while the connection's thread stays free.
 */
#include "platform/wayland/wl_clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>

#include "image/decode.hpp"
#include "image/encode.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

// Bounds a whole paste rather than a single read, so a source that trickles its bytes cannot keep
// the reader waiting on and on.
constexpr std::chrono::milliseconds kReadLimit{5000};
// These names are all served the same bytes: source_send checks the name but converts nothing.
constexpr std::array kTextTypes{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                "TEXT"};
// What a paste of ours takes, best first; the other image types are decoded and made PNG.
constexpr std::array kImageTypes{"image/png", "image/jpeg", "image/bmp",
                                 "image/gif", "image/webp", "image/tiff"};
constexpr const char* kLostDevice = "Die Zwischenablage des Compositors ist nicht mehr da";

// libwayland takes a listener as a bare array of function pointers and keeps its address without
// copying it. A Listener must therefore hold handlers only, in the protocol's event order, and
// outlive the proxy, as the namespace constants passed here do.
template <class Listener>
void listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl_proxy_add_listener(
        proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

}  // namespace

struct DataControlClipboard::State {
    struct Source {
        State* state = nullptr;
        wl_proxy* proxy = nullptr;
        std::vector<std::string> types;
        // Shared with the queued paste writes, so a paste under way can finish after the source is
        // dropped.
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        bool cancelled = false;
    };

    WaylandConnection* connection = nullptr;
    const proto::DataControl* family = nullptr;
    wl_proxy* device = nullptr;
    std::map<wl_proxy*, std::vector<std::string>> offers;  // announced, with their types
    wl_proxy* selection = nullptr;                         // the clipboard's offer now
    std::unique_ptr<Source> source;                        // ours, until another takes over

    // Null stands for an empty clipboard and is ignored, so callers can pass selection unchecked.
    void forget_offer(wl_proxy* offer) {
        if (!offer) return;
        offers.erase(offer);
        proto::offer_destroy(offer);
    }
    // The proxy goes first: once it is destroyed, libwayland delivers no more events for it, and
    // no handler can be given a freed Source.
    void drop_source() {
        if (!source) return;
        proto::source_destroy(source->proxy);
        source.reset();
    }
};

namespace {

using State = DataControlClipboard::State;

void offer_type(void* data, wl_proxy* offer, const char* type) {
    static_cast<State*>(data)->offers[offer].emplace_back(type);
}
const proto::DataOfferListener kOfferListener{offer_type};

void device_offer(void* data, wl_proxy*, wl_proxy* offer) {
    auto& s = *static_cast<State*>(data);
    // Makes an entry even for an offer that names no types. The listener has to be attached within
    // this handler, because the type events follow directly and would be dropped without one.
    s.offers[offer];
    listen(offer, kOfferListener, &s);
}
// A null offer means the clipboard is empty. The previous offer is released only if it differs,
// since the same proxy named again must stay usable.
void device_selection(void* data, wl_proxy*, wl_proxy* offer) {
    auto& s = *static_cast<State*>(data);
    if (s.selection != offer) s.forget_offer(s.selection);
    s.selection = offer;
}
void device_finished(void* data, wl_proxy* device) {
    auto& s = *static_cast<State*>(data);
    s.forget_offer(s.selection);
    s.selection = nullptr;
    wl_proxy_destroy(device);
    // With no device, offer() fails with kLostDevice, and the destructor does not destroy the
    // proxy a second time.
    s.device = nullptr;
}
void device_primary(void* data, wl_proxy*, wl_proxy* offer) {
    // The primary selection is not ours to use: its offers are let go at once.
    if (offer) static_cast<State*>(data)->forget_offer(offer);
}
const proto::DataDeviceListener kDeviceListener{device_offer, device_selection, device_finished,
                                                device_primary};

void source_send(void* data, wl_proxy*, const char* type, int32_t fd) {
    auto& source = *static_cast<State::Source*>(data);
    if (std::ranges::find(source.types, std::string_view(type)) == source.types.end()) {
        // Closing at once gives the reader an end of file instead of a wait for data that will not
        // come.
        close(fd);
        return;
    }
    source.state->connection->write_later(fd, source.bytes);
}
// drop_source frees the Source that data points to, so nothing may touch it after that call.
void source_cancelled(void* data, wl_proxy*) {
    auto& source = *static_cast<State::Source*>(data);
    source.cancelled = true;
    // Another client owns the clipboard now: ours is gone for good.
    if (source.state->source.get() == &source) source.state->drop_source();
}
const proto::DataSourceListener kSourceListener{source_send, source_cancelled};

// Everything the pipe holds until its writer closes it, at most limit in all.
std::optional<std::vector<uint8_t>> read_all(int fd, std::chrono::milliseconds limit) {
    // A fixed deadline, so that interrupted polls and slow writers use up one shared limit instead
    // of starting it anew.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0) return std::nullopt;
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        // End of file is the only success. A writer that closes without sending anything yields an
        // empty vector, not nullopt.
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Checked after each chunk, so memory use passes the limit by less than one chunk before
        // the paste is given up.
        if (bytes.size() > image::kMaxImageFileBytes) return std::nullopt;
    }
}

}  // namespace

DataControlClipboard::DataControlClipboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)), state_(std::make_unique<State>()) {
    (void)connection_->run([this] {
        const auto& g = connection_->globals();
        state_->connection = connection_.get();
        state_->family = g.data_control_family;
        // Created on the connection's thread, which also dispatches events, so none for the device
        // can be handled before its listener is attached.
        state_->device = proto::get_data_device(*g.data_control_family, g.data_control, g.seat);
        listen(state_->device, kDeviceListener, state_.get());
    });
}

// Torn down on the connection's thread, so no handler can be using State meanwhile; run() returns
// only when that is done.
DataControlClipboard::~DataControlClipboard() {
    (void)connection_->run([this] {
        state_->drop_source();
        state_->forget_offer(state_->selection);
        if (state_->device) wl_proxy_destroy(state_->device);
        state_.reset();
    });
}

// Publishes bytes under the given types and waits for the compositor's answer. The lambda may
// capture locals by reference because run() blocks until it has finished.
clipboard::Result DataControlClipboard::offer(std::vector<const char*> types,
                                              std::shared_ptr<const std::vector<uint8_t>> bytes) {
    clipboard::Result result;
    auto ran = connection_->run([&] {
        auto& s = *state_;
        if (!s.device) {
            result = std::unexpected(std::string(kLostDevice));
            return;
        }
        auto source = std::make_unique<State::Source>();
        source->state = &s;
        source->bytes = std::move(bytes);
        source->proxy = proto::create_data_source(*s.family, connection_->globals().data_control);
        listen(source->proxy, kSourceListener, source.get());
        for (const char* type : types) {
            proto::source_offer(source->proxy, type);
            source->types.emplace_back(type);
        }
        proto::device_set_selection(s.device, source->proxy);
        // The old source goes only after the new one is the selection; destroying it earlier could
        // leave the clipboard empty in between.
        s.drop_source();
        // Moving the unique_ptr leaves the object where it is, so the listener's pointer stays
        // good. If source_cancelled frees it during the wait below, mine dangles; only its address
        // is compared afterwards.
        State::Source& mine = *source;
        s.source = std::move(source);
        // Ours once the compositor has handled the request and not cancelled it at once.
        bool synced = false;
        wl_callback* sync = wl_display_sync(connection_->display());
        static const wl_callback_listener kSynced{
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(sync, &kSynced, &synced);
        // Handlers run inside this call, so a cancellation sent before the sync answer has already
        // reset s.source when it returns.
        const bool answered = connection_->dispatch_until([&] { return synced; });
        wl_callback_destroy(sync);
        if (!answered)
            result = std::unexpected(std::string("Der Compositor antwortet nicht"));
        else if (s.source.get() != &mine)
            result = std::unexpected(std::string("Ein anderes Programm hat die Zwischenablage"));
    });
    if (!ran) return std::unexpected(ran.error());
    return result;
}

clipboard::Result DataControlClipboard::set_png(std::vector<uint8_t> png, uint32_t, uint32_t) {
    return offer({"image/png"}, std::make_shared<const std::vector<uint8_t>>(std::move(png)));
}

clipboard::Result DataControlClipboard::set_text(std::string text) {
    return offer({kTextTypes.begin(), kTextTypes.end()},
                 std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()));
}

// Picks the type on the connection's thread, then reads and converts on the caller's. An empty
// type afterwards means no offer, no known image type or no pipe.
std::optional<std::vector<uint8_t>> DataControlClipboard::read_png() {
    int fds[2] = {-1, -1};
    std::string type;
    auto ran = connection_->run([&] {
        auto& s = *state_;
        auto found = s.offers.find(s.selection);
        if (!s.selection || found == s.offers.end()) return;
        // Our order decides, not the offer's: one listing image/bmp before image/jpeg is read as
        // JPEG.
        for (const char* wanted : kImageTypes) {
            if (std::ranges::find(found->second, std::string_view(wanted)) == found->second.end())
                continue;
            if (pipe2(fds, O_CLOEXEC) != 0) return;
            type = wanted;
            proto::offer_receive(s.selection, wanted, fds[1]);
            wl_display_flush(connection_->display());
            // Our own write end must be closed, or read_all would never see the end of file and
            // would run into its time limit.
            close(fds[1]);
            return;
        }
    });
    if (!ran || type.empty()) return std::nullopt;
    // Read here, not on the connection's thread: when the offer is our own, that thread
    // writes it.
    auto bytes = read_all(fds[0], kReadLimit);
    close(fds[0]);
    // PNG is passed through undecoded, so its bytes are exactly what the source sent; a failed
    // read returns here as nullopt too.
    if (!bytes || type == "image/png") return bytes;
    auto decoded = image::decode_image(*bytes);
    if (!decoded) return std::nullopt;
    auto png = image::encode_image(decoded->image, false);
    if (!png) return std::nullopt;
    return std::move(*png);
}

}  // namespace kelpmoor_lib::platform::wayland
