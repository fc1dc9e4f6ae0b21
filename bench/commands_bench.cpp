// The two heavy commands inside the dispatcher, without the page's transport: shot_png (look
// up the shot, copy its PNG into the reply) and export_image to the clipboard (read the raw
// body and x-params, decode, encode the PNG once, hand it to the clipboard). Real shot and
// settings stores, an in-memory clipboard. The round trip through WebKit is shell_bench's.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/dispatch.hpp"
#include "fakes/fake_program.hpp"
#include "image/decode.hpp"
#include "program_bands.hpp"

namespace {

namespace km = kelpmoor_lib;
namespace fs = std::filesystem;

std::vector<uint8_t> screen(const char* name) {
    std::ifstream in(fs::path(KM_SHARED_SCREENS_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

km::shell::Request request(std::string command, std::vector<uint8_t> body, std::string type,
                           std::optional<std::string> params) {
    km::shell::Request r;
    r.label = "editor";
    r.command = std::move(command);
    r.body = std::move(body);
    r.content_type = std::move(type);
    r.x_params = std::move(params);
    return r;
}

struct Fixture {
    fs::path folder = fs::temp_directory_path() / "km-commands-bench";
    kelpmoor_test::FakeProgram program;
    std::vector<uint8_t> png;

    explicit Fixture(const char* name) : png(screen(name)) {
        program.runner.run_bands_on(kelpmoor_bench::program_bands());
        auto decoded = km::image::decode_image(png);
        program.shots.insert(decoded->image, 1.0, png, "image/png");
    }
    // One call; answers the reply's size (0 for a rejection, which fails the benchmark).
    size_t call(km::shell::Request r) {
        size_t size = 0;
        km::shell::Responder responder(r.command, [&](km::shell::Reply reply) {
            size = reply.status == 200 ? reply.body.size() : 0;
        });
        km::commands::dispatch(program.program, std::move(r), std::move(responder));
        program.runner.run_all();
        return size;
    }
};

void shot_png(benchmark::State& state, const char* name) {
    Fixture f(name);
    const std::string args = R"({"id":1})";
    for (auto _ : state) {
        auto size = f.call(request("shot_png", {args.begin(), args.end()}, "application/json", {}));
        if (size != f.png.size()) state.SkipWithError("shot_png failed");
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.png.size()));
    state.counters["png_KB"] = static_cast<double>(f.png.size()) / 1024.0;
}

void export_image_copy(benchmark::State& state, const char* name) {
    Fixture f(name);
    const std::string params =
        "%7B%22scale%22%3A1%2C%22target%22%3A%7B%22kind%22%3A%22copy%22%7D%7D";
    for (auto _ : state) {
        // The body copy stands for the transport's read of the request.
        auto size = f.call(request("export_image", f.png, "application/octet-stream", params));
        if (size == 0) state.SkipWithError("export_image failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.png.size()));
    state.counters["png_KB"] = static_cast<double>(f.png.size()) / 1024.0;
}

BENCHMARK_CAPTURE(shot_png, ui1080, "ui1080.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shot_png, ui4k, "ui4k.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_image_copy, ui1080, "ui1080.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(export_image_copy, ui4k, "ui4k.png")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
