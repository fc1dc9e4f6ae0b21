// Figures for the settings record's JSON forms: writing the file and reply texts, reading the
// file text strictly, and reading the page's parsed value.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "settings/settings_json.hpp"

namespace {

using namespace kelpmoor_lib::settings;

// Fields not set here keep their defaults. The window title holds an en dash, an umlaut and
// quotation marks, so the writers have to escape text and the readers have to undo it.
Settings sample() {
    Settings s;
    s.welcomeShown = true;
    s.saveFolder = "/home/nutzer/Bilder/Bildschirmfotos";
    s.t3Window = "T3 Code – Ärger \"zitiert\"";
    return s;
}

void BM_WriteFileText(benchmark::State& state) {
    const Settings s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(settings_to_file_text(s));
}
BENCHMARK(BM_WriteFileText);

void BM_WriteCompact(benchmark::State& state) {
    const Settings s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(settings_to_json(s));
}
BENCHMARK(BM_WriteCompact);

// The text is built once before the loop, so only the strict read is timed.
void BM_ReadFileText(benchmark::State& state) {
    const std::string text = settings_to_file_text(sample()).value();
    for (auto _ : state) benchmark::DoNotOptimize(settings_from_text(text));
    // Bytes are iterations times text length, which adds a throughput figure to the time per read.
    // The count is taken after the loop, when it is final.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFileText);

// Parsing happens outside the timed loop, which leaves just the step from JSON value to settings.
void BM_ReadParsedValue(benchmark::State& state) {
    const auto value = nlohmann::json::parse(settings_to_json(sample()).value());
    for (auto _ : state) benchmark::DoNotOptimize(settings_from_value(value));
}
BENCHMARK(BM_ReadParsedValue);

// Times the library's parse alone, the step that BM_ReadParsedValue keeps out of its loop.
void BM_NlohmannParseOfTheReply(benchmark::State& state) {
    const std::string text = settings_to_json(sample()).value();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_NlohmannParseOfTheReply);

}  // namespace

BENCHMARK_MAIN();
