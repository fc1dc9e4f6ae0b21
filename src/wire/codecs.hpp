#pragma once
// Codecs for single values: each is a type with
//   using Value = ...;
//   static Result<void> read(Source&, Value&);
//   static void write(Writer&, const Value&);
// Readers take exactly one JSON value and fail with the message of the form they read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "wire/containers.hpp"
#include "wire/source.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {

struct BoolCodec {
    using Value = bool;
    static Result<void> read(Source& s, bool& out);
    static void write(Writer& w, bool v) { w.boolean(v); }
};

struct TextCodec {
    using Value = std::string;
    static Result<void> read(Source& s, std::string& out);
    static void write(Writer& w, const std::string& v) { w.string(v); }
};

// null means absent.
using OptionalTextCodec = NullableCodec<TextCodec>;

// A path: a JSON string taken unchanged; writing fails for a path that is not valid UTF-8.
struct PathCodec {
    using Value = std::filesystem::path;
    static Result<void> read(Source& s, Value& out);
    static void write(Writer& w, const Value& v) { w.path(v.native()); }
};

using OptionalPathCodec = NullableCodec<PathCodec>;

// 0 to 4294967295 written without fraction or exponent.
struct U32Codec {
    using Value = uint32_t;
    static Result<void> read(Source& s, uint32_t& out);
    static void write(Writer& w, uint32_t v) { w.u64(v); }
};

struct U64Codec {
    using Value = uint64_t;
    static Result<void> read(Source& s, uint64_t& out);
    static void write(Writer& w, uint64_t v) { w.u64(v); }
};

// Any JSON number; integers are converted.
struct F64Codec {
    using Value = double;
    static Result<void> read(Source& s, double& out);
    static void write(Writer& w, double v) { w.f64(v); }
};

// The codec a field of type V gets when its description names none.
template <class V>
struct DefaultCodec;
template <>
struct DefaultCodec<bool> {
    using type = BoolCodec;
};
template <>
struct DefaultCodec<std::string> {
    using type = TextCodec;
};
template <>
struct DefaultCodec<std::optional<std::string>> {
    using type = OptionalTextCodec;
};
template <>
struct DefaultCodec<std::filesystem::path> {
    using type = PathCodec;
};
template <>
struct DefaultCodec<std::optional<std::filesystem::path>> {
    using type = OptionalPathCodec;
};
template <>
struct DefaultCodec<uint32_t> {
    using type = U32Codec;
};
template <>
struct DefaultCodec<uint64_t> {
    using type = U64Codec;
};
template <>
struct DefaultCodec<double> {
    using type = F64Codec;
};

}  // namespace kelpmoor_lib::wire
