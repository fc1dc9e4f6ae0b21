/*
 * Receives a screen's PipeWire stream on a loop thread and hands the recording thread one frame a
 * tick. connect() sets up the connection; from then on callbacks agree on a format, map buffers,
 * and copy each frame's crop into a slot whose number goes to the FramePacer. newest() lets the
 * pacer choose and returns a view into the chosen slot. The mutex guards the slot numbers, pacer,
 * counters and failure, while pixels are copied outside it, since a slot being filled belongs to
 * the loop thread alone. The first failure stays and ends every later read.
 */
#include "platform/wayland/pw_stream.hpp"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "platform/capture_thread.hpp"
#include "platform/wayland/pw_dmabuf.hpp"
#include "platform/wayland/pw_frames.hpp"
#include "platform/wayland/pw_pacing.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kBroken = "Der Bildschirmstrom ist abgebrochen";
// Frames may arrive up to one recording frame after they were shown and still be placed at
// their time; the recording shows the screen that much later.
constexpr int64_t kPacingDelay = kFramePeriod.count();
// The frame shown, the ones waiting for their tick, and the one being copied in.
constexpr std::size_t kSlots = 4;

// Arrivals must be on the same clock as the ticks newest() passes to the pacer, or no frame would
// be placed rightly.
int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Asks for BGRx/BGRA/RGBx/RGBA video; with_modifier asks for it as linear DMA-BUF.
const spa_pod* video_format(spa_pod_builder& b, const StreamWanted& wanted, bool with_modifier) {
    // Only a preference within the range below; an unknown display size, 0, asks for 1920 × 1080.
    spa_rectangle size_default =
        SPA_RECTANGLE(wanted.display_width ? wanted.display_width : 1920,
                      wanted.display_height ? wanted.display_height : 1080);
    spa_rectangle size_min = SPA_RECTANGLE(1, 1);
    spa_rectangle size_max = SPA_RECTANGLE(16384, 16384);
    spa_fraction rate_default = SPA_FRACTION(30, 1);
    // A rate of 0/1 stands for a variable one, so a producer that sends frames only on a change
    // can agree too.
    spa_fraction rate_min = SPA_FRACTION(0, 1);
    spa_fraction rate_max = SPA_FRACTION(1000, 1);
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    // In an enum choice the first value is the default and the rest are the alternatives, so BGRx
    // stands twice and the count is 5.
    spa_pod_builder_add(
        &b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max), 0);
    if (with_modifier) {
        // Mandatory: a producer that cannot share linear buffers offers the plain format.
        spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY);
        // A single value, not a choice: tiled layouts would not give copy_crop the plain rows it
        // reads.
        spa_pod_builder_long(&b, static_cast<int64_t>(kLinearModifier));
    }
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame));
}

// pw_init concerns the whole process, while streams may be connected from several threads.
void init_pipewire() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

// Each callback gets this struct's address, and the hooks are linked into PipeWire's lists, so it
// must not move while the stream lives; the unique_ptr keeps it in place.
struct PipeWireStream::State {
    StreamWanted wanted;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook core_listener{};
    spa_hook registry_listener{};
    spa_hook stream_listener{};
    // Signalled by add_buffer to run offer_formats from the loop.
    spa_source* renegotiate = nullptr;

    // The loop thread's own.
    std::optional<geometry::PixelRect> crop;
    StreamPixels pixels = StreamPixels::Bgrx;
    uint32_t stream_width = 0;
    bool dmabuf = false;          // the format agreed on shares DMA-BUF
    bool dmabuf_refused = false;  // one could not be mapped: shared memory from now on

    // Frames in slots; a slot is either free, waiting in the pacer, the one shown, or being
    // copied into by the loop thread, which alone touches it then.
    std::array<std::vector<uint8_t>, kSlots> slots;

    // Shared with the reader.
    mutable std::mutex mutex;
    // Notified for a new frame and for a failure alike, so a waiter must check both.
    std::condition_variable arrived;
    FramePacer pacer{kPacingDelay};
    std::vector<uint32_t> free_slots = [] {
        std::vector<uint32_t> all(kSlots);
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }();
    // Kept out of free_slots while shown, so the view newest() gave out is not overwritten.
    std::optional<uint32_t> shown;
    uint64_t received = 0;
    uint64_t dmabuf_received = 0;
    std::optional<std::string> failure;

    // The size of the recording's frame, not of the crop, which may differ when the stream is
    // scaled.
    std::size_t frame_bytes() const {
        return std::size_t{wanted.rect.width} * wanted.rect.height * 4;
    }

    // Keeps the first text, as later errors are often mere results of it, and wakes
    // wait_first_frame so that it need not sit out its limit.
    void fail(std::string text) {
        {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::move(text);
        }
        arrived.notify_all();
    }

    // Runs at each agreed format, also after offer_formats, and answers with the buffers and
    // metadata wanted for it. Crop, byte order and fallback stride all change here, on the thread
    // that reads them in take().
    void format_changed(const spa_pod* param) {
        uint32_t media_type = 0, media_subtype = 0;
        if (spa_format_parse(param, &media_type, &media_subtype) < 0 ||
            media_type != SPA_MEDIA_TYPE_video || media_subtype != SPA_MEDIA_SUBTYPE_raw)
            return fail(std::string(kBroken) + ": unbekanntes Bildformat");
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0)
            return fail(std::string(kBroken) + ": unbekanntes Bildformat");
        // The flag is set only when the agreed format carries a modifier, which is the DMA-BUF
        // variant of video_format.
        dmabuf = (info.flags & SPA_VIDEO_FLAG_MODIFIER) != 0;
        pixels = info.format == SPA_VIDEO_FORMAT_RGBx || info.format == SPA_VIDEO_FORMAT_RGBA
                     ? StreamPixels::Rgbx
                     : StreamPixels::Bgrx;
        stream_width = info.size.width;
        // Empty for a stream smaller than 2 × 2: take() then skips its frames.
        crop = stream_crop(wanted.rect, wanted.display_width, wanted.display_height,
                           info.size.width, info.size.height);
        uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[2];
        // dataType is a bit mask of the memory kinds accepted. Exactly the kind that fits the
        // agreed format is asked for: DMA-BUF with a modifier, else plain or shared memory.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int(dmabuf ? (1 << SPA_DATA_DmaBuf)
                                            : (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        // The header carries the pts; without it the pacer can only go by arrival.
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
            SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
            SPA_POD_Int(sizeof(struct spa_meta_header))));
        pw_stream_update_params(stream, params, 2);
    }

    // Maps a DMA-BUF as it comes; one that cannot be mapped turns the stream to shared memory.
    void add_buffer(pw_buffer* buffer) {
        spa_buffer* buf = buffer->buffer;
        // Other memory is mapped by PipeWire itself (PW_STREAM_FLAG_MAP_BUFFERS); user_data stays
        // null and take() reads d.data.
        if (buf->n_datas < 1 || buf->datas[0].type != SPA_DATA_DmaBuf) return;
        const spa_data& d = buf->datas[0];
        auto mapped = DmaBufMapping::map(static_cast<int>(d.fd), d.mapoffset, d.maxsize);
        if (!mapped) {
            // The event defers the new offer until this callback is over. Testing the flag before
            // setting it signals once, even if all of, say, 8 buffers fail.
            if (!dmabuf_refused) pw_loop_signal_event(pw_thread_loop_get_loop(loop), renegotiate);
            dmabuf_refused = true;
            return;
        }
        // nothrow, as no exception may pass through PipeWire's C. On null the mapping is undone at
        // the end of this function, and take() treats the buffer as unmapped.
        buffer->user_data = new (std::nothrow) DmaBufMapping(std::move(*mapped));
    }

    // Pairs with add_buffer: the mapping ends with the buffer. For shared memory user_data is
    // null, and deleting null does nothing.
    static void remove_buffer(pw_buffer* buffer) {
        delete static_cast<DmaBufMapping*>(buffer->user_data);
        buffer->user_data = nullptr;
    }

    // Offers the formats again, without DMA-BUF once one could not be mapped.
    void offer_formats() {
        // Both formats are built into this one block, which must outlive the update call below
        // since params point into it.
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[2];
        uint32_t count = 0;
        if (!dmabuf_refused) params[count++] = video_format(b, wanted, true);
        params[count++] = video_format(b, wanted, false);
        pw_stream_update_params(stream, params, count);
    }

    // The slot returned is in no list, so it is the caller's alone until it goes to the pacer or
    // back to free_slots; a path that did neither would lose it for good.
    std::optional<uint32_t> free_slot() {
        std::lock_guard lock(mutex);
        // With one slot shown and three waiting, none is free.
        if (free_slots.empty()) {
            // The oldest waiting frame gives way: a tick would pass over it soonest.
            auto oldest = pacer.drop_oldest();
            if (!oldest) return std::nullopt;
            free_slots.push_back(*oldest);
        }
        const uint32_t slot = free_slots.back();
        free_slots.pop_back();
        return slot;
    }

    // Copies one buffer's crop into a slot and enters it in the pacer. A buffer that cannot be
    // used is skipped without an error, so the recording keeps its last frame; process() gives the
    // buffer back either way.
    void take(pw_buffer* buffer, int64_t arrival) {
        spa_buffer* buf = buffer->buffer;
        if (!crop || buf->n_datas < 1) return;
        const spa_data& d = buf->datas[0];
        const auto* mapping = static_cast<const DmaBufMapping*>(buffer->user_data);
        const uint8_t* data = mapping ? mapping->data() : static_cast<const uint8_t*>(d.data);
        if (!data || !d.chunk || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) return;
        // A buffer without pixels carries only a pointer move: the last frame stays.
        if (d.chunk->size == 0) return;
        // Offset and size come from the producer and are cut to the buffer: with maxsize 1000,
        // offset 200 and size 900 leave 800. If that is too little for the crop, copy_crop
        // refuses.
        const std::size_t offset = std::min<std::size_t>(d.chunk->offset, d.maxsize);
        const std::size_t size = std::min<std::size_t>(d.chunk->size, d.maxsize - offset);
        // Without a positive stride the rows are taken as packed, 4 bytes a pixel.
        const std::size_t stride = d.chunk->stride > 0 ? static_cast<std::size_t>(d.chunk->stride)
                                                       : std::size_t{stream_width} * 4;
        const auto slot = free_slot();
        if (!slot) return;
        std::vector<uint8_t>& into = slots[*slot];
        // Allocates on a slot's first use only, as the size stays the same for the whole stream.
        into.resize(frame_bytes());
        if (mapping) mapping->begin_read();
        // Done without the mutex, so a long copy does not hold up the reader's tick.
        const bool copied = copy_crop(data + offset, size, stride, pixels, *crop, wanted.rect.width,
                                      wanted.rect.height, into.data());
        if (mapping) mapping->end_read();
        std::optional<int64_t> pts;
        const auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(buf, SPA_META_Header, sizeof(spa_meta_header)));
        // A negative pts means none was given.
        if (header && header->pts >= 0) pts = header->pts;
        {
            std::lock_guard lock(mutex);
            if (!copied) {
                // Handed back here, or each refused frame would cost one of the few slots.
                free_slots.push_back(*slot);
                return;
            }
            // Only now may the reader see the slot: its pixels are complete, and the mutex makes
            // them visible to the other thread.
            pacer.arrived(*slot, pts, arrival);
            ++received;
            if (mapping) ++dmabuf_received;
        }
        arrived.notify_all();
    }

    // Every frame goes to the pacer: one that came late still shows at its time.
    void process() {
        // One time for the whole batch: frames delivered together did arrive together, and their
        // pts tells them apart.
        const int64_t arrival = monotonic_ns();
        while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
            take(b, arrival);
            // Skipped buffers go back as well, otherwise the producer would run out of them.
            pw_stream_queue_buffer(stream, b);
        }
    }
};

namespace {

using State = PipeWireStream::State;

void on_core_error(void* data, uint32_t id, int, int res, const char* message) {
    // Errors of single objects are left out here; the stream reports its own through
    // on_state_changed.
    if (id != PW_ID_CORE) return;
    static_cast<State*>(data)->fail("PipeWire: " +
                                    std::string(message ? message : spa_strerror(res)));
}

void on_global_remove(void* data, uint32_t id) {
    // The registry reports every object removed, so only the recorded node's id counts.
    auto& state = *static_cast<State*>(data);
    // The producer went away: the display's session ended.
    if (id == state.wanted.node) state.fail(kBroken);
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state now, const char* error) {
    auto& state = *static_cast<State*>(data);
    if (now == PW_STREAM_STATE_ERROR)
        state.fail(std::string(kBroken) + (error ? ": " + std::string(error) : std::string()));
}

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
    // A null param means the format was cleared; the values of the last one stay until the next is
    // agreed.
    if (param && id == SPA_PARAM_Format) static_cast<State*>(data)->format_changed(param);
}

void on_process(void* data) {
    auto& state = *static_cast<State*>(data);
    // No exception may cross PipeWire's C: a frame that finds no memory ends the stream.
    try {
        state.process();
    } catch (const std::exception& e) {
        state.fail(std::string(kBroken) + ": " + e.what());
    }
}

void on_add_buffer(void* data, pw_buffer* buffer) { static_cast<State*>(data)->add_buffer(buffer); }

void on_remove_buffer(void*, pw_buffer* buffer) { State::remove_buffer(buffer); }

void on_renegotiate(void* data, uint64_t) { static_cast<State*>(data)->offer_formats(); }

// PipeWire keeps a pointer to such a table rather than a copy, so all three are static. Events
// left null are not called.
const pw_core_events kCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = on_core_error;
    return e;
}();

const pw_registry_events kRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global_remove = on_global_remove;
    return e;
}();

const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = on_state_changed;
    e.param_changed = on_param_changed;
    e.process = on_process;
    e.add_buffer = on_add_buffer;
    e.remove_buffer = on_remove_buffer;
    return e;
}();

}  // namespace

// Builds loop, context, core, registry and stream in that order. The object exists before the
// first of them, so an early return lets its destructor release whatever was made. Until
// connect_fd has the descriptor, each failure closes it by hand; a negative fd means the user's
// default PipeWire service.
std::expected<std::unique_ptr<PipeWireStream>, std::string> PipeWireStream::connect(
    const StreamWanted& wanted) {
    init_pipewire();
    auto state = std::make_unique<State>();
    state->wanted = wanted;
    std::unique_ptr<PipeWireStream> made(new PipeWireStream(std::move(state)));
    State& s = *made->state_;
    auto failed = [&](const char* what) -> std::unexpected<std::string> {
        return std::unexpected("PipeWire: " + std::string(what));
    };
    s.loop = pw_thread_loop_new("tovrin-pw", nullptr);
    if (!s.loop) {
        if (wanted.fd >= 0) close(wanted.fd);
        return failed("keine Ereignisschleife");
    }
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (!s.context) {
        if (wanted.fd >= 0) close(wanted.fd);
        return failed("kein Kontext");
    }
    if (pw_thread_loop_start(s.loop) < 0) {
        if (wanted.fd >= 0) close(wanted.fd);
        return failed("die Ereignisschleife startet nicht");
    }
    // The loop thread is running now, so PipeWire calls need its lock, and no callback sees a
    // half-built State. Failures below unlock first, because the destructor stops that thread and
    // waits for it, which would hang while the lock is held.
    pw_thread_loop_lock(s.loop);
    // connect_fd takes the descriptor over, also when it fails.
    s.core = wanted.fd >= 0 ? pw_context_connect_fd(s.context, wanted.fd, nullptr, 0)
                            : pw_context_connect(s.context, nullptr, 0);
    if (!s.core) {
        pw_thread_loop_unlock(s.loop);
        return failed("keine Verbindung zum Dienst");
    }
    pw_core_add_listener(s.core, &s.core_listener, &kCoreEvents, &s);
    s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    // Without a registry the recording still works; only the notice that the node went away is
    // missing.
    if (s.registry)
        pw_registry_add_listener(s.registry, &s.registry_listener, &kRegistryEvents, &s);
    // DONT_RECONNECT keeps the stream from being linked to another source once its own is gone,
    // which would record the wrong picture.
    s.stream = pw_stream_new(
        s.core, "tovrin-recording",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Screen", PW_KEY_NODE_NAME, "tovrin-recording",
                          PW_KEY_NODE_DONT_RECONNECT, "true", nullptr));
    if (!s.stream) {
        pw_thread_loop_unlock(s.loop);
        return failed("kein Strom");
    }
    pw_stream_add_listener(s.stream, &s.stream_listener, &kStreamEvents, &s);
    // Made before the stream connects, since add_buffer may signal it from then on.
    s.renegotiate = pw_loop_add_event(pw_thread_loop_get_loop(s.loop), on_renegotiate, &s);

    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // DMA-BUF first, where the producer offers it; shared memory otherwise.
    const spa_pod* params[2] = {video_format(b, wanted, true), video_format(b, wanted, false)};
    // Without PW_STREAM_FLAG_RT_PROCESS, process runs on the loop thread like the other callbacks,
    // which is why crop and pixels need no lock. Success only means the request went out;
    // wait_first_frame shows whether pictures come.
    const int connected = pw_stream_connect(
        s.stream, PW_DIRECTION_INPUT, wanted.node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 2);
    pw_thread_loop_unlock(s.loop);
    if (connected < 0) return std::unexpected("PipeWire: " + std::string(spa_strerror(connected)));
    return made;
}

PipeWireStream::PipeWireStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Takes down whatever connect() got to make, so each handle may be null. The stream goes first,
// under the lock, while its core still exists. The thread is stopped after unlocking, and only
// then do the context and the loop it uses go.
PipeWireStream::~PipeWireStream() {
    State& s = *state_;
    if (s.loop) {
        pw_thread_loop_lock(s.loop);
        if (s.stream) pw_stream_destroy(s.stream);
        if (s.renegotiate) pw_loop_destroy_source(pw_thread_loop_get_loop(s.loop), s.renegotiate);
        if (s.registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
        if (s.core) pw_core_disconnect(s.core);
        pw_thread_loop_unlock(s.loop);
        pw_thread_loop_stop(s.loop);
    }
    if (s.context) pw_context_destroy(s.context);
    if (s.loop) pw_thread_loop_destroy(s.loop);
}

std::expected<void, std::string> PipeWireStream::wait_first_frame(std::chrono::milliseconds limit) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // The condition is checked before sleeping, so a frame or failure that came before this call
    // counts too.
    s.arrived.wait_for(lock, limit, [&] { return s.received > 0 || s.failure; });
    if (s.failure) return std::unexpected(*s.failure);
    if (s.received == 0) return std::unexpected(std::string("Der Bildschirm liefert keine Bilder"));
    return {};
}

// For one reader thread. The view points into a slot and holds until the next call, which may free
// that slot for the loop thread.
std::expected<FrameView, std::string> PipeWireStream::newest(int64_t time) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.failure) return std::unexpected(*s.failure);
        // time counts in steps of 100 ns and the pacer in ns: 5 becomes 500.
        FramePacer::Pick pick = s.pacer.pick(time * 100);
        s.free_slots.insert(s.free_slots.end(), pick.passed.begin(), pick.passed.end());
        if (pick.shown) {
            // The old slot is freed only when another replaces it; with no pick the same frame is
            // returned again, under the new time.
            if (s.shown) s.free_slots.push_back(*s.shown);
            s.shown = pick.shown;
        }
    }
    // Read without the lock: shown changes only in this method, and the loop thread does not write
    // to a slot that is not free.
    if (!s.shown || s.slots[*s.shown].size() != s.frame_bytes())
        return std::unexpected(std::string("Der Bildschirm liefert keine Bilder"));
    return FrameView{s.slots[*s.shown].data(), std::size_t{s.wanted.rect.width} * 4,
                     s.wanted.rect.width, s.wanted.rect.height, time};
}

// Counts frames handed to the pacer, including those later dropped or passed over unseen.
uint64_t PipeWireStream::frames_received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

uint64_t PipeWireStream::dmabuf_frames_received() const {
    std::lock_guard lock(state_->mutex);
    return state_->dmabuf_received;
}

}  // namespace kelpmoor_lib::platform::wayland
