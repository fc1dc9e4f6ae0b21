#pragma once
// The H.264 sink from its module, opened on the first recording (or its warm-up).

#include <filesystem>
#include <functional>
#include <memory>

#include "files/exclusive_file.hpp"
#include "platform/video_sink.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::modules {

using SinkMaker = std::function<std::unique_ptr<platform::VideoSink>(files::UniqueFd)>;

// Makes the module's H.264 sink for each descriptor; nullptr (which the recorder reports as
// not started) when the module file or its factory cannot be had, the loader's text logged.
// Any thread.
SinkMaker module_h264_sink_maker(std::filesystem::path file);

// Opens the module file on a thread of its own (from runner), so that the first sink need not
// wait for it; a failure is logged. Returns at once.
void warm_h264_module(threads::Runner& runner, const std::filesystem::path& file);

}  // namespace kelpmoor_lib::modules
