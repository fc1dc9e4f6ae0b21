/*
 * Chooses the maker of recording sinks from an environment variable, read once when the maker is
 * requested. Both test makers build on the H.264 maker from the recording module: one wraps each
 * sink to delay its end, the other replaces only the first sink with a fake. An empty maker means
 * no override.
 */
#include "e2e/probe/test_recording.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "fakes/fake_video_sink.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_module.hpp"

namespace kelpmoor_test {
namespace {

namespace recording = kelpmoor_lib::recording;
using kelpmoor_lib::platform::SinkStatus;

// The shipped sink, but its finish first waits as a loaded machine draining a long queue would.
class SlowFinishSink final : public recording::VideoSink {
  public:
    explicit SlowFinishSink(std::unique_ptr<recording::VideoSink> inner)
        : inner_(std::move(inner)) {}
    SinkStatus begin(uint32_t width, uint32_t height, uint32_t fps) override {
        return inner_->begin(width, height, fps);
    }
    SinkStatus write(std::span<const uint8_t> bgrx, int64_t sample_time) override {
        return inner_->write(bgrx, sample_time);
    }
    SinkStatus finalize() override {
        // Blocks the calling thread before the real finalize runs, so the file is still unfinished
        // during the wait.
        std::this_thread::sleep_for(kSlowFinish);
        return inner_->finalize();
    }

  private:
    std::unique_ptr<recording::VideoSink> inner_;
};

}  // namespace

kelpmoor_lib::actions::RecordingSinkMaker recording_sink_from_environment() {
    const char* value = std::getenv(kTestRecordingSinkVariable);
    if (!value) return {};
    namespace modules = kelpmoor_lib::modules;
    auto h264 = modules::module_h264_sink_maker(modules::program_module(modules::kRecordingModule));
    if (std::string_view(value) == "slow-finish")
        return [h264](kelpmoor_lib::files::UniqueFd fd) -> std::unique_ptr<recording::VideoSink> {
            return std::make_unique<SlowFinishSink>(h264(std::move(fd)));
        };
    // An unrecognised value acts like an unset variable.
    if (std::string_view(value) != "fail-first") return {};
    // Held through a shared pointer so that copies of the maker share one flag; an atomic cannot
    // be copied into them.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    return
        [refused, h264](kelpmoor_lib::files::UniqueFd fd) -> std::unique_ptr<recording::VideoSink> {
            // exchange returns the old value: false on the first call, which gets the fake, and
            // true on every later one, even when calls overlap.
            if (!refused->exchange(true))
                return std::make_unique<FakeVideoSink>(std::make_shared<SinkLog>(),
                                                       std::string(kRefusedStartText));
            return h264(std::move(fd));
        };
}

}  // namespace kelpmoor_test
