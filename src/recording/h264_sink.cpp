/*
 * Encodes bottom-first BGRX frames to H.264 with libavcodec and muxes the packets into fragmented
 * MP4 through I/O callbacks on an open descriptor. begin must succeed before write, since it
 * builds the codec, the muxer and the one reused frame. write converts and stamps a frame and
 * hands it to encode, which moves finished packets on to the muxer. finalize drains the encoder,
 * writes the trailer, closes the descriptor and reports the first error. The sink holds this state
 * without a lock, so calls must not overlap.
 */
#include "recording/h264_sink.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "logging/log.hpp"
#include "recording/yuv420.hpp"

namespace kelpmoor_lib::recording {
namespace {

// Ticks of 1/90000 s: at 30 frames per second one frame lasts 3000 ticks.
constexpr AVRational kTimeBase{1, 90000};
// A key frame, and with it a fragment, per second of recording time, whatever the frame rate:
// a killed program loses at most that (and what the encoder still holds).
constexpr int64_t kFragmentTime = 10'000'000;  // 100 ns units

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Status failed(int code) { return std::unexpected(av_text(code)); }

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int write_fd(void* opaque, uint8_t* buf, int size) {
    if (auto written =
            files::write_all(*static_cast<int*>(opaque), {buf, static_cast<std::size_t>(size)});
        !written)
        return AVERROR(written.error().value());
    return size;
}

// libavformat also uses this callback to ask for the file size (AVSEEK_SIZE), which must not move
// the write position, so that is saved and put back. AVSEEK_FORCE is masked out because lseek
// knows only the plain whence values.
int64_t seek_fd(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, here, SEEK_SET);
        return end < 0 ? AVERROR(errno) : end;
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// The cores this process may run on (taskset and cgroups narrow them), at most 4.
int pick_threads(int wanted) {
    if (wanted > 0) return wanted;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof set, &set) == 0
                           ? CPU_COUNT(&set)
                           : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may answer 0, which the lower bound turns into 1; 16 usable cores give
    // 4.
    return std::clamp(usable, 1, 4);
}

class H264Sink final : public VideoSink {
  public:
    H264Sink(files::UniqueFd fd, H264Options options)
        : fd_(std::move(fd)),
          fd_value_(fd_.get()),
          threads_(pick_threads(options.threads)),
          preset_(std::move(options.preset)) {}
    ~H264Sink() override { release(); }

    Status begin(uint32_t width, uint32_t height, uint32_t fps) override {
        route_libav_log();
        width_ = width;
        height_ = height;
        // At least 1, because encode uses fps_ as the denominator of the frame duration.
        fps_ = std::max<uint32_t>(fps, 1);
        if (int r = avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr); r < 0)
            return failed(r);
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return failed(AVERROR_ENCODER_NOT_FOUND);
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) return failed(AVERROR(ENOMEM));
        AVCodecContext* c = codec_.get();
        c->width = static_cast<int>(width);
        c->height = static_cast<int>(height);
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = kTimeBase;
        c->framerate = {static_cast<int>(fps_), 1};
        c->bit_rate = bit_rate(width, height, fps);
        // Key frames come by time (write); this only bounds the distance at a high frame rate.
        c->gop_size = static_cast<int>(2 * fps_);
        // Without B-frames, packets leave the encoder in presentation order.
        c->max_b_frames = 0;
        c->thread_count = threads_;
        // MP4 keeps the H.264 parameter sets in its header, not in the stream. The flag must be
        // set before the codec is opened, so that the sets are in the codec's extradata when the
        // parameters are copied to the stream below.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* codec_options = nullptr;
        av_dict_set(&codec_options, "preset",
                    preset_.empty() ? h264_preset(width, height) : preset_.c_str(), 0);
        const int opened = avcodec_open2(c, codec, &codec_options);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on
        // success and on failure alike.
        av_dict_free(&codec_options);
        if (opened < 0) return failed(opened);

        stream_ = avformat_new_stream(format_, nullptr);
        if (!stream_) return failed(AVERROR(ENOMEM));
        stream_->time_base = kTimeBase;
        if (int r = avcodec_parameters_from_context(stream_->codecpar, c); r < 0) return failed(r);

        constexpr int kIoBuffer = 1 << 16;
        auto* io_buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (!io_buffer) return failed(AVERROR(ENOMEM));
        // From here the context holds the buffer, and libavformat may replace it with another.
        // That is why release frees io_->buffer and not this pointer; only a failed allocation
        // leaves the buffer to be freed here.
        io_ = avio_alloc_context(io_buffer, kIoBuffer, 1, &fd_value_, nullptr, write_fd, seek_fd);
        if (!io_) {
            av_free(io_buffer);
            return failed(AVERROR(ENOMEM));
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;

        AVDictionary* mux_options = nullptr;
        av_dict_set(&mux_options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        // Writing the header may change the stream's time base, so encode rescales every packet to
        // stream_->time_base instead of assuming kTimeBase.
        const int header = avformat_write_header(format_, &mux_options);
        av_dict_free(&mux_options);
        if (header < 0) return failed(header);

        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!frame_ || !packet_) return failed(AVERROR(ENOMEM));
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = c->width;
        frame_->height = c->height;
        if (int r = av_frame_get_buffer(frame_.get(), 0); r < 0) return failed(r);
        return {};
    }

    Status write(std::span<const uint8_t> bgrx, int64_t sample_time) override {
        // The encoder may still hold a reference to the previous picture's buffers. This call then
        // gives the frame new ones, so the conversion does not overwrite a picture still in use.
        if (int r = av_frame_make_writable(frame_.get()); r < 0) return failed(r);
        // The rows arrive bottom first: start at the last row and step backwards.
        const int stride = static_cast<int>(width_) * 4;
        // bgrx must hold width × height × 4 bytes. At 1920 × 1080 the last row starts at byte 1079
        // × 7680 = 8286720.
        const uint8_t* last_row = bgrx.data() + std::size_t{height_ - 1} * width_ * 4;
        AVFrame* f = frame_.get();
        bgrx_to_yuv420(
            last_row, -stride, static_cast<int>(width_), static_cast<int>(height_),
            {f->data[0], f->linesize[0], f->data[1], f->linesize[1], f->data[2], f->linesize[2]});
        // Sample times count 100 ns units: 333333 becomes 3000 ticks.
        int64_t pts = av_rescale_q(sample_time, {1, 10'000'000}, kTimeBase);
        // Timestamps must strictly increase. Two frames that both have sample time 0 get 0 and 1.
        if (pts <= last_pts_) pts = last_pts_ + 1;
        last_pts_ = pts;
        ++frames_;
        frame_->pts = pts;
        // The next key time counts from the frame that was forced, not from a fixed grid: frames
        // at 0, 0.5 and 1.02 s make keys at 0 and 1.02, and the next is due at 2.02. The frame
        // object is reused, so its type must go back to NONE or each later frame would be forced
        // too.
        const bool key = sample_time >= next_key_;
        frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (key) next_key_ = sample_time + kFragmentTime;
        return encode(frame_.get());
    }

    Status finalize() override {
        // A null frame starts draining, so packets the encoder held back reach the muxer before
        // the trailer. If that fails, no trailer is written.
        Status drained = encode(nullptr);
        Status trailer = {};
        if (format_ && drained) {
            if (int r = av_write_trailer(format_); r < 0) trailer = failed(r);
        }
        if (io_) avio_flush(io_);
        // Read before release, which frees io_.
        Status io = io_ && io_->error < 0 ? failed(io_->error) : Status{};
        release();
        Status closed = {};
        if (auto c = fd_.close(); !c) closed = std::unexpected(c.error().message());
        // The earliest failure wins, because later ones often follow from it.
        for (Status* s : {&drained, &trailer, &io, &closed})
            if (!*s) return *s;
        // A file without a frame plays nothing: it is no recording.
        if (frames_ == 0) return std::unexpected(std::string("Keine Bilder aufgenommen"));
        return {};
    }

  private:
    Status encode(AVFrame* frame) {
        // No codec exists when begin failed early, or after release; there is nothing to drain
        // then.
        if (!codec_) return {};
        // AVERROR_EOF means that draining had already begun, which is no failure here.
        if (int r = avcodec_send_frame(codec_.get(), frame); r < 0 && r != AVERROR_EOF)
            return failed(r);
        const int64_t frame_ticks = av_rescale_q(1, {1, static_cast<int>(fps_)}, kTimeBase);
        for (;;) {
            const int r = avcodec_receive_packet(codec_.get(), packet_.get());
            // One frame may yield no packet or several. EAGAIN asks for more input, EOF ends a
            // drain.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return failed(r);
            // libx264's wrapper leaves the last packet without a duration, which cuts one
            // frame interval off the file.
            if (packet_->duration <= 0) packet_->duration = frame_ticks;
            av_packet_rescale_ts(packet_.get(), kTimeBase, stream_->time_base);
            packet_->stream_index = stream_->index;
            // Read before the write, which takes over the packet's data and leaves packet_ blank
            // for the next round.
            const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
            if (int w = av_interleaved_write_frame(format_, packet_.get()); w < 0) return failed(w);
            // A key frame closed the previous fragment: it goes to the file now, so a killed
            // program loses at most the fragment being written.
            if (key) {
                avio_flush(io_);
                if (io_->error < 0) return failed(io_->error);
            }
        }
    }

    // Runs from finalize and again from the destructor, so each pointer is null afterwards. It
    // also clears what a failed begin left half built. stream_ belongs to format_ and goes with
    // it.
    void release() {
        if (format_) {
            avformat_free_context(format_);
            format_ = nullptr;
        }
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        codec_.reset();
        frame_.reset();
        packet_.reset();
    }

    files::UniqueFd fd_;
    // The I/O callbacks get this member's address as their opaque pointer, so the sink must stay
    // in place while io_ exists.
    int fd_value_;
    int threads_;
    std::string preset_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t fps_ = 1;
    // Starts at -1 so that a first frame at 0 keeps its timestamp.
    int64_t last_pts_ = -1;
    uint64_t frames_ = 0;   // written
    int64_t next_key_ = 0;  // sample time of the next forced key frame
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
};

void log_callback(void*, int level, const char* format, va_list args) {
    // libav's levels rise with verbosity, so this drops everything more detailed than info.
    if (level > AV_LOG_INFO) return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::string_view text(line);
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty()) logging::get("kelpmoor_lib::recording")->debug("{}", text);
}

}  // namespace

const char* h264_preset(uint32_t width, uint32_t height) {
    // The limit is 2304000 pixels: 1920 × 1080 gives superfast, 2560 × 1440 (3686400) ultrafast.
    // The product is taken in 64 bits so that large sizes cannot wrap.
    return uint64_t{width} * height <= 1920ull * 1200 ? "superfast" : "ultrafast";
}

void route_libav_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(log_callback); });
}

std::unique_ptr<VideoSink> make_h264_sink(files::UniqueFd fd, const H264Options& options) {
    return std::make_unique<H264Sink>(std::move(fd), options);
}

}  // namespace kelpmoor_lib::recording
