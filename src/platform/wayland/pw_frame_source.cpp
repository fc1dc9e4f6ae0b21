/*
 * Turns a screen share granted by the portal into the frames of a recording. available() makes
 * sure a restore token is stored, opening a session just to obtain one if needed; start() looks up
 * the display on the caller's thread and leaves session, stream and first frame to the function it
 * gives the capture thread. The grabber made there owns session and stream and answers each tick
 * from them. The token file is the state both paths share, so token_mutex_ guards it.
 */
#include "platform/wayland/pw_frame_source.hpp"

#include "platform/capture_thread.hpp"
#include "platform/wayland/portal.hpp"
#include "platform/wayland/portal_screencast.hpp"
#include "platform/wayland/portal_session.hpp"
#include "platform/wayland/pw_stream.hpp"

namespace kelpmoor_lib::platform::wayland {
namespace {

constexpr const char* kPrefix = "Bildschirmvideo: ";
// A started stream sends its first frame at once; one that does not within this is broken.
constexpr std::chrono::seconds kFirstFrameLimit{5};

std::string failure(const std::string& text) { return kPrefix + text; }

class PipeWireGrabber final : public Grabber {
  public:
    PipeWireGrabber(std::unique_ptr<ScreenCastSession> session,
                    std::unique_ptr<PipeWireStream> stream)
        : session_(std::move(session)), stream_(std::move(stream)) {}

    std::expected<std::optional<FrameView>, std::string> grab(int64_t time) override {
        // Asked before the stream, which could still hand out its last frame or name a vaguer
        // failure once sharing has ended.
        if (session_->closed()) return std::unexpected(failure(kSharingEnded));
        auto frame = stream_->newest(time);
        if (!frame) return std::unexpected(failure(frame.error()));
        return std::optional<FrameView>(*frame);
    }

  private:
    std::unique_ptr<ScreenCastSession> session_;
    std::unique_ptr<PipeWireStream> stream_;  // dropped before the session it streams
};

}  // namespace

std::string PipeWireFrameSource::read_token() {
    std::lock_guard lock(token_mutex_);
    return read_restore_token(options_.token_file);
}

void PipeWireFrameSource::keep_token(const std::string& token) {
    std::lock_guard lock(token_mutex_);
    keep_restore_token(options_.token_file, token);
}

std::expected<void, std::string> PipeWireFrameSource::available() {
    auto bus = session_bus();
    if (!bus) return std::unexpected(failure(bus.error()));
    if (!portal_version(bus->get(), kScreenCastInterface))
        return std::unexpected(failure("Dieser Desktop bietet keine Bildschirmfreigabe an"));
    if (!read_token().empty()) return {};
    // The first time: the user chooses now, and the token lets every start pass unasked.
    const bool pointer = !options_.include_pointer || options_.include_pointer();
    auto session = ScreenCastSession::open(std::move(*bus), {pointer, {}});
    if (!session) return std::unexpected(failure(session.error()));
    // Only the token is wanted here: the session is dropped on return, and start() opens its own.
    keep_token((*session)->restore_token());
    return {};
}

std::expected<std::unique_ptr<CaptureSession>, std::string> PipeWireFrameSource::start(
    uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) {
    // 0 means unknown: a failed listing or a display without a rectangle does not stop the start.
    uint32_t display_width = 0, display_height = 0;
    if (auto displays = displays_.list_displays()) {
        for (const Display& d : *displays)
            if (d.id == display_id && d.rect) {
                display_width = d.rect->width;
                display_height = d.rect->height;
            }
    }
    const bool pointer = !options_.include_pointer || options_.include_pointer();
    // The function uses this for the token, so the source must live until it has run.
    return start_capture_thread(
        runner_,
        [this, rect, display_width, display_height,
         pointer]() -> std::expected<std::unique_ptr<Grabber>, std::string> {
            auto bus = session_bus();
            if (!bus) return std::unexpected(failure(bus.error()));
            auto session = ScreenCastSession::open(std::move(*bus), {pointer, read_token()});
            if (!session) return std::unexpected(failure(session.error()));
            // A portal restore token serves once, so each start stores the one it got back for the
            // next.
            keep_token((*session)->restore_token());
            const ScreenCastStream& shared = (*session)->streams().front();
            auto fd = (*session)->open_remote();
            if (!fd) return std::unexpected(failure(fd.error()));
            uint32_t width = display_width, height = display_height;
            // Without a display size the portal's stream size stands in; if that is missing too, 0
            // stays and stream_crop takes the rectangle unscaled.
            if (width == 0 && shared.size) {
                width = static_cast<uint32_t>(shared.size->first);
                height = static_cast<uint32_t>(shared.size->second);
            }
            // connect takes the descriptor over, also when it fails, so it is not closed here.
            auto stream = PipeWireStream::connect({*fd, shared.node, rect, width, height});
            if (!stream) return std::unexpected(failure(stream.error()));
            // Waiting here lets a silent stream fail the start, and the first grab finds a frame
            // ready.
            if (auto first = (*stream)->wait_first_frame(kFirstFrameLimit); !first)
                return std::unexpected(failure(first.error()));
            return std::make_unique<PipeWireGrabber>(std::move(*session), std::move(*stream));
        },
        make_handler);
}

}  // namespace kelpmoor_lib::platform::wayland
