#include "e2e/probe/test_recording.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fakes/fake_video_sink.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_module.hpp"

namespace kelpmoor_test {
namespace {

namespace recording = kelpmoor_lib::recording;

}  // namespace

kelpmoor_lib::actions::RecordingSinkMaker recording_sink_from_environment() {
    const char* value = std::getenv(kTestRecordingSinkVariable);
    if (!value || std::string_view(value) != "fail-first") return {};
    auto refused = std::make_shared<std::atomic<bool>>(false);
    namespace modules = kelpmoor_lib::modules;
    return [refused, h264 = modules::module_h264_sink_maker(
                         modules::program_module(modules::kRecordingModule))](
               kelpmoor_lib::files::UniqueFd fd) -> std::unique_ptr<recording::VideoSink> {
        if (!refused->exchange(true))
            return std::make_unique<FakeVideoSink>(std::make_shared<SinkLog>(),
                                                   std::string(kRefusedStartText));
        return h264(std::move(fd));
    };
}

}  // namespace kelpmoor_test
