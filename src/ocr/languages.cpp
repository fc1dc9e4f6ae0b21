/*
 * Builds the "+"-joined language list for Tesseract from the locale's names. Each name is cut to
 * its language part, looked up in a fixed table and kept if its data file exists. The lookup takes
 * the installed check as a function, so it does not touch the file system itself.
 */
#include "ocr/languages.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kelpmoor_lib::ocr {
namespace {

// ISO 639-1 to Tesseract's codes, for the languages Debian ships data for that users have.
constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
    {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"},     {"de", "deu"},
    {"el", "ell"}, {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fi", "fin"},     {"fr", "fra"},
    {"he", "heb"}, {"hr", "hrv"}, {"hu", "hun"}, {"it", "ita"}, {"ja", "jpn"},     {"ko", "kor"},
    {"lt", "lit"}, {"lv", "lav"}, {"nb", "nor"}, {"nl", "nld"}, {"nn", "nor"},     {"no", "nor"},
    {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"},     {"sl", "slv"},
    {"sr", "srp"}, {"sv", "swe"}, {"tr", "tur"}, {"uk", "ukr"}, {"zh", "chi_sim"},
};

// "de_DE.UTF-8@euro" → "de"; "C" and "POSIX" → none.
std::string_view language_part(std::string_view name) {
    // Without a separator find_first_of gives npos, and substr then returns the whole name.
    const auto end = name.find_first_of("_.@");
    return name.substr(0, end);
}

}  // namespace

std::string tesseract_languages(const std::vector<std::string>& locale_names,
                                const std::function<bool(std::string_view)>& installed) {
    // The views point into the string literals of kCodes, so they stay valid without copies.
    std::vector<std::string_view> codes;
    for (const auto& name : locale_names) {
        const auto language = language_part(name);
        const auto* hit = std::find_if(std::begin(kCodes), std::end(kCodes),
                                       [&](const auto& entry) { return entry.first == language; });
        if (hit == std::end(kCodes) || !installed(hit->second)) continue;
        // Repeats are usual: "de_DE.UTF-8" and "de" both give deu, and nb, nn and no all give nor.
        // The first position is kept, so preference order survives.
        if (std::find(codes.begin(), codes.end(), hit->second) == codes.end())
            codes.push_back(hit->second);
    }
    // Neither this fallback nor the eng added below is checked with installed.
    if (codes.empty()) return std::string(kFallbackLanguages);
    if (std::find(codes.begin(), codes.end(), "eng") == codes.end()) codes.emplace_back("eng");
    std::string joined;
    for (const auto code : codes) {
        if (!joined.empty()) joined += '+';
        joined += code;
    }
    return joined;
}

std::filesystem::path tessdata_dir() {
    // A variable that is set but empty counts as unset.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::string languages_from_locale() {
    std::vector<std::string> names;
    // GLib's list ends with a null pointer.
    for (const gchar* const* n = g_get_language_names(); n && *n; ++n) names.emplace_back(*n);
    const auto dir = tessdata_dir();
    return tesseract_languages(names, [&](std::string_view code) {
        std::error_code ec;
        // With the error_code overload a missing or unreadable folder yields false instead of
        // throwing, so that language is just left out.
        return std::filesystem::is_regular_file(dir / (std::string(code) + ".traineddata"), ec);
    });
}

}  // namespace kelpmoor_lib::ocr
