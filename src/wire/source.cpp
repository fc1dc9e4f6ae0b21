/*
 * Words the shared messages for a value of the wrong type or an unacceptable value, and passes
 * them through the source, which adds a position if its form has one.
 */
#include "wire/source.hpp"

#include <fmt/format.h>

#include "wire/float_format.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {

std::string describe(const Scalar& found) {
    switch (found.type) {
        case Scalar::Type::Null:
            return "null";
        case Scalar::Type::Boolean:
            return fmt::format("boolean `{}`", found.boolean);
        case Scalar::Type::Unsigned:
            return fmt::format("integer `{}`", found.u);
        case Scalar::Type::Signed:
            return fmt::format("integer `{}`", found.i);
        case Scalar::Type::Float:
            // format_f64 keeps ".0" on whole numbers, so a float shows as `5.0` and cannot be
            // mistaken for the integer `5`.
            return fmt::format("floating point `{}`", format_f64(found.f));
        case Scalar::Type::String: {
            std::string out = "string ";
            append_quoted(out, found.text);
            return out;
        }
    }
    return "null";
}

std::string invalid_type(Source& source, Kind found, std::string_view expected) {
    std::string what;
    if (found == Kind::Array) {
        what = "sequence";
    } else if (found == Kind::Object) {
        what = "map";
    } else {
        // Reading the scalar supplies its description and moves the text position past it; a
        // malformed one, such as `nul`, returns its own syntax error instead. Arrays and objects
        // are not consumed, so their message points just before the bracket.
        auto scalar = source.scalar();
        if (!scalar) return std::move(scalar.error());
        what = describe(*scalar);
    }
    return source.at_last(fmt::format("invalid type: {}, expected {}", what, expected));
}

std::string invalid_value(const Source& source, const Scalar& found, std::string_view expected) {
    return source.at_last(fmt::format("invalid value: {}, expected {}", describe(found), expected));
}

}  // namespace kelpmoor_lib::wire
