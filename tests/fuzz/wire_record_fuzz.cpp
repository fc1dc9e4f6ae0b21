// libFuzzer target for the record readers: any bytes read as a record of nested records, lists,
// optional values, an enumeration and a path must give a value or a message, never a crash,
// leak or hang. A record that reads must write and read back unchanged, and the value form
// must read the same text to the same record.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/record.hpp"
#include "wire/value_source.hpp"

namespace {

namespace wire = kelpmoor_lib::wire;

enum class Mode : uint8_t { Area, Window, Ocr };
constexpr std::string_view kModeNames[] = {"area", "window", "ocr"};
constexpr wire::Enum<Mode> kModes{kModeNames};

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
constexpr wire::Field<Box> kBoxFields[] = {wire::field<&Box::x>("x"), wire::field<&Box::y>("y"),
                                           wire::field<&Box::width>("width"),
                                           wire::field<&Box::height>("height")};
constexpr wire::Record<Box> kBox{"Box", kBoxFields, wire::Missing::Required,
                                 "4 elements in sequence"};
using BoxCodec = wire::RecordCodec<kBox>;

struct Entry {
    uint32_t id = 0;
    Box frame;
    std::string title;
    std::optional<std::filesystem::path> path;
    bool operator==(const Entry&) const = default;
};
constexpr wire::Field<Entry> kEntryFields[] = {
    wire::field<&Entry::id>("id"), wire::field<&Entry::frame, BoxCodec>("frame"),
    wire::field<&Entry::title>("title"), wire::field<&Entry::path>("path")};
constexpr wire::Record<Entry> kEntry{"Entry", kEntryFields, wire::Missing::Required};

struct Shot {
    Mode mode = Mode::Area;
    std::vector<Entry> entries;
    std::optional<uint64_t> total;
    bool shown = false;
    bool operator==(const Shot&) const = default;
};
constexpr wire::Field<Shot> kShotFields[] = {
    wire::field<&Shot::mode, wire::EnumCodec<kModes>>("mode"),
    wire::field<&Shot::entries, wire::ListCodec<wire::RecordCodec<kEntry>>>("entries"),
    wire::field<&Shot::total, wire::NullableCodec<wire::U64Codec>>("total"),
    wire::field<&Shot::shown>("shown")};
constexpr wire::Record<Shot> kShot{"Shot", kShotFields, wire::Missing::Default};
using ShotCodec = wire::RecordCodec<kShot>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto shot = wire::read_text<ShotCodec>(text);
    if (!shot) return 0;

    for (auto layout : {wire::Layout::Compact, wire::Layout::Indented}) {
        auto written = wire::write<ShotCodec>(*shot, layout);
        if (!written) std::abort();  // read text is valid UTF-8, so it can always be written
        auto back = wire::read_text<ShotCodec>(*written);
        if (!back || *back != *shot) std::abort();
    }

    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
        auto from_value = wire::read_value<ShotCodec>(parsed);
        if (!from_value || *from_value != *shot) std::abort();
    }
    return 0;
}
