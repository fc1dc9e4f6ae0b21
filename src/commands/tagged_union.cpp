/*
 * Splits a tagged union into the index of its variant and, if the variant has a member, that
 * member's value held as JSON for a codec to read later. read_tagged peeks at the next value and
 * picks the object or array reader; both resolve the tag with read_kind and take everything else
 * through buffer_value. Values that turn out not to be needed are still read in full, because the
 * source has to be moved past them. The first error ends the reading and is passed up unchanged.
 */
#include "commands/tagged_union.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wire/enum_codec.hpp"

namespace kelpmoor_lib::commands {

using wire::Kind;
using wire::Result;
using wire::Source;

// Consumes exactly one value, calling itself for each element or member, so after a nested call
// the loop stands at the next element or key of its own container.
Result<nlohmann::json> buffer_value(Source& s) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    switch (*kind) {
        case Kind::Array: {
            if (auto ok = s.enter_array(); !ok) return std::unexpected(std::move(ok.error()));
            auto array = nlohmann::json::array();
            while (true) {
                auto more = s.next_element();
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) return array;
                auto item = buffer_value(s);
                if (!item) return item;
                array.push_back(std::move(*item));
            }
        }
        case Kind::Object: {
            if (auto ok = s.enter_object(); !ok) return std::unexpected(std::move(ok.error()));
            auto object = nlohmann::json::object();
            while (true) {
                auto key = s.next_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (!*key) return object;
                auto item = buffer_value(s);
                if (!item) return item;
                // A key repeated inside a buffered object overwrites the earlier value:
                // {"a":1,"a":2} ends as {"a":2}. Only read_object, at the union's own level,
                // counts repeats.
                object[**key] = std::move(*item);
            }
        }
        default:
            break;
    }
    auto scalar = s.scalar();
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    using T = wire::Scalar::Type;
    switch (scalar->type) {
        case T::Null:
            return nlohmann::json(nullptr);
        case T::Boolean:
            return nlohmann::json(scalar->boolean);
        case T::Unsigned:
            return nlohmann::json(scalar->u);
        case T::Signed:
            return nlohmann::json(scalar->i);
        case T::Float:
            return nlohmann::json(scalar->f);
        case T::String:
            return nlohmann::json(std::move(scalar->text));
    }
    return nlohmann::json(nullptr);
}

namespace {

std::string kind_list(const UnionShape& shape) {
    std::vector<std::string_view> names;
    for (const auto& v : shape.variants) names.push_back(v.kind);
    return wire::expected_one_of(names);
}

// The tag: a string naming a variant exactly.
Result<std::size_t> read_kind(Source& s, const UnionShape& shape) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::String)
        return std::unexpected(wire::invalid_type(s, *kind, "variant identifier"));
    auto text = s.scalar();
    if (!text) return std::unexpected(std::move(text.error()));
    // The comparison is exact, so "saveas" does not match "saveAs". The index returned always lies
    // within shape.variants, which is why the callers use it without a range check.
    for (std::size_t i = 0; i < shape.variants.size(); ++i)
        if (shape.variants[i].kind == text->text) return i;
    return std::unexpected(
        s.at_last(fmt::format("unknown variant `{}`, expected {}", text->text, kind_list(shape))));
}

Result<TaggedValue> read_object(Source& s, const UnionShape& shape) {
    if (auto ok = s.enter_object(); !ok) return std::unexpected(std::move(ok.error()));
    std::optional<std::size_t> variant;
    struct Member {
        std::string key;
        nlohmann::json value;
        int count = 0;
    };
    std::vector<Member> members;
    while (true) {
        auto key = s.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        if (**key == "kind") {
            // Tested before the second tag is read, so a repeated `kind` is reported as a
            // duplicate even if its value is not a valid tag.
            if (variant) return std::unexpected(s.at_last("duplicate field `kind`"));
            auto index = read_kind(s, shape);
            if (!index) return std::unexpected(std::move(index.error()));
            variant = *index;
            continue;
        }
        auto value = buffer_value(s);
        if (!value) return std::unexpected(std::move(value.error()));
        // The first value of a key is kept and repeats are only counted, since it is not yet
        // certain which key matters. For saveAs a doubled "path" is an error later, while a
        // doubled unrelated key passes.
        auto it = std::find_if(members.begin(), members.end(),
                               [&](const Member& m) { return m.key == **key; });
        if (it == members.end()) {
            members.push_back({std::move(**key), std::move(*value), 1});
        } else {
            ++it->count;  // only the text form can hold a key twice
        }
    }
    // Can only be decided after the last key, because the tag may come at the end.
    if (!variant) return std::unexpected(s.at_last("missing field `kind`"));
    TaggedValue out{*variant, std::nullopt};
    const auto& shape_of = shape.variants[*variant];
    // A unit variant is complete here; the buffered members are dropped without looking at their
    // counts.
    if (shape_of.member.empty()) return out;
    for (auto& m : members) {
        if (m.key != shape_of.member) continue;
        if (m.count > 1)
            return std::unexpected(s.at_last(fmt::format("duplicate field `{}`", m.key)));
        out.member = std::move(m.value);
        return out;
    }
    return std::unexpected(s.at_last(fmt::format("missing field `{}`", shape_of.member)));
}

Result<TaggedValue> read_array(Source& s, const UnionShape& shape) {
    if (auto ok = s.enter_array(); !ok) return std::unexpected(std::move(ok.error()));
    auto first = s.next_element();
    if (!first) return std::unexpected(std::move(first.error()));
    // An empty array has no tag element, so it gets the same message as an object without `kind`.
    if (!*first) return std::unexpected(s.at_closing("missing field `kind`"));
    auto variant = read_kind(s, shape);
    if (!variant) return std::unexpected(std::move(variant.error()));
    TaggedValue out{*variant, std::nullopt};
    std::size_t rest = 0;
    while (true) {
        auto more = s.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto value = buffer_value(s);
        if (!value) return std::unexpected(std::move(value.error()));
        // Only the first element after the tag is kept; the others are read and counted for the
        // length checks below.
        if (rest++ == 0) out.member = std::move(*value);
    }
    const auto& shape_of = shape.variants[*variant];
    if (shape_of.member.empty()) {
        out.member.reset();
        return out;
    }
    // For a variant with a member, ["saveAs"] leaves rest at 0 and fails here, ["saveAs","a"]
    // gives 1 and passes, and ["saveAs","a","b"] gives 2 and fails in the next check.
    if (rest == 0)
        return std::unexpected(s.at_last(fmt::format(
            "invalid length 0, expected struct variant {} with 1 element", shape_of.path)));
    if (rest > 1)
        return std::unexpected(
            s.at_last(fmt::format("invalid length {}, expected 1 element in sequence", rest)));
    return out;
}

}  // namespace

Result<TaggedValue> read_tagged(Source& s, const UnionShape& shape) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == Kind::Object) return read_object(s, shape);
    if (*kind == Kind::Array) return read_array(s, shape);
    // A bare string is refused too, even when it names a unit variant: the tag must sit in an
    // object or an array.
    return std::unexpected(
        wire::invalid_type(s, *kind, fmt::format("internally tagged enum {}", shape.name)));
}

}  // namespace kelpmoor_lib::commands
