#pragma once
// The recognised lines as the one text that goes on the clipboard.

#include <string>
#include <vector>

namespace kelpmoor_lib::ocr {

// remove off: the lines with "\n" between them, unchanged. remove on: each line trimmed of
// Unicode white space and added with one space before it, or with nothing when the text so
// far ends in "-" (that hyphen is dropped: "Zeilen-" + "umbruch" give "Zeilenumbruch").
std::string join_ocr_lines(const std::vector<std::string>& lines, bool remove_line_breaks);

// The text without leading and trailing Unicode white space (White_Space property).
std::string trim_unicode_space(const std::string& text);

}  // namespace kelpmoor_lib::ocr
