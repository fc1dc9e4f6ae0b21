#pragma once
// Unions tagged by a `kind` member, read from either source form. The object is buffered
// before its variant is known (`kind` may stand anywhere); the variant's one member is then
// read from the buffer, so in the text form its faults are placed at the union's end. Members
// the variant does not have are skipped, whatever they hold.
//   object form: {"kind": "saveAs", "path": "..."}
//   array form:  ["saveAs", "..."]   (unit variants ignore further elements)

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "wire/source.hpp"

namespace kelpmoor_lib::commands {

struct VariantShape {
    std::string_view kind;    // the tag text, e.g. "saveAs"
    std::string_view member;  // "" for a unit variant
    std::string_view path;    // "ExportTarget::SaveAs", for the array form's messages
};

struct UnionShape {
    std::string_view name;  // "ExportTarget"
    std::span<const VariantShape> variants;
};

struct TaggedValue {
    std::size_t variant = 0;
    std::optional<nlohmann::json> member;  // set for variants with a member
};

// Reads the tag and buffers the variant's member. Messages as the record readers give them.
wire::Result<TaggedValue> read_tagged(wire::Source& source, const UnionShape& shape);

// Reads the buffered member with a codec; a fault is placed like the union's own faults.
template <class Codec>
wire::Result<typename Codec::Value> read_member(wire::Source& source, const nlohmann::json& member);

// The whole next value of a source as a parsed value (numbers keep their kind).
wire::Result<nlohmann::json> buffer_value(wire::Source& source);

}  // namespace kelpmoor_lib::commands

#include "wire/value_source.hpp"

namespace kelpmoor_lib::commands {

template <class Codec>
wire::Result<typename Codec::Value> read_member(wire::Source& source,
                                                const nlohmann::json& member) {
    auto value = wire::read_value<Codec>(member);
    if (!value) return std::unexpected(source.at_last(std::move(value.error())));
    return value;
}

}  // namespace kelpmoor_lib::commands
