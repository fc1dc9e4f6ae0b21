#pragma once
// Records and enumerations described once, as tables, and read and written from them.
//
// Describing a new record:
//   struct Rect { double x = 0, y = 0, width = 0, height = 0; };
//   inline constexpr wire::Field<Rect> kRectFields[] = {
//       wire::field<&Rect::x>("x"), wire::field<&Rect::y>("y"),
//       wire::field<&Rect::width>("width"), wire::field<&Rect::height>("height")};
//   inline constexpr wire::Record<Rect> kRect{"Rect", kRectFields, wire::Missing::Required};
//   using RectCodec = wire::RecordCodec<kRect>;
// Fields are listed in declared order: the writer writes them in it and the array form reads
// them in it. A field's codec comes from its type (codecs.hpp); name another one as the second
// template argument: wire::field<&Shot::mode, wire::EnumCodec<kModes>>("mode"), a nested
// record: wire::field<&Overlay::frame, RectCodec>("frame").
// Enumerations: a table of names in index order:
//   inline constexpr std::string_view kModeNames[] = {"area", "window"};
//   inline constexpr wire::Enum<Mode> kModes{kModeNames};
// Missing::Default starts from the record's default-constructed value and keeps it for every
// key not given; Missing::Required fails with "missing field `{}`" naming the first one absent.
// Lists and values that may be null: wire::ListCodec<RectCodec>, wire::NullableCodec<...>
// (containers.hpp). Positional arrays longer than a record: the text form says "trailing
// characters", the value form "invalid length {n}, expected {Record::too_long}".
// Then: wire::read_text<RectCodec>(text), wire::read_value<RectCodec>(json) (value_source.hpp),
// wire::write<RectCodec>(rect, wire::Layout::Compact).
// Not here yet: unions tagged by a `kind` member; they need the object buffered before the
// variant is known, and belong with the first record that uses them.

#include <fmt/format.h>

#include <bitset>
#include <span>
#include <string_view>
#include <type_traits>

#include "wire/codecs.hpp"
#include "wire/containers.hpp"
#include "wire/enum_codec.hpp"
#include "wire/source.hpp"
#include "wire/text_source.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {

template <class T>
struct Field {
    std::string_view key;
    Result<void> (*read)(Source&, T&);
    void (*write)(Writer&, const T&);
};

namespace detail {
template <class M>
struct MemberTraits;
template <class T, class V>
struct MemberTraits<V T::*> {
    using Owner = T;
    using Value = V;
};
template <class Codec, class V>
struct PickCodec {
    using type = Codec;
};
template <class V>
struct PickCodec<void, V> {
    using type = typename DefaultCodec<V>::type;
};
}  // namespace detail

template <auto Member, class Codec = void>
constexpr auto field(std::string_view key) {
    using Traits = detail::MemberTraits<decltype(Member)>;
    using T = typename Traits::Owner;
    using C = typename detail::PickCodec<Codec, typename Traits::Value>::type;
    return Field<T>{key, [](Source& s, T& r) { return C::read(s, r.*Member); },
                    [](Writer& w, const T& r) { C::write(w, r.*Member); }};
}

enum class Missing { Default, Required };

template <class T>
struct Record {
    using Type = T;
    std::string_view name;  // messages say "struct {name}"
    std::span<const Field<T>> fields;
    Missing missing;
    // The value form's expectation for an array with too many elements.
    std::string_view too_long = "fewer elements in array";
};

template <class T>
Result<void> read_record(Source& s, T& out, const Record<T>& record) {
    constexpr std::size_t kMaxFields = 32;
    const std::string expectation = fmt::format("struct {}", record.name);
    auto kind = s.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    T value{};
    const auto& fields = record.fields;
    if (*kind == Kind::Object) {
        if (auto ok = s.enter_object(); !ok) return ok;
        std::bitset<kMaxFields> seen;
        while (true) {
            auto key = s.next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            std::size_t i = 0;
            while (i < fields.size() && fields[i].key != **key) ++i;
            if (i == fields.size()) {
                if (auto ok = s.skip(); !ok) return ok;
                continue;
            }
            if (seen[i])
                return std::unexpected(s.at_last(fmt::format("duplicate field `{}`", **key)));
            seen[i] = true;
            if (auto ok = fields[i].read(s, value); !ok) return ok;
        }
        if (record.missing == Missing::Required) {
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (!seen[i])
                    return std::unexpected(
                        s.at_closing(fmt::format("missing field `{}`", fields[i].key)));
        }
    } else if (*kind == Kind::Array) {
        if (auto ok = s.enter_array(); !ok) return ok;
        std::size_t i = 0;
        bool more = true;
        for (; i < fields.size(); ++i) {
            auto next = s.next_element();
            if (!next) return std::unexpected(std::move(next.error()));
            if (!*next) {
                more = false;
                break;
            }
            if (auto ok = fields[i].read(s, value); !ok) return ok;
        }
        if (!more) {
            if (record.missing == Missing::Required)
                return std::unexpected(s.at_closing(
                    fmt::format("invalid length {}, expected struct {} with {} element{}", i,
                                record.name, fields.size(), fields.size() == 1 ? "" : "s")));
        } else {
            auto next = s.next_element();
            if (!next) return std::unexpected(std::move(next.error()));
            if (*next) return std::unexpected(s.too_many_elements(record.too_long));
        }
    } else {
        return std::unexpected(invalid_type(s, *kind, expectation));
    }
    out = std::move(value);
    return {};
}

template <class T>
void write_record(Writer& w, const T& value, const Record<T>& record) {
    w.begin_object();
    for (const auto& f : record.fields) {
        w.key(f.key);
        f.write(w, value);
    }
    w.end_object();
}

template <const auto& R>
struct RecordCodec {
    using Value = typename std::remove_cvref_t<decltype(R)>::Type;
    static Result<void> read(Source& s, Value& out) { return read_record(s, out, R); }
    static void write(Writer& w, const Value& v) { write_record(w, v, R); }
};

// One value of the codec from the whole text (only whitespace around it).
template <class Codec>
Result<typename Codec::Value> read_text(std::string_view text) {
    TextSource source(text);
    typename Codec::Value out{};
    if (auto ok = Codec::read(source, out); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = source.finish(); !ok) return std::unexpected(std::move(ok.error()));
    return out;
}

template <class Codec>
Result<std::string> write(const typename Codec::Value& value, Layout layout) {
    Writer w(layout);
    Codec::write(w, value);
    return std::move(w).finish();
}

}  // namespace kelpmoor_lib::wire
