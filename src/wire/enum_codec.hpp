#pragma once
// Enumerations on the wire: written as the text of their value, read from that text or from an
// object whose single member is named by it and holds null. Described by a table of names in
// index order (see record.hpp for an example).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "wire/source.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {

template <class E>
struct Enum {
    using Type = E;
    std::span<const std::string_view> names;  // index order; the enumerator's value is its index
};

// "`a` or `b`" for two names, "one of `a`, `b`, `c`" for more.
std::string expected_one_of(std::span<const std::string_view> names);

// Reads one enumeration value: a string naming it, or an object whose one member is named
// by it and holds null.
Result<std::size_t> read_enum_index(Source& s, std::span<const std::string_view> names);

template <const auto& D>
struct EnumCodec {
    using Value = typename std::remove_cvref_t<decltype(D)>::Type;
    static Result<void> read(Source& s, Value& out) {
        auto index = read_enum_index(s, D.names);
        if (!index) return std::unexpected(std::move(index.error()));
        out = static_cast<Value>(*index);
        return {};
    }
    static void write(Writer& w, Value v) { w.string(D.names[static_cast<std::size_t>(v)]); }
};

}  // namespace kelpmoor_lib::wire
