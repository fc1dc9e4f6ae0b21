// Image helpers on the shared screen fixtures (text, flat areas, gradients, a code panel):
// crop, PNG encode (ours beside libpng's defaults, with file sizes), PNG decode, JPEG encode
// and Lanczos3 4K → 1080p. Targets: PNG encode of ui1080 ≤ 35 ms median and ≥ 3× faster than
// libpng's defaults in the same run. Run with --benchmark_repetitions=9 for medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "image/crop.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/resize.hpp"
#include "program_bands.hpp"

namespace {

using namespace kelpmoor_lib::image;

std::vector<uint8_t> read_screen(const std::string& name) {
    std::ifstream in(std::string(KM_SHARED_SCREENS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decoded once per fixture; a missing fixture ends the run with a message.
const SharedImage& screen(const std::string& name) {
    static std::map<std::string, SharedImage> cache;
    auto& slot = cache[name];
    if (!slot) {
        auto decoded = decode_image(read_screen(name));
        if (!decoded) {
            std::fprintf(stderr, "fixture %s/%s is missing or unreadable\n", KM_SHARED_SCREENS_DIR,
                         name.c_str());
            std::exit(1);
        }
        slot = decoded->image;
    }
    return slot;
}

const char* kScreens[] = {"ui1080.png", "ui4k.png", "ui4k2x.png"};

void crop(benchmark::State& state, const char* name) {
    const auto& image = screen(name);
    // A region that leaves a margin on every side, as a dragged selection would.
    const kelpmoor_lib::geometry::PixelRect rect{40, 40, image->width() - 80, image->height() - 80};
    for (auto _ : state) benchmark::DoNotOptimize(crop_image(image, rect));
}

void png_encode(benchmark::State& state, const char* name, PngOptions options) {
    const auto& image = screen(name);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = encode_png(*image, kelpmoor_bench::program_bands(), options);
        if (!png) state.SkipWithError("encode failed");
        bytes = png ? png->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void png_decode(benchmark::State& state, const char* name) {
    const auto png = read_screen(name);
    for (auto _ : state) benchmark::DoNotOptimize(decode_image(png));
}

void jpeg_encode(benchmark::State& state, const char* name) {
    const auto& image = screen(name);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto jpeg = encode_image(image, true, kelpmoor_bench::program_bands());
        bytes = jpeg ? jpeg->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void lanczos_4k_to_1080p(benchmark::State& state, const char* name) {
    const auto& image = screen(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(resize_image(image, 1920, 1080, kelpmoor_bench::program_bands()));
}

int register_all() {
    for (const char* name : kScreens) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("crop/" + n).c_str(), crop, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("png_encode_ours/" + n).c_str(), png_encode, name, kPngScreen)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("png_encode_libpng_default/" + n).c_str(), png_encode, name,
                                     kPngLibDefault)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("png_decode/" + n).c_str(), png_decode, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("jpeg_encode/" + n).c_str(), jpeg_encode, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (n != "ui1080.png")
            benchmark::RegisterBenchmark(("lanczos_to_1080p/" + n).c_str(), lanczos_4k_to_1080p,
                                         name)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    // The settings our PNG default was chosen from, for re-measuring the choice.
    const std::pair<const char*, PngOptions> candidates[] = {
        {"none_z2_rgb", {2, false, true, ZlibStrategy::Default}},
        {"none_z3_rgb", {3, false, true, ZlibStrategy::Default}},
        {"none_z6_rgb", {6, false, true, ZlibStrategy::Default}},
        {"none_z1_rgba", {1, false, false, ZlibStrategy::Default}},
        {"adaptive_z1_rgb", {1, true, true, ZlibStrategy::Default}},
        {"none_rle_rgb", {1, false, true, ZlibStrategy::Rle}},
    };
    for (const auto& [label, options] : candidates)
        benchmark::RegisterBenchmark(
            (std::string("png_candidate_") + label + "/ui1080.png").c_str(), png_encode,
            "ui1080.png", options)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}

const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
