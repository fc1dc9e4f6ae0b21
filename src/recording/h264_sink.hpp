#pragma once
// H.264 in fragmented MP4 (a key frame and a fragment per second of recording time, so a cut
// file still plays up to its last fragment), written through an already open file descriptor:
// the file the program reserved is the file it writes, and nothing opens the path again.

#include <memory>
#include <string>

#include "files/exclusive_file.hpp"
#include "recording/encoder.hpp"

namespace kelpmoor_lib::recording {

struct H264Options {
    // Worker threads of x264; 0 picks by the machine (at most 4: x264's memory grows with its
    // threads).
    int threads = 0;
    // The x264 preset; empty picks by the frame size (h264_preset). The benchmark compares them.
    std::string preset{};
};

// Takes the descriptor; it is closed when the sink is finalised or dropped. Finalising a sink
// that was given no frame fails: the file holds no recording.
std::unique_ptr<VideoSink> make_h264_sink(files::UniqueFd fd, const H264Options& options = {});

// The x264 preset for a frame size: superfast up to about 1080p, ultrafast above (on two
// cores veryfast fell behind 30 fps and held 260 MB; bench/recording_bench.sh compares them).
const char* h264_preset(uint32_t width, uint32_t height);

// Routes libav's log into the program's log at debug level (never to stderr). Once.
void route_libav_log();

}  // namespace kelpmoor_lib::recording
