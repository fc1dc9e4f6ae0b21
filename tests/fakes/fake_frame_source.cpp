#include "fakes/fake_frame_source.hpp"

#include <vector>

#include "platform/capture_thread.hpp"

namespace kelpmoor_lib::platform::fake {
namespace {

class PatternGrabber final : public Grabber {
  public:
    PatternGrabber(geometry::PixelRect rect, const FakeFrameOptions& options,
                   std::shared_ptr<std::atomic<uint64_t>> delivered,
                   std::shared_ptr<std::atomic<int>> ended)
        : rect_(rect),
          pitch_(std::size_t{rect.width} * 4 + options.row_padding),
          max_frames_(options.max_frames),
          fail_after_(options.fail_after),
          delivered_(std::move(delivered)),
          ended_(std::move(ended)),
          pixels_(pitch_ * rect.height, 0xee) {}
    ~PatternGrabber() override { ended_->fetch_add(1); }

    std::expected<std::optional<FrameView>, std::string> grab(int64_t time) override {
        if (fail_after_ && n_ >= fail_after_->first) return std::unexpected(fail_after_->second);
        if (n_ >= max_frames_) return std::optional<FrameView>{};
        for (uint32_t y = 0; y < rect_.height; ++y)
            for (uint32_t x = 0; x < rect_.width; ++x) {
                const auto p = fake_pixel(n_, x, y);
                std::copy(p.begin(), p.end(), pixels_.data() + y * pitch_ + x * 4);
            }
        ++n_;
        delivered_->fetch_add(1);
        return FrameView{pixels_.data(), pitch_, rect_.width, rect_.height, time};
    }

  private:
    geometry::PixelRect rect_;
    std::size_t pitch_;
    uint64_t max_frames_;
    std::optional<std::pair<uint64_t, std::string>> fail_after_;
    std::shared_ptr<std::atomic<uint64_t>> delivered_;
    std::shared_ptr<std::atomic<int>> ended_;
    std::vector<uint8_t> pixels_;
    uint64_t n_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<CaptureSession>, std::string> FakeFrameSource::start(
    uint32_t, geometry::PixelRect rect, HandlerFactory make_handler) {
    {
        std::lock_guard lock(mutex_);
        last_rect_ = rect;
        ++starts_;
    }
    auto options = options_;
    auto delivered = delivered_;
    auto ended = ended_;
    return start_capture_thread(
        runner_,
        [rect, options, delivered,
         ended]() -> std::expected<std::unique_ptr<Grabber>, std::string> {
            if (options.start_error) return std::unexpected(*options.start_error);
            return std::make_unique<PatternGrabber>(rect, options, delivered, ended);
        },
        std::move(make_handler), options_.period);
}

}  // namespace kelpmoor_lib::platform::fake
