// Records a rectangle of the display with the program's engine (X11 frame source, frame
// handler, H.264 sink) for a while and prints what the file and the process show: frames, fps,
// the largest gap between frame times, CPU seconds and the largest resident size.
//   recording_bench WIDTH HEIGHT SECONDS OUT.mp4 [PRESET]   (under tools/xsession.sh)
// PRESET is the x264 preset; without it the program's own choice for the size, which
//   recording_bench preset WIDTH HEIGHT   prints.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "files/save_file.hpp"
#include "platform/linux/x11_frame_source.hpp"
#include "platform/linux/x11_platform.hpp"
#include "recording/h264_sink.hpp"
#include "recording/recorder.hpp"

using namespace kelpmoor_lib;

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "preset") {
        std::printf("%s\n", recording::h264_preset(static_cast<uint32_t>(std::atoi(argv[2])),
                                                   static_cast<uint32_t>(std::atoi(argv[3]))));
        return 0;
    }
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

    platform::x11::X11Platform desktop;
    platform::x11::X11FrameSource source;
    recording::Recorder recorder(desktop.displays(), source);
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
