// libFuzzer target for the strict text-form reader: any bytes must give a value or a message,
// never a crash, leak or hang. A settings record that reads must also survive a write and read
// back unchanged, and the page's parser must read the same text to the same record.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "settings/settings_json.hpp"
#include "wire/text_source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace s = kelpmoor_lib::settings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    kelpmoor_lib::wire::TextSource any(text);
    if (any.skip()) (void)any.finish();

    auto record = s::settings_from_text(text);
    if (!record) return 0;

    auto written = s::settings_to_file_text(*record);
    if (!written) std::abort();  // read text is valid UTF-8, so it can always be written
    auto back = s::settings_from_text(*written);
    if (!back || *back != *record) std::abort();

    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
        auto from_value = s::settings_from_value(parsed);
        if (!from_value || *from_value != *record) std::abort();
    }
    return 0;
}
