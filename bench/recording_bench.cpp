// Records a rectangle of the display with the program's engine (X11 frame source, frame
// handler, H.264 sink) for a while and prints what the file and the process show: frames, fps,
// the largest gap between frame times, CPU seconds and the largest resident size.
//   recording_bench WIDTH HEIGHT SECONDS OUT.mp4 [PRESET]   (under tools/xsession.sh)
// PRESET is the x264 preset; without it the program's own choice for the size, which
//   recording_bench preset WIDTH HEIGHT   prints.
//   recording_bench convert WIDTH HEIGHT  prints the colour conversion's time per frame (one
//                                         thread, warm buffers, bottom-first rows).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "files/save_file.hpp"
#include "platform/x11/x11_frame_source.hpp"
#include "platform/x11/x11_platform.hpp"
#include "program_bands.hpp"
#include "recording/h264_sink.hpp"
#include "recording/recorder.hpp"
#include "recording/yuv420.hpp"
#include "threads/runner.hpp"

using namespace kelpmoor_lib;

namespace {

int convert_bench(int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<uint8_t> bgrx(w * h * 4);
    // Screen-like bytes rather than one colour, so no path is cheaper than a real frame's.
    uint32_t seed = 1;
    for (auto& byte : bgrx) {
        seed = seed * 1664525 + 1013904223;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    const std::size_t cw = (w + 1) / 2;
    const std::size_t ch = (h + 1) / 2;
    std::vector<uint8_t> y(w * h);
    std::vector<uint8_t> u(cw * ch);
    std::vector<uint8_t> v(cw * ch);
    const recording::Yuv420Planes planes{
        y.data(), width, u.data(), static_cast<int>(cw), v.data(), static_cast<int>(cw)};
    const uint8_t* last_row = bgrx.data() + (h - 1) * w * 4;
    const auto convert = [&] {
        recording::bgrx_to_yuv420(last_row, -width * 4, width, height, planes);
    };
    convert();  // warm
    constexpr int kFrames = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) convert();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%dx%d: %.2f ms per frame\n", width, height, took.count() / kFrames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "preset") {
        std::printf("%s\n", recording::h264_preset(static_cast<uint32_t>(std::atoi(argv[2])),
                                                   static_cast<uint32_t>(std::atoi(argv[3]))));
        return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "convert")
        return convert_bench(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT SECONDS OUT.mp4 [PRESET]\n", argv[0]);
        return 2;
    }
    const double width = std::atof(argv[1]);
    const double height = std::atof(argv[2]);
    const double seconds = std::atof(argv[3]);
    const std::filesystem::path out = argv[4];
    recording::H264Options options;
    if (argc == 6) options.preset = argv[5];

    platform::x11::X11Platform desktop{kelpmoor_bench::program_bands()};
    threads::SystemRunner runner;
    platform::x11::X11FrameSource source(runner);
    recording::Recorder recorder(runner, desktop.displays(), source);
    auto displays = desktop.displays().list_displays();
    if (!displays || displays->empty()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    auto fd = files::create_exclusive(out);
    if (!fd) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), fd.error().message().c_str());
        return 1;
    }
    auto shared_fd = std::make_shared<files::UniqueFd>(std::move(*fd));
    auto handle = recorder.spawn_recorder(
        displays->front().id, {0, 0, width, height},
        [shared_fd, options] { return recording::make_h264_sink(std::move(*shared_fd), options); },
        {out, {}});
    if (!handle) {
        std::fprintf(stderr, "%s\n", capture::display_text(handle.error()).c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (auto done = recorder.finish_recorder(std::move(*handle)); !done) {
        std::fprintf(stderr, "%s\n", capture::display_text(done.error()).c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("cpu_s=%.2f max_rss_mb=%.1f\n", cpu, static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}
