// Still grabs of the whole screen and the pixel conversion behind them. Run the grabs inside
// tools/xsession.sh, once per screen size (the default 1920x1080, and --size 3840x2160); the
// conversion needs no display. Grab and conversion cost does not depend on screen content.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture/monitor_shots.hpp"
#include "platform/bgrx.hpp"
#include "platform/x11/x11_platform.hpp"
#include "program_bands.hpp"

namespace {

using namespace kelpmoor_lib;

std::string size_label(uint32_t w, uint32_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// One display grab (MIT-SHM into the kept segment, then BGRX to a fresh RGBA image).
void BM_GrabDisplay(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("needs DISPLAY (tools/xsession.sh)");
    platform::x11::X11Platform x11{kelpmoor_bench::program_bands()};
    if (!x11.warm_up()) return state.SkipWithError("warm-up failed");
    auto displays = x11.displays().list_displays();
    if (!displays || displays->empty() || !displays->front().rect)
        return state.SkipWithError("no display");
    const auto& d = displays->front();
    for (auto _ : state) {
        auto image = x11.stills().grab_display(d.id, *d.rect);
        if (!image) return state.SkipWithError(image.error().c_str());
        benchmark::DoNotOptimize(image->get());
    }
    state.SetLabel(size_label(d.rect->width, d.rect->height));
}
BENCHMARK(BM_GrabDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole operation a full-screen capture calls: pointer, display list, frame and grab.
void BM_CaptureMonitorUnderCursor(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("needs DISPLAY (tools/xsession.sh)");
    platform::x11::X11Platform x11{kelpmoor_bench::program_bands()};
    if (!x11.warm_up()) return state.SkipWithError("warm-up failed");
    capture::Desktop desktop{x11.displays(), x11.pointer(), x11.window_stack(), x11.stills(),
                             static_cast<uint32_t>(getpid())};
    std::string label;
    for (auto _ : state) {
        auto shot = capture::capture_monitor_under_cursor(desktop);
        if (!shot) return state.SkipWithError("capture failed");
        label = size_label(shot->image->width(), shot->image->height());
        benchmark::DoNotOptimize(shot->image.get());
    }
    state.SetLabel(label);
}
BENCHMARK(BM_CaptureMonitorUnderCursor)->Unit(benchmark::kMillisecond)->UseRealTime();

// BGRX to RGBA: into a kept buffer (range(2) = 0), and into a fresh one as every still does.
void BM_BgrxToRgba(benchmark::State& state) {
    const auto w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
    const bool fresh = state.range(2) != 0;
    std::vector<uint8_t> src(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    std::vector<uint8_t> kept(src.size());
    for (auto _ : state) {
        if (fresh) {
            std::vector<uint8_t> dst(src.size());
            platform::bgrx_to_rgba(src.data(), std::size_t{w} * 4, w, h, dst.data());
            benchmark::DoNotOptimize(dst.data());
        } else {
            platform::bgrx_to_rgba(src.data(), std::size_t{w} * 4, w, h, kept.data());
            benchmark::DoNotOptimize(kept.data());
        }
    }
    state.SetLabel(size_label(w, h) + (fresh ? " fresh" : " kept"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_BgrxToRgba)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
