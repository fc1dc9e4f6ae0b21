// Action → screen shaded on Wayland, as the compositor shows it: starts `<program> --action
// capture-area` (handed to the running program) and reads the primary display back through
// screencopy until a spot away from the pointer shows the overlay's shade over it; Escape
// (wtype) then closes the overlay and the spot must show the screen again before the next
// round. Prints one line per round: "<ms until the grab that saw the shade returned> <ms until
// that grab started>": the shade reached the screen between the two.
// With "spot" it reads only a 16 × 16 region around that spot: a whole 4K output read back
// over and over keeps the compositor's one thread busy, and the overlay's own round trips to
// it wait behind those reads.
//   wayland_shade_probe <program> <rounds> [spot]
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/wayland/wl_connection.hpp"
#include "platform/wayland/wl_platform.hpp"
#include "platform/wayland/wl_protocols.hpp"
#include "threads/runner.hpp"

extern char** environ;

namespace {

using namespace kelpmoor_lib;
using Clock = std::chrono::steady_clock;

using Rgb = std::array<int, 3>;

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts a command without waiting for it; false when it could not start.
bool start(const char* const* argv, pid_t& child) {
    return posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv),
                        environ) == 0;
}

bool finished(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Rgb pixel(const image::RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixels().data() + y * image.stride() + std::size_t{x} * 4;
    return {p[0], p[1], p[2]};
}

// The overlay's shade, #030404 at 0x85, over a colour.
Rgb shaded(const Rgb& under) {
    constexpr Rgb kShade{3, 4, 4};
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = (under[i] * 122 + kShade[i] * 133 + 127) / 255;
    return out;
}

bool close_to(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
}

// zwlr_screencopy_manager_v1.capture_output_region, which the program itself never asks for.
constexpr uint32_t kCaptureOutputRegion = 1;
constexpr int32_t kSpot = 16;

struct SpotFrame {
    uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool have_buffer = false, buffer_done = false, y_invert = false, ready = false, failed = false;
};
const platform::wayland::proto::ScreencopyFrameListener kSpotListener{
    [](void* d, wl_proxy*, uint32_t format, uint32_t w, uint32_t h, uint32_t stride) {
        auto& f = *static_cast<SpotFrame*>(d);
        f.format = format, f.width = w, f.height = h, f.stride = stride, f.have_buffer = true;
    },
    [](void* d, wl_proxy*, uint32_t flags) {
        static_cast<SpotFrame*>(d)->y_invert =
            (flags & platform::wayland::proto::kScreencopyYInvert) != 0;
    },
    [](void* d, wl_proxy*, uint32_t, uint32_t, uint32_t) {
        static_cast<SpotFrame*>(d)->ready = true;
    },
    [](void* d, wl_proxy*) { static_cast<SpotFrame*>(d)->failed = true; },
    [](void*, wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_proxy*, uint32_t, uint32_t, uint32_t) {},
    [](void* d, wl_proxy*) { static_cast<SpotFrame*>(d)->buffer_done = true; },
};

// The colour of the region's centre pixel on the first output (logical x, y); none on failure.
std::optional<Rgb> read_spot(platform::wayland::WaylandConnection& connection, int32_t x,
                             int32_t y) {
    namespace proto = platform::wayland::proto;
    std::optional<Rgb> seen;
    auto ran = connection.run([&] {
        const auto& g = connection.globals();
        if (connection.outputs().empty()) return;
        SpotFrame f;
        auto* frame = wl_proxy_marshal_flags(
            g.screencopy, kCaptureOutputRegion, &proto::screencopy_frame,
            wl_proxy_get_version(g.screencopy), 0, nullptr, 0, connection.outputs().front()->output,
            x - kSpot / 2, y - kSpot / 2, kSpot, kSpot);
        wl_proxy_add_listener(frame,
                              reinterpret_cast<void (**)(void)>(
                                  const_cast<proto::ScreencopyFrameListener*>(&kSpotListener)),
                              &f);
        const bool v3 = wl_proxy_get_version(frame) >= 3;
        if (!connection.dispatch_until(
                [&] { return f.failed || (f.have_buffer && (f.buffer_done || !v3)); }) ||
            f.failed) {
            proto::frame_destroy(frame);
            return;
        }
        const std::size_t size = std::size_t{f.stride} * f.height;
        const int fd = memfd_create("shade-spot", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) < 0) {
            if (fd >= 0) close(fd);
            proto::frame_destroy(frame);
            return;
        }
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, static_cast<int32_t>(size));
        wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(f.width),
                                                      static_cast<int32_t>(f.height),
                                                      static_cast<int32_t>(f.stride), f.format);
        wl_shm_pool_destroy(pool);
        close(fd);
        proto::frame_copy(frame, buffer);
        const bool copied = connection.dispatch_until([&] { return f.ready || f.failed; });
        proto::frame_destroy(frame);
        if (copied && f.ready && data != MAP_FAILED) {
            const uint32_t row = f.y_invert ? f.height - 1 - f.height / 2 : f.height / 2;
            const auto* p = static_cast<const uint8_t*>(data) + std::size_t{row} * f.stride +
                            std::size_t{f.width / 2} * 4;
            // XRGB8888 is B, G, R in memory, XBGR8888 R, G, B.
            const bool bgr =
                f.format == WL_SHM_FORMAT_XRGB8888 || f.format == WL_SHM_FORMAT_ARGB8888;
            seen = bgr ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]};
        }
        wl_buffer_destroy(buffer);
        if (data != MAP_FAILED) munmap(data, size);
    });
    if (!ran) return std::nullopt;
    return seen;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "spot"))
        return std::fprintf(stderr, "usage: %s <program> <rounds> [spot]\n", argv[0]), 2;
    const int rounds = std::atoi(argv[2]);
    const bool spot = argc == 4;
    threads::SystemRunner runner;
    auto opened = platform::wayland::WaylandPlatform::open(runner);
    if (!opened) return std::fprintf(stderr, "%s\n", opened.error().c_str()), 1;
    auto& wl = **opened;
    auto displays = wl.displays().list_displays();
    if (!displays || displays->empty() || !displays->front().rect) return 1;
    const auto& display = displays->front();
    std::shared_ptr<platform::wayland::WaylandConnection> own;
    if (spot) {
        auto connection = platform::wayland::WaylandConnection::open(runner);
        if (!connection) return std::fprintf(stderr, "%s\n", connection.error().c_str()), 1;
        own = *connection;
    }
    // The spot, in the output's logical pixels, where the whole grab looks too.
    const double scale = display.scale.value_or(1.0);
    const auto spot_x = static_cast<int32_t>(display.rect->width / 4 / scale);
    const auto spot_y = static_cast<int32_t>(display.rect->height / 4 / scale);
    auto grab = [&]() -> std::optional<Rgb> {
        if (own) return read_spot(*own, spot_x, spot_y);
        auto still = wl.stills().grab_display(display.id, *display.rect);
        if (!still) {
            std::fprintf(stderr, "%s\n", still.error().c_str());
            return std::nullopt;
        }
        return pixel(**still, (*still)->width() / 4, (*still)->height() / 4);
    };
    const auto screen = grab();
    if (!screen) return 1;
    const Rgb shade = shaded(*screen);

    // Until the spot shows that colour (false after 10 s); the last grab's start and end.
    Clock::time_point began, ended;
    auto wait_for = [&](const Rgb& want) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            began = Clock::now();
            const auto seen = grab();
            ended = Clock::now();
            if (!seen) return false;
            if (close_to(*seen, want)) return true;
        }
        return false;
    };
    for (int i = 0; i < rounds; ++i) {
        const char* action[] = {argv[1], "--action", "capture-area", nullptr};
        pid_t child = 0;
        const auto t0 = Clock::now();
        if (!start(action, child)) return std::fprintf(stderr, "%s did not start\n", argv[1]), 1;
        if (!wait_for(shade)) return std::fprintf(stderr, "no shade within 10 s\n"), 1;
        std::printf("%.1f %.1f\n", ms(t0, ended), ms(t0, began));
        std::fflush(stdout);
        if (!finished(child)) return std::fprintf(stderr, "the action's start failed\n"), 1;
        const char* escape[] = {"wtype", "-k", "Escape", nullptr};
        if (!start(escape, child) || !finished(child)) return 1;
        if (!wait_for(*screen)) return std::fprintf(stderr, "Escape left the shade\n"), 1;
    }
    return 0;
}
