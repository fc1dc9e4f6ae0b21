#include "e2e/probe/test_recording.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "recording/h264_sink.hpp"

namespace kelpmoor_test {
namespace {

namespace recording = kelpmoor_lib::recording;

class RefusingSink final : public recording::VideoSink {
  public:
    recording::Status begin(uint32_t, uint32_t, uint32_t) override {
        return std::unexpected(std::string(kRefusedStartText));
    }
    recording::Status write(const recording::VideoFrame&, int64_t) override { return {}; }
    recording::Status finalize() override { return {}; }
};

}  // namespace

kelpmoor_lib::actions::RecordingSinkMaker recording_sink_from_environment() {
    const char* value = std::getenv(kTestRecordingSinkVariable);
    if (!value || std::string_view(value) != "fail-first") return {};
    auto refused = std::make_shared<std::atomic<bool>>(false);
    return [refused](kelpmoor_lib::files::UniqueFd fd) -> std::unique_ptr<recording::VideoSink> {
        if (!refused->exchange(true)) return std::make_unique<RefusingSink>();
        return recording::make_h264_sink(std::move(fd));
    };
}

}  // namespace kelpmoor_test
