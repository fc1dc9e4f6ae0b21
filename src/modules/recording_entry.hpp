#pragma once
// The recording module's one entry: a C-linkage factory, looked up by name.

#include "platform/video_sink.hpp"

namespace kelpmoor_lib::modules {

// Makes the H.264 sink writing to fd, which it takes in any case; nullptr when build is not the
// module's own build tag. The caller owns the sink.
using MakeH264Sink = platform::VideoSink*(const char* build, int fd);
inline constexpr const char* kMakeH264Sink = "km_make_h264_sink";

}  // namespace kelpmoor_lib::modules
