/*
 * Reads single values from a Source into typed outputs. Each codec peeks at the kind first and
 * reports a mismatch before it asks for the scalar, then converts what it got; read_string and
 * read_unsigned hold the steps that several codecs share. Errors from the source are passed on as
 * they are. The output is assigned only after the checks have succeeded, so a failed read leaves
 * it unchanged.
 */
#include "wire/codecs.hpp"

#include <limits>

namespace kelpmoor_lib::wire {
namespace {

// Reads the next value as a string, or fails with an invalid-type message.
Result<std::string> read_string(Source& s, std::string_view expected) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::String) return std::unexpected(invalid_type(s, *kind, expected));
    auto scalar = s.scalar();
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    return std::move(scalar->text);
}

// Reads an unsigned integer up to max; floats are the wrong type, out of range the wrong value.
Result<uint64_t> read_unsigned(Source& s, uint64_t max, std::string_view expected) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::Number) return std::unexpected(invalid_type(s, *kind, expected));
    auto n = s.scalar();
    if (!n) return std::unexpected(std::move(n.error()));
    // Kind::Number covers unsigned, signed and float scalars, so they can be told apart only after
    // the scalar is read. For a u32, 1.5 is an invalid type, while -1 and 4294967296 are invalid
    // values.
    if (n->type == Scalar::Type::Float)
        return std::unexpected(
            s.at_last("invalid type: " + describe(*n) + ", expected " + std::string(expected)));
    // The type is tested first, so n->u is compared only for an unsigned scalar.
    if (n->type == Scalar::Type::Signed || n->u > max)
        return std::unexpected(invalid_value(s, *n, expected));
    return n->u;
}

}  // namespace

Result<void> BoolCodec::read(Source& s, bool& out) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::Boolean) return std::unexpected(invalid_type(s, *kind, "a boolean"));
    auto scalar = s.scalar();
    if (!scalar) return std::unexpected(std::move(scalar.error()));
    out = scalar->boolean;
    return {};
}

Result<void> TextCodec::read(Source& s, std::string& out) {
    auto text = read_string(s, "a string");
    if (!text) return std::unexpected(std::move(text.error()));
    out = std::move(*text);
    return {};
}

Result<void> PathCodec::read(Source& s, Value& out) {
    auto text = read_string(s, "path string");
    if (!text) return std::unexpected(std::move(text.error()));
    // The text becomes a path as it stands; nothing here checks that it exists.
    out = std::filesystem::path(std::move(*text));
    return {};
}

Result<void> U32Codec::read(Source& s, uint32_t& out) {
    auto n = read_unsigned(s, std::numeric_limits<uint32_t>::max(), "u32");
    if (!n) return std::unexpected(std::move(n.error()));
    // The cast can't truncate, because read_unsigned has already refused anything above the u32
    // maximum.
    out = static_cast<uint32_t>(*n);
    return {};
}

Result<void> U64Codec::read(Source& s, uint64_t& out) {
    // With the full 64-bit maximum the range test can't fail, so only signed scalars are refused
    // as values.
    auto n = read_unsigned(s, std::numeric_limits<uint64_t>::max(), "u64");
    if (!n) return std::unexpected(std::move(n.error()));
    out = *n;
    return {};
}

// Integers are accepted as well as floats. Beyond 2^53 the conversion rounds: 9007199254740993
// becomes 9007199254740992.
Result<void> F64Codec::read(Source& s, double& out) {
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::Number) return std::unexpected(invalid_type(s, *kind, "f64"));
    auto n = s.scalar();
    if (!n) return std::unexpected(std::move(n.error()));
    switch (n->type) {
        case Scalar::Type::Unsigned:
            out = static_cast<double>(n->u);
            break;
        case Scalar::Type::Signed:
            out = static_cast<double>(n->i);
            break;
        default:
            out = n->f;
            break;
    }
    return {};
}

}  // namespace kelpmoor_lib::wire
