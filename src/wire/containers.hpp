#pragma once
// Codecs around other codecs: lists and values that may be null.

#include <optional>
#include <vector>

#include "wire/source.hpp"
#include "wire/writer.hpp"

namespace kelpmoor_lib::wire {

// A list: a JSON array of its elements in order (any length); anything else fails with
// "invalid type: {}, expected a sequence".
template <class Element>
struct ListCodec {
    using Value = std::vector<typename Element::Value>;
    static Result<void> read(Source& s, Value& out) {
        auto kind = s.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind != Kind::Array) return std::unexpected(invalid_type(s, *kind, "a sequence"));
        if (auto ok = s.enter_array(); !ok) return ok;
        Value items;
        while (true) {
            auto more = s.next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            typename Element::Value item{};
            if (auto ok = Element::read(s, item); !ok) return ok;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return {};
    }
    static void write(Writer& w, const Value& v) {
        w.begin_array();
        for (const auto& item : v) Element::write(w, item);
        w.end_array();
    }
};

// A value or none, none being null (a reply that is a record or null).
template <class Inner>
struct NullableCodec {
    using Value = std::optional<typename Inner::Value>;
    static Result<void> read(Source& s, Value& out) {
        auto kind = s.peek();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == Kind::Null) {
            if (auto null = s.scalar(); !null) return std::unexpected(std::move(null.error()));
            out.reset();
            return {};
        }
        typename Inner::Value inner{};
        if (auto ok = Inner::read(s, inner); !ok) return ok;
        out = std::move(inner);
        return {};
    }
    static void write(Writer& w, const Value& v) {
        if (v)
            Inner::write(w, *v);
        else
            w.null();
    }
};

}  // namespace kelpmoor_lib::wire
