/*
 * Grabs one fixed rectangle of one display, frame by frame, over a connection of its own, so a
 * recording does not compete for the shared one. start hands the capture thread a factory; the
 * factory builds an X11Grabber, which finds the display, creates the segment, subscribes to screen
 * changes and makes a trial grab. After that each grab first handles pending events, then lets the
 * server write the pixels into the segment and blends the pointer over them. origin_ ties the
 * steps together: it is set while the rectangle fits its display, and frames are skipped while it
 * is empty.
 */
#include "platform/x11/x11_frame_source.hpp"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <optional>

#include "platform/capture_thread.hpp"
#include "platform/cursor_blend.hpp"
#include "platform/x11/shm_segment.hpp"
#include "platform/x11/x11_connection.hpp"
#include "platform/x11/x11_displays.hpp"
#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {
namespace {

constexpr uint8_t kBadMatch = 8;

std::string capture_error(const std::string& text) { return "Graphics capture error: " + text; }

// Frames are grabbed into memory shared with the X server; GetImage is 80-100x slower, too slow
// for a recording.
constexpr const char* kNoSharedMemory =
    "Diese X-Anzeige teilt keinen Speicher mit Tovrin (MIT-SHM fehlt, etwa bei einer entfernten "
    "Anzeige): Bildschirmaufnahmen sind hier nicht möglich";

class X11Grabber final : public Grabber {
  public:
    // Every failure returns early, and the half-built grabber then releases what it holds. locate
    // must run before the trial grab, since grab yields no frame without an origin. A display that
    // is unknown or too small for rect is an error here, while later in the recording the same
    // condition just skips frames.
    static std::expected<std::unique_ptr<X11Grabber>, std::string> create(
        uint32_t display_id, geometry::PixelRect rect) {
        auto link = X11Link::open(true);
        if (!link) return std::unexpected(capture_error(link.error()));
        std::unique_ptr<X11Grabber> g(new X11Grabber(std::move(*link), display_id, rect));
        if (!g->link_->has_shm()) return std::unexpected(std::string(kNoSharedMemory));
        if (auto found = g->locate(); !found) return std::unexpected(found.error());
        if (!g->origin_)
            return std::unexpected(std::string("Failed to convert item to `GraphicsCaptureItem`"));
        auto segment = ShmSegment::create(g->conn(), std::size_t{rect.width} * rect.height * 4);
        if (!segment) return std::unexpected("DirectX error: " + segment.error());
        g->segment_.emplace(std::move(*segment));
        // Must precede the trial grab, so that this grab already includes the pointer when XFixes
        // is present.
        g->watch_changes();
        // The first grab into a fresh segment is the slow one; it must not cost a frame.
        auto warm = g->grab(0);
        // Only an error stops the start; a trial grab that was skipped for a mismatched rectangle
        // still counts as success.
        if (!warm) return std::unexpected(warm.error());
        return g;
    }

    // There are three outcomes: a frame, an empty optional for a frame to skip, and an error. Both
    // early error checks and the origin check come before any request is sent, so no reply is left
    // uncollected.
    std::expected<std::optional<FrameView>, std::string> grab(int64_t time) override {
        xcb_connection_t* c = conn();
        if (const int code = xcb_connection_has_error(c))
            return std::unexpected(capture_error(connection_error_text(code)));
        if (auto changed = handle_events(); !changed) return std::unexpected(changed.error());
        if (!origin_) return std::optional<FrameView>{};  // the rectangle does not fit now

        // rect_ is relative to the display, while the request needs root coordinates: a display at
        // x 1920 and a rectangle at x 100 give 2020.
        const auto x = static_cast<int16_t>(origin_->x + static_cast<int32_t>(rect_.x));
        const auto y = static_cast<int16_t>(origin_->y + static_cast<int32_t>(rect_.y));
        // The pointer's request travels with the image's: one round trip per frame.
        const auto image_cookie = xcb_shm_get_image(
            c, link_->root(), x, y, static_cast<uint16_t>(rect_.width),
            static_cast<uint16_t>(rect_.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id(), 0);
        std::optional<xcb_xfixes_get_cursor_image_cookie_t> cursor_cookie;
        if (has_xfixes_) cursor_cookie = xcb_xfixes_get_cursor_image(c);
        xcb_generic_error_t* raw = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, image_cookie, &raw));
        Reply<xcb_generic_error_t> error(raw);
        // Collected before the image reply is examined, so the cursor's reply is claimed even when
        // the image failed.
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
            cursor_cookie ? xcb_xfixes_get_cursor_image_reply(c, *cursor_cookie, nullptr)
                          : nullptr);
        if (!reply) {
            // A rectangle outside the screen (its size changed under us) skips the frame.
            if (error && error->error_code == kBadMatch) return std::optional<FrameView>{};
            if (error)
                return std::unexpected("Windows API error: " + x_error_text(*error, "ShmGetImage"));
            return std::unexpected(
                capture_error(connection_error_text(xcb_connection_has_error(c))));
        }
        // A frame without the pointer beats no frame.
        if (cursor) draw_pointer(*cursor, x, y);
        // The frame points into the segment, without a copy. The next grab overwrites the same
        // memory, so a frame has to be used up before then.
        return FrameView{segment_->data(), std::size_t{rect_.width} * 4, rect_.width, rect_.height,
                         time};
    }

  private:
    X11Grabber(std::unique_ptr<X11Link> link, uint32_t display_id, geometry::PixelRect rect)
        : link_(std::move(link)), display_id_(display_id), rect_(rect) {}

    xcb_connection_t* conn() const { return link_->conn(); }

    // The display's origin while the rectangle fits it; none otherwise.
    std::expected<void, std::string> locate() {
        // origin_ is reset only after the list was read, so a failed read keeps the old value. The
        // sums are 64-bit, so a large offset plus width cannot wrap and pass as fitting. On a 1920
        // wide display, x 1200 with width 800 gives 2000 and leaves origin_ empty; x 1100 gives
        // 1900 and fits.
        auto monitors = read_monitors(*link_);
        if (!monitors) return std::unexpected("A Windows API call failed: " + monitors.error());
        origin_.reset();
        for (const Display& d : *monitors) {
            if (d.id != display_id_ || !d.rect) continue;
            const geometry::PhysicalRect& r = *d.rect;
            if (uint64_t{rect_.x} + rect_.width <= r.width &&
                uint64_t{rect_.y} + rect_.height <= r.height)
                origin_ = geometry::PhysicalPoint{r.x, r.y};
            return {};
        }
        return {};
    }

    // Both extensions are optional. Without RandR no change events arrive and the origin found at
    // the start stays; without XFixes frames carry no pointer.
    void watch_changes() {
        xcb_connection_t* c = conn();
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        if (randr && randr->present) {
            randr_event_ = randr->first_event;
            xcb_randr_select_input(c, link_->root(), XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
        }
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (fixes && fixes->present) {
            // XFixes requires a client to negotiate the version before its other requests, so
            // has_xfixes_ is set only once that exchange has succeeded.
            auto v = get_reply<xcb_xfixes_query_version_reply>(c, xcb_xfixes_query_version(c, 4, 0),
                                                               "XFixesQueryVersion");
            has_xfixes_ = v.has_value();
        }
        xcb_flush(c);
    }

    std::expected<void, std::string> handle_events() {
        bool changed = false;
        // The queue is emptied completely before locate runs, so a burst of change events costs
        // one monitor query. Unrelated events and errors are dropped here too, which keeps the
        // queue from growing during a long recording.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(conn())) {
            Reply<xcb_generic_event_t> event(raw);
            // The mask strips the top bit, which marks events sent by another client. A
            // randr_event_ of 0 means RandR is absent; without that test, other events could match
            // by number.
            if (randr_event_ &&
                (event->response_type & 0x7f) == randr_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY)
                changed = true;
        }
        if (changed) return locate();
        return {};
    }

    void draw_pointer(const xcb_xfixes_get_cursor_image_reply_t& cursor, int32_t frame_x,
                      int32_t frame_y) {
        const CursorImage image{xcb_xfixes_get_cursor_image_cursor_image(&cursor), cursor.width,
                                cursor.height};
        // XFixes reports the hotspot's position on the root, so the image's corner lies xhot and
        // yhot before it. With the pointer at x 2100, xhot 4 and the frame at 2020, the image
        // starts at column 76. The result is negative when it starts left of or above the frame.
        draw_cursor(segment_->data(), std::size_t{rect_.width} * 4, rect_.width, rect_.height,
                    image, int64_t{cursor.x} - cursor.xhot - frame_x,
                    int64_t{cursor.y} - cursor.yhot - frame_y);
    }

    std::unique_ptr<X11Link> link_;
    uint32_t display_id_;
    geometry::PixelRect rect_;
    std::optional<geometry::PhysicalPoint> origin_;
    // Declared after link_, so it is destroyed first, while the link it was created on still
    // exists.
    std::optional<ShmSegment> segment_;
    uint8_t randr_event_ = 0;
    bool has_xfixes_ = false;
};

}  // namespace

std::expected<void, std::string> X11FrameSource::available() {
    auto link = X11Link::open(true);
    if (!link) return std::unexpected(capture_error(link.error()));
    if (!(*link)->has_shm()) return std::unexpected(std::string(kNoSharedMemory));
    // A remote server has the extension but cannot attach a segment of this machine.
    if (!ShmSegment::create((*link)->conn(), 4096))
        return std::unexpected(std::string(kNoSharedMemory));
    return {};
}

std::expected<std::unique_ptr<CaptureSession>, std::string> X11FrameSource::start(
    uint32_t display_id, geometry::PixelRect rect, HandlerFactory make_handler) {
    // The factory captures its arguments by value, so it does not depend on this call's stack. It
    // rewraps the result because the thread expects the Grabber base type.
    return start_capture_thread(
        runner_,
        [display_id, rect]() -> std::expected<std::unique_ptr<Grabber>, std::string> {
            auto grabber = X11Grabber::create(display_id, rect);
            if (!grabber) return std::unexpected(grabber.error());
            return std::unique_ptr<Grabber>(std::move(*grabber));
        },
        make_handler);
}

}  // namespace kelpmoor_lib::platform::x11
