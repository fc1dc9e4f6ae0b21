/*
 * Turns one JSON value into the index of a name in a caller's table, and words the list of allowed
 * names for the failure message. read_enum_index looks at the kind first, then takes either a
 * string or an object whose one member holds null. Both ways end in the same linear lookup, so an
 * unknown name is worded alike in both.
 */
#include "wire/enum_codec.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::wire {

std::string expected_one_of(std::span<const std::string_view> names) {
    if (names.empty()) return "there are no variants";
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

namespace {

Result<std::size_t> lookup(const Source& s, std::string_view name,
                           std::span<const std::string_view> names) {
    // The first match wins, so a name listed twice gives the lower index. The comparison is exact,
    // case included.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return std::unexpected(
        s.at_last(fmt::format("unknown variant `{}`, expected {}", name, expected_one_of(names))));
}

}  // namespace

Result<std::size_t> read_enum_index(Source& s, std::span<const std::string_view> names) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == Kind::String) {
        auto scalar = s.scalar();
        if (!scalar) return std::unexpected(std::move(scalar.error()));
        return lookup(s, scalar->text, names);
    }
    if (*kind != Kind::Object) {
        // For `5` the text form says only "expected value", while the value form describes what it
        // found.
        if (s.form() == Form::Text) return std::unexpected(s.at_next("expected value"));
        return std::unexpected(invalid_type(s, *kind, "string or map"));
    }
    auto key = s.enter_enum_object();
    if (!key) return std::unexpected(std::move(key.error()));
    auto index = lookup(s, *key, names);
    // An unknown name is reported before the member's value is looked at.
    if (!index) return index;
    auto unit = s.peek();
    if (!unit) return std::unexpected(std::move(unit.error()));
    if (*unit != Kind::Null) return std::unexpected(invalid_type(s, *unit, "unit"));
    if (auto null = s.scalar(); !null) return std::unexpected(std::move(null.error()));
    if (auto ok = s.leave_enum_object(); !ok) return std::unexpected(std::move(ok.error()));
    return index;
}

}  // namespace kelpmoor_lib::wire
