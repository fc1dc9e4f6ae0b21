#pragma once
// Which Tesseract languages to load: the user's locale languages whose data is installed.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpmoor_lib::ocr {

inline constexpr std::string_view kFallbackLanguages = "deu+eng";

// Locale names in preference order (as g_get_language_names gives them: "de_DE.UTF-8",
// "de", …, "C") mapped to Tesseract codes, keeping only those installed, without repeats,
// with "eng" appended. No installed language of the locale, or only the C locale: "deu+eng".
std::string tesseract_languages(const std::vector<std::string>& locale_names,
                                const std::function<bool(std::string_view code)>& installed);

// The folder Tesseract reads its data from: $TESSDATA_PREFIX when set, else the system's.
std::filesystem::path tessdata_dir();

// tesseract_languages for this process's locale and the data in tessdata_dir().
std::string languages_from_locale();

}  // namespace kelpmoor_lib::ocr
