/*
 * Walks the parsed tree in place. One pointer marks the value that the next read applies to, and a
 * stack of frames holds each container being visited with its iterator. Entering pushes a frame;
 * asking for the next key or element moves the pointer to it, or pops the frame at the end. The
 * kind isn't checked on entering, so callers must know it beforehand, for instance from peek().
 */
#include "wire/value_source.hpp"

#include <fmt/format.h>

namespace kelpmoor_lib::wire {

Result<Kind> ValueSource::peek() {
    switch (next_->type()) {
        case nlohmann::json::value_t::boolean:
            return Kind::Boolean;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return Kind::Number;
        case nlohmann::json::value_t::string:
            return Kind::String;
        case nlohmann::json::value_t::array:
            return Kind::Array;
        case nlohmann::json::value_t::object:
            return Kind::Object;
        default:
            return Kind::Null;  // null; binary and discarded never come from JSON text
    }
}

Result<Scalar> ValueSource::scalar() {
    Scalar s;
    const auto& v = *next_;
    switch (v.type()) {
        case nlohmann::json::value_t::boolean:
            s.type = Scalar::Type::Boolean;
            s.boolean = v.get<bool>();
            break;
        case nlohmann::json::value_t::number_unsigned:
            s.type = Scalar::Type::Unsigned;
            s.u = v.get<uint64_t>();
            break;
        case nlohmann::json::value_t::number_integer: {
            // nlohmann keeps "-0" and some non-negative results as signed integers.
            const auto i = v.get<int64_t>();
            // Non-negative numbers leave as Unsigned however they were stored, so a reader meets
            // Signed only for values below zero.
            if (i >= 0) {
                s.type = Scalar::Type::Unsigned;
                s.u = static_cast<uint64_t>(i);
            } else {
                s.type = Scalar::Type::Signed;
                s.i = i;
            }
            break;
        }
        case nlohmann::json::value_t::number_float:
            s.type = Scalar::Type::Float;
            s.f = v.get<double>();
            break;
        case nlohmann::json::value_t::string:
            s.type = Scalar::Type::String;
            s.text = v.get_ref<const std::string&>();
            break;
        default:
            // Null, arrays and objects leave the scalar as it was constructed, without an error.
            break;
    }
    return s;
}

Result<void> ValueSource::enter_object() {
    // The current value stays the container itself until next_key() is called; an empty object
    // ends at that first call.
    frames_.push_back({next_, next_->cbegin()});
    return {};
}

Result<std::optional<std::string>> ValueSource::next_key() {
    auto& frame = frames_.back();
    if (frame.it == frame.container->cend()) {
        // The enclosing container is on top again, so its loop resumes where it stopped. Asking
        // once more after the end would therefore advance the outer container.
        frames_.pop_back();
        return std::nullopt;
    }
    std::string key = frame.it.key();
    next_ = &frame.it.value();
    // Stepping on now is what lets skip() do nothing: the next call is past this value whether it
    // was read or not.
    ++frame.it;
    return std::optional<std::string>(std::move(key));
}

Result<void> ValueSource::enter_array() {
    frames_.push_back({next_, next_->cbegin()});
    return {};
}

Result<bool> ValueSource::next_element() {
    auto& frame = frames_.back();
    if (frame.it == frame.container->cend()) {
        frames_.pop_back();
        return false;
    }
    next_ = &*frame.it;
    ++frame.it;
    return true;
}

std::string ValueSource::too_many_elements(std::string_view value_expectation) {
    // Gives the array's full size, not the count read so far. The frame must still be there, so
    // call this before next_element() has returned false.
    return fmt::format("invalid length {}, expected {}", frames_.back().container->size(),
                       value_expectation);
}

Result<std::string> ValueSource::enter_enum_object() {
    // A scalar also has size 1 in nlohmann, so this check doesn't replace knowing that the value
    // is an object.
    if (next_->size() != 1)
        return std::unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto it = next_->cbegin();
    std::string key = it.key();
    // No frame is pushed for the single-key object, so leaving it has nothing to undo.
    next_ = &it.value();
    return key;
}

}  // namespace kelpmoor_lib::wire
