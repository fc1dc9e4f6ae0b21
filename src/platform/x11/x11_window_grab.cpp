/*
 * Resolves a client to the child of the root that holds it, cuts the client's frame to that
 * window, and reads the resulting rectangle from the window's pixmap or from the root. The
 * rectangle exists in two forms: region counts from the toplevel's inner corner and goes with
 * pixmaps and damage reports, while on_root is the same area in root coordinates and goes with
 * root grabs. The redirecting route also empties the link's event queue and drops what it finds.
 */
#include "platform/x11/x11_window_grab.hpp"

#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/x11/x11_image_read.hpp"
#include "platform/x11/x11_properties.hpp"
#include "platform/x11/xcb_util.hpp"

namespace kelpmoor_lib::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The window manager's frame: the ancestor of client that is a child of the root.
std::expected<xcb_window_t, std::string> toplevel_of(X11Link& link, xcb_window_t client) {
    xcb_connection_t* c = link.conn();
    xcb_window_t w = client;
    // Each step needs the parent from the previous reply, so the walk costs one round trip per
    // level. The bound ends it even if windows are reparented meanwhile.
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = get_reply<xcb_query_tree_reply>(c, xcb_query_tree(c, w), "QueryTree");
        if (!tree) return std::unexpected(tree.error());
        if ((*tree)->parent == link.root() || (*tree)->parent == XCB_WINDOW_NONE) return w;
        w = (*tree)->parent;
    }
    return std::unexpected(std::string("Fensterbaum zu tief"));
}

// Edges are half open: a rectangle at x 0 with width 100 does not overlap one starting at 100. The
// sums use 64 bits so they cannot wrap.
bool overlaps(const geometry::PhysicalRect& a, const geometry::PhysicalRect& b) {
    const int64_t ax2 = int64_t{a.x} + a.width, ay2 = int64_t{a.y} + a.height;
    const int64_t bx2 = int64_t{b.x} + b.width, by2 = int64_t{b.y} + b.height;
    return a.x < bx2 && b.x < ax2 && a.y < by2 && b.y < ay2;
}

bool inside_root(const X11Link& link, const geometry::PhysicalRect& r) {
    return r.x >= 0 && r.y >= 0 && int64_t{r.x} + r.width <= link.screen().width_in_pixels &&
           int64_t{r.y} + r.height <= link.screen().height_in_pixels;
}

// True when no viewable window above toplevel overlaps rect.
bool unobscured(X11Link& link, xcb_window_t toplevel, const geometry::PhysicalRect& rect) {
    xcb_connection_t* c = link.conn();
    auto tree = get_reply<xcb_query_tree_reply>(c, xcb_query_tree(c, link.root()), "QueryTree");
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree->get());
    const int n = xcb_query_tree_children_length(tree->get());
    // QueryTree lists children from bottom to top, so whatever follows toplevel is stacked above
    // it. A toplevel no longer in the list counts as covered.
    const auto self = std::find(children, children + n, toplevel);
    if (self == children + n) return false;
    struct Above {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Above> above;
    for (const xcb_window_t* w = self + 1; w != children + n; ++w)
        above.push_back({xcb_get_window_attributes(c, *w), xcb_get_geometry(c, *w)});
    // The loop runs on after a hit so that both replies of every window are collected; abandoned
    // ones would stay in XCB's memory.
    bool clear = true;
    for (const Above& a : above) {
        auto attributes =
            get_reply<xcb_get_window_attributes_reply>(c, a.attributes, "GetWindowAttributes");
        auto geometry = get_reply<xcb_get_geometry_reply>(c, a.geometry, "GetGeometry");
        if (!attributes || !geometry || (*attributes)->map_state != XCB_MAP_STATE_VIEWABLE ||
            (*attributes)->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const auto& g = **geometry;
        // GetGeometry gives the outer corner of the border but a size without it: width 100 with
        // border 2 covers 104 pixels.
        const geometry::PhysicalRect r{g.x, g.y, uint32_t{g.width} + 2u * g.border_width,
                                       uint32_t{g.height} + 2u * g.border_width};
        if (overlaps(r, rect)) clear = false;
    }
    return clear;
}

// A compositing manager owns this selection for its screen. A failed query reads as no compositor.
bool compositor_running(X11Link& link) {
    xcb_connection_t* c = link.conn();
    const xcb_atom_t selection = link.ewmh()._NET_WM_CM_Sn[link.screen_number()];
    auto owner = get_reply<xcb_get_selection_owner_reply>(c, xcb_get_selection_owner(c, selection),
                                                          "GetSelectionOwner");
    return owner && (*owner)->owner != XCB_WINDOW_NONE;
}

// The window must be viewable and already redirected, or the server refuses NameWindowPixmap.
// depth is the window's own, which can differ from the root's.
std::expected<image::SharedImage, std::string> read_window_pixmap(X11Link& link,
                                                                  threads::Bands& bands,
                                                                  xcb_window_t toplevel,
                                                                  uint8_t depth,
                                                                  geometry::PhysicalRect region) {
    xcb_connection_t* c = link.conn();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (auto ok = check(c, xcb_composite_name_window_pixmap_checked(c, toplevel, pixmap),
                        "NameWindowPixmap");
        !ok)
        return std::unexpected(ok.error());
    auto image = read_image(link, bands, pixmap, depth, region, kWindowSegment);
    // Freed after a failed read too, since the name keeps the pixmap's memory alive on the server.
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}

// Which pixels of the region have been painted since the redirection: the window is ready
// once every one of them has been (the window manager's frame comes at once, the client's
// content when it has answered its Expose).
class PaintedArea {
  public:
    explicit PaintedArea(geometry::PhysicalRect region)
        : region_(region), mask_(std::size_t{region.width} * region.height, 0) {}

    // Clips the report to the region and counts a pixel only the first time. For a region of 10 by
    // 10 at 0,0, a full-width report of rows 0 to 5 adds 60, the same again adds nothing, and rows
    // 4 to 9 add 40, which completes it at 100. A report outside the region changes nothing.
    void add(const xcb_rectangle_t& r) {
        const int64_t x0 = std::max<int64_t>(r.x, region_.x);
        const int64_t y0 = std::max<int64_t>(r.y, region_.y);
        const int64_t x1 =
            std::min<int64_t>(int64_t{r.x} + r.width, int64_t{region_.x} + region_.width);
        const int64_t y1 =
            std::min<int64_t>(int64_t{r.y} + r.height, int64_t{region_.y} + region_.height);
        for (int64_t y = y0; y < y1; ++y) {
            uint8_t* row = mask_.data() + static_cast<std::size_t>(y - region_.y) * region_.width;
            for (int64_t x = x0; x < x1; ++x) {
                uint8_t& cell = row[x - region_.x];
                painted_ += cell == 0;
                cell = 1;
            }
        }
    }
    bool complete() const { return painted_ == mask_.size(); }

  private:
    geometry::PhysicalRect region_;
    std::vector<uint8_t> mask_;
    std::size_t painted_ = 0;
};

// Waits until the redirected window has painted all of region and then nothing for
// kRepaintQuiet, or wait has passed.
void await_repaint(X11Link& link, xcb_damage_damage_t damage, geometry::PhysicalRect region,
                   std::chrono::milliseconds wait) {
    xcb_connection_t* c = link.conn();
    const auto deadline = Clock::now() + wait;
    auto last_paint = Clock::now();
    PaintedArea painted(region);
    const auto notify = static_cast<uint8_t>(link.damage_event_base() + XCB_DAMAGE_NOTIFY);
    while (!link.broken()) {
        // The queue is emptied before poll, because XCB may already have read events from the
        // socket and poll would not wake for those.
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if ((event->response_type & 0x7f) != notify) continue;
            const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
            if (e->damage != damage) continue;
            painted.add(e->area);
            last_paint = Clock::now();
        }
        // With a wait of 500 ms and the region complete after 120 ms, the end is set to 160 ms;
        // each further paint moves it to 40 ms after itself, but not past 500.
        const auto until =
            painted.complete() ? std::min(deadline, last_paint + kRepaintQuiet) : deadline;
        // Rounded up, because 0.4 ms cut to 0 would end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // The result is not needed: timeout, data and an interrupting signal all lead back to
        // checking the queue and the clock.
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}

// Every drawable window of toplevel's tree, toplevel first.
std::vector<xcb_window_t> output_windows(X11Link& link, xcb_window_t toplevel) {
    xcb_connection_t* c = link.conn();
    std::vector<xcb_window_t> all{toplevel};
    // Takes one generation per round, with all its queries sent together. A toplevel with two
    // children and three grandchildren moves level through 0, 1, 3 and 6, where it meets the size
    // of all and stops.
    for (std::size_t level = 0, depth = 0; level < all.size() && depth < 64; ++depth) {
        const std::size_t end = all.size();
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (std::size_t i = level; i < end; ++i) cookies.push_back(xcb_query_tree(c, all[i]));
        for (auto cookie : cookies) {
            auto tree = get_reply<xcb_query_tree_reply>(c, cookie, "QueryTree");
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree->get());
            all.insert(all.end(), children, children + xcb_query_tree_children_length(tree->get()));
        }
        level = end;
    }
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(all.size());
    for (xcb_window_t w : all) cookies.push_back(xcb_get_window_attributes(c, w));
    std::vector<xcb_window_t> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto attributes =
            get_reply<xcb_get_window_attributes_reply>(c, cookies[i], "GetWindowAttributes");
        // InputOnly windows have nothing to paint, and ClearArea on them is an error.
        if (attributes && (*attributes)->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            out.push_back(all[i]);
    }
    return out;
}

// Without the Damage extension, or when the redirection failed, the pixmap is read at once with no
// repaint wait.
std::expected<image::SharedImage, std::string> read_redirected(X11Link& link, threads::Bands& bands,
                                                               xcb_window_t toplevel, uint8_t depth,
                                                               geometry::PhysicalRect region,
                                                               std::chrono::milliseconds wait) {
    xcb_connection_t* c = link.conn();
    // BadAccess means someone else (a compositor starting up) redirects it already: its pixmap
    // is then current and can be read as it is.
    const bool redirected =
        check(c,
              xcb_composite_redirect_window_checked(c, toplevel, XCB_COMPOSITE_REDIRECT_AUTOMATIC),
              "RedirectWindow")
            .has_value();
    xcb_damage_damage_t damage = XCB_NONE;
    if (redirected && link.has_damage()) {
        // Made after the redirection, whose new pixmap counts as damaged all over.
        damage = xcb_generate_id(c);
        // Raw rectangles report drawing even over an area already damaged. The other levels can
        // stay silent there, and the quiet period could not be measured.
        xcb_damage_create(c, damage, toplevel, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        // Its reports arrive before this round trip's reply: dropped, they are no repaint.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        }
        // The new pixmap starts as a copy of the screen, which may still show what covered
        // the window a moment ago: every window of the tree is exposed again and repaints.
        for (xcb_window_t w : output_windows(link, toplevel)) xcb_clear_area(c, 1, w, 0, 0, 0, 0);
        // The clear requests may still sit in XCB's buffer, and await_repaint sends nothing
        // itself, so clients could miss their Expose while it waits.
        xcb_flush(c);
        await_repaint(link, damage, region, wait);
    }
    // Read before the redirection is undone, since a window without one has no pixmap to name.
    auto image = read_window_pixmap(link, bands, toplevel, depth, region);
    // Undone only if it was made here, and after a failed read too.
    if (redirected) xcb_composite_unredirect_window(c, toplevel, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    if (damage != XCB_NONE) xcb_damage_destroy(c, damage);
    xcb_flush(c);
    return image;
}

}  // namespace

std::expected<image::SharedImage, std::string> grab_window_on(
    X11Link& link, threads::Bands& bands, xcb_window_t client, WindowRead read,
    std::chrono::milliseconds repaint_wait) {
    xcb_connection_t* c = link.conn();
    auto toplevel = toplevel_of(link, client);
    if (!toplevel) return std::unexpected(toplevel.error());
    FrameRequest frame_request(link, client);
    auto geometry_cookie = xcb_get_geometry(c, *toplevel);
    auto attributes_cookie = xcb_get_window_attributes(c, *toplevel);
    // All replies are collected before any check returns, so none is left waiting in XCB.
    const auto frame = frame_request.collect(c);
    auto geometry = get_reply<xcb_get_geometry_reply>(c, geometry_cookie, "GetGeometry");
    auto attributes =
        get_reply<xcb_get_window_attributes_reply>(c, attributes_cookie, "GetWindowAttributes");
    if (!geometry) return std::unexpected(geometry.error());
    if (!attributes) return std::unexpected(attributes.error());
    if (!frame) return std::unexpected(std::string("Fenster hat keine Fläche"));
    if ((*attributes)->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::unexpected(std::string("Fenster ist nicht sichtbar"));

    // The frame rectangle in the toplevel's own coordinates, cut to the toplevel.
    const auto& g = **geometry;
    // The inner corner lies inside the border. For a toplevel at 100,50 with border 1 and size 800
    // by 600, and a frame at 111,61 of 780 by 580, left and top are 10, right is 790 and bottom
    // 590: region is 780 by 580 at 10,10, and on_root starts at 111,61 again.
    const int64_t inner_x = int64_t{g.x} + g.border_width, inner_y = int64_t{g.y} + g.border_width;
    const int64_t left = std::max<int64_t>(frame->x - inner_x, 0);
    const int64_t top = std::max<int64_t>(frame->y - inner_y, 0);
    const int64_t right = std::min<int64_t>(frame->x - inner_x + frame->width, g.width);
    const int64_t bottom = std::min<int64_t>(frame->y - inner_y + frame->height, g.height);
    // Checked before the differences are cast to unsigned, where a negative one would become huge.
    if (right <= left || bottom <= top)
        return std::unexpected(std::string("Fenster hat keine Fläche"));
    const geometry::PhysicalRect region{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                        static_cast<uint32_t>(right - left),
                                        static_cast<uint32_t>(bottom - top)};
    const geometry::PhysicalRect on_root{static_cast<int32_t>(inner_x + left),
                                         static_cast<int32_t>(inner_y + top), region.width,
                                         region.height};

    if (link.has_composite() && compositor_running(link))
        return read_window_pixmap(link, bands, *toplevel, g.depth, region);
    if (read == WindowRead::Screen && inside_root(link, on_root) &&
        unobscured(link, *toplevel, on_root))
        return read_image(link, bands, link.root(), link.screen().root_depth, on_root,
                          kWindowSegment);
    // Reached by covered windows, those extending off the root, and any window when read is not
    // WindowRead::Screen.
    if (link.has_composite())
        return read_redirected(link, bands, *toplevel, g.depth, region, repaint_wait);
    // No way to the hidden parts: what the screen shows there.
    return read_image(link, bands, link.root(), link.screen().root_depth, on_root, kWindowSegment);
}

}  // namespace kelpmoor_lib::platform::x11
