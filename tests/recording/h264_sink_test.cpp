// The H.264 sink for real: a file libavformat reads back with the right stream, frame count and
// duration, bottom-first frames upright, and a cut file that still plays to its last fragment.

#include "recording/h264_sink.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fakes/temp_folder.hpp"
#include "files/save_file.hpp"
#include "recording/frame_handler.hpp"

namespace kelpmoor_lib::recording {
namespace {

struct Probe {
    std::string codec;
    std::string pix_fmt;
    int width = 0;
    int height = 0;
    int frames = 0;          // decoded
    double duration = 0;     // seconds, from the container
    int top_left_luma = -1;  // first decoded frame
    int bottom_left_luma = -1;
};

Probe probe(const std::filesystem::path& path) {
    Probe p;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return p;
    avformat_find_stream_info(format, nullptr);
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    p.codec = codec ? codec->name : "";
    p.width = stream->codecpar->width;
    p.height = stream->codecpar->height;
    if (const char* name =
            av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format)))
        p.pix_fmt = name;
    if (format->duration > 0) p.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, stream->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            if (p.frames++ == 0) {
                p.top_left_luma = frame->data[0][0];
                p.bottom_left_luma = frame->data[0][(frame->height - 1) * frame->linesize[0]];
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(dec, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&format);
    return p;
}

// Bottom-first frames: the image's top half white, bottom half black.
Status write_frames(VideoSink& sink, uint32_t w, uint32_t h, int count, int64_t step = 333'333) {
    auto pool = BufferPool::create(std::size_t{w} * h * 4, 1);
    if (auto begun = sink.begin(w, h, 30); !begun) return begun;
    for (int i = 0; i < count; ++i) {
        VideoFrame frame{pool->take(), 0};
        for (uint32_t r = 0; r < h; ++r)
            std::memset(frame.bytes.data() + std::size_t{r} * w * 4, r < h / 2 ? 0 : 255, w * 4);
        if (auto written = sink.write({frame.bytes.data(), frame.bytes.size()}, int64_t{i} * step);
            !written)
            return written;
    }
    return {};
}

// A sink writing into a recording file reserved in a temp folder, as the program reserves it.
class H264Sink : public ::testing::Test {
  protected:
    void SetUp() override {
        auto file = files::recording_file_path(dir.path());
        ASSERT_TRUE(file);
        path = file->path;
        sink = make_h264_sink(std::move(file->fd), {.threads = 2});
    }

    kelpmoor_test::TempFolder dir;
    std::filesystem::path path;
    std::unique_ptr<VideoSink> sink;
};

TEST_F(H264Sink, WritesH264Yuv420pWithTheFullDurationThroughTheReservedDescriptor) {
    ASSERT_TRUE(write_frames(*sink, 320, 240, 60));
    ASSERT_TRUE(sink->finalize());

    const Probe p = probe(path);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.pix_fmt, "yuv420p");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.frames, 60);
    EXPECT_NEAR(p.duration, 2.0, 0.01);  // the last frame keeps its duration
    EXPECT_GT(p.top_left_luma, 200);     // upright: white on top
    EXPECT_LT(p.bottom_left_luma, 40);
}

TEST_F(H264Sink, ACutFileStillDecodesUpToItsLastFragment) {
    ASSERT_TRUE(write_frames(*sink, 320, 240, 150));
    ASSERT_TRUE(sink->finalize());
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);

    const Probe p = probe(path);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_GE(p.frames, 30);  // at least the first one-second fragment
    EXPECT_LT(p.frames, 150);
}

// A killed program leaves the file as the descriptor has it. At 10 fps, 2.5 s in, the fragments
// of the first two seconds are there (key frames by time, not every 30 frames).
TEST_F(H264Sink, WhatAKilledRecordingLeftDecodesAtALowFrameRate) {
    ASSERT_TRUE(write_frames(*sink, 320, 240, 25, 1'000'000));
    const auto left = dir.path() / "left.mp4";
    std::filesystem::copy_file(path, left);  // before any finalising

    const Probe p = probe(left);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_GE(p.frames, 10);
    EXPECT_TRUE(sink->finalize());
}

// Its own sink, on /dev/full; the reserved file stays empty.
TEST_F(H264Sink, AFullDiskIsTheWritesError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    auto full = make_h264_sink(files::UniqueFd(fd), {.threads = 1});
    Status result = write_frames(*full, 320, 240, 90);
    if (result) result = full->finalize();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No space left on device");
}

}  // namespace
}  // namespace kelpmoor_lib::recording
