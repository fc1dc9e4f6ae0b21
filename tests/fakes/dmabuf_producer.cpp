// A screen as a compositor shares it over PipeWire in DMA-BUF: a video source node of
// WIDTH × HEIGHT BGRx at 30 frames a second whose buffers are DMA-BUF-typed and linear, each
// stamped with the time it was made (CLOCK_MONOTONIC). The memory is a memfd, which maps like
// a device's linear buffer (its read bracket answers ENOTTY). With "unmappable" the buffers
// cannot be mapped by the consumer and the plain shared-memory format is offered as well, as a
// GPU's buffers and a producer that can do both would. Pixel (x, y) is B = x mod 256,
// G = y mod 256, R = 0x40. Writes its node id to ID_FILE once it can be linked.
// Usage: dmabuf_producer ID_FILE WIDTH HEIGHT [unmappable]

#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Producer {
    std::string id_file;
    uint32_t width = 0, height = 0;
    bool unmappable = false;
    bool dmabuf = false;
    bool announced = false;
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};

    uint32_t stride() const { return width * 4; }
    uint32_t size() const { return stride() * height; }
};

const spa_pod* format(spa_pod_builder& b, const Producer& p, bool with_modifier) {
    spa_rectangle size = SPA_RECTANGLE(p.width, p.height);
    spa_fraction rate = SPA_FRACTION(30, 1);
    spa_pod_frame frame{};
    spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                        SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
                        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
                        SPA_POD_Fraction(&rate), 0);
    if (with_modifier) {
        spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_modifier, SPA_POD_PROP_FLAG_MANDATORY);
        spa_pod_builder_long(&b, 0);  // linear
    }
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame));
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state now, const char*) {
    auto& p = *static_cast<Producer*>(data);
    if (p.announced || (now != PW_STREAM_STATE_PAUSED && now != PW_STREAM_STATE_STREAMING)) return;
    const std::string partial = p.id_file + ".part";
    std::ofstream(partial) << pw_stream_get_node_id(p.stream) << "\n";
    std::rename(partial.c_str(), p.id_file.c_str());
    p.announced = true;
}

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
    auto& p = *static_cast<Producer*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    p.dmabuf = spa_pod_find_prop(param, nullptr, SPA_FORMAT_VIDEO_modifier) != nullptr;
    uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(p.size()), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(p.stride()), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(p.dmabuf ? 1 << SPA_DATA_DmaBuf : 1 << SPA_DATA_MemFd)));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
        SPA_POD_Int(sizeof(struct spa_meta_header))));
    pw_stream_update_params(p.stream, params, 2);
}

void on_add_buffer(void* data, pw_buffer* buffer) {
    auto& p = *static_cast<Producer*>(data);
    spa_data& d = buffer->buffer->datas[0];
    const uint32_t type = p.dmabuf ? SPA_DATA_DmaBuf : SPA_DATA_MemFd;
    if ((d.type & (1u << type)) == 0) return;
    const int fd = memfd_create("tovrin-test-screen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, p.size()) < 0) std::abort();
    void* map = mmap(nullptr, p.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) std::abort();
    int shared = fd;
    if (p.dmabuf && p.unmappable) {
        // The same memory opened write-only: the consumer's read-only mapping is refused.
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        shared = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (shared < 0) std::abort();
        close(fd);
    }
    d.type = type;
    d.flags = SPA_DATA_FLAG_READWRITE;
    d.fd = shared;
    d.mapoffset = 0;
    d.maxsize = p.size();
    d.data = map;
}

void on_remove_buffer(void* data, pw_buffer* buffer) {
    auto& p = *static_cast<Producer*>(data);
    spa_data& d = buffer->buffer->datas[0];
    if (d.data) munmap(d.data, p.size());
    if (d.fd >= 0) close(static_cast<int>(d.fd));
}

void on_process(void* data) {
    auto& p = *static_cast<Producer*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(p.stream);
    if (!buffer) return;
    spa_buffer* buf = buffer->buffer;
    spa_data& d = buf->datas[0];
    if (d.data) {
        auto* px = static_cast<uint8_t*>(d.data);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                uint8_t* at = px + std::size_t{y} * p.stride() + std::size_t{x} * 4;
                at[0] = static_cast<uint8_t>(x);
                at[1] = static_cast<uint8_t>(y);
                at[2] = 0x40;
                at[3] = 0xff;
            }
        d.chunk->offset = 0;
        d.chunk->size = p.size();
        d.chunk->stride = static_cast<int32_t>(p.stride());
        d.chunk->flags = 0;
    }
    if (auto* h = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buf, SPA_META_Header, sizeof(spa_meta_header)))) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        h->pts = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
        h->flags = 0;
        h->dts_offset = 0;
    }
    pw_stream_queue_buffer(p.stream, buffer);
}

void on_tick(void* data, uint64_t) {
    auto& p = *static_cast<Producer*>(data);
    if (pw_stream_get_state(p.stream, nullptr) == PW_STREAM_STATE_STREAMING)
        pw_stream_trigger_process(p.stream);
}

const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = on_state_changed;
    e.param_changed = on_param_changed;
    e.add_buffer = on_add_buffer;
    e.remove_buffer = on_remove_buffer;
    e.process = on_process;
    return e;
}();

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ID_FILE WIDTH HEIGHT [unmappable]\n", argv[0]);
        return 2;
    }
    pw_init(&argc, &argv);
    Producer p;
    p.id_file = argv[1];
    p.width = static_cast<uint32_t>(std::stoul(argv[2]));
    p.height = static_cast<uint32_t>(std::stoul(argv[3]));
    p.unmappable = argc > 4 && std::strcmp(argv[4], "unmappable") == 0;
    p.loop = pw_main_loop_new(nullptr);
    const std::string name = "tovrin-test-dmabuf-" + std::to_string(getpid());
    p.stream = pw_stream_new_simple(pw_main_loop_get_loop(p.loop), name.c_str(),
                                    pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                      PW_KEY_NODE_NAME, name.c_str(), nullptr),
                                    &kEvents, &p);
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[2] = {format(b, p, true), format(b, p, false)};
    if (pw_stream_connect(
            p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_ALLOC_BUFFERS),
            params, p.unmappable ? 2 : 1) < 0)
        return 1;
    spa_source* timer = pw_loop_add_timer(pw_main_loop_get_loop(p.loop), on_tick, &p);
    timespec period{0, 1'000'000'000 / 30};
    pw_loop_update_timer(pw_main_loop_get_loop(p.loop), timer, &period, &period, false);
    pw_main_loop_run(p.loop);
    return 0;
}
