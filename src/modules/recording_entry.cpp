// Built into the recording module only (tovrin-recording.so).
#include "modules/recording_entry.hpp"

#include <string_view>

#include "recording/h264_sink.hpp"

extern "C" kelpmoor_lib::platform::VideoSink* km_make_h264_sink(const char* build, int fd) {
    kelpmoor_lib::files::UniqueFd owned(fd);
    if (build == nullptr || std::string_view(build) != KM_MODULE_BUILD) return nullptr;
    try {
        return kelpmoor_lib::recording::make_h264_sink(std::move(owned)).release();
    } catch (...) {
        return nullptr;  // no exception crosses the module's boundary
    }
}
