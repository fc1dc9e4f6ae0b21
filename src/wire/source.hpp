#pragma once
// One JSON input as the record readers see it, in either of its two forms:
// - text form (TextSource): strict JSON text read as it streams by; members are visited in
//   the order written, a key may come twice (the record reader reports it), and every message
//   ends with " at line {} column {}";
// - value form (ValueSource): an already parsed nlohmann::json; members are visited in
//   ascending byte order of their keys and messages carry no position.
// Record readers (record.hpp) are written once against this interface.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelpmoor_lib::wire {

template <class T>
using Result = std::expected<T, std::string>;

enum class Form { Text, Value };
enum class Kind { Null, Boolean, Number, String, Array, Object };

// A scalar as read, numbers kept the way the reader classified them.
struct Scalar {
    enum class Type { Null, Boolean, Unsigned, Signed, Float, String };
    Type type = Type::Null;
    bool boolean = false;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0.0;
    std::string text;
};

// What a message says was found: "null", "boolean `true`", "integer `5`",
// "floating point `5.0`", "string \"a\"".
std::string describe(const Scalar& found);

class Source {
  public:
    virtual ~Source() = default;

    virtual Form form() const = 0;

    // Kind of the next value; the text form fails here when no value starts ("expected value",
    // "EOF while parsing a value", ...).
    virtual Result<Kind> peek() = 0;
    // Reads the next value, which must be a scalar.
    virtual Result<Scalar> scalar() = 0;
    // Passes over the next value, whatever it is (the text form still checks its syntax).
    virtual Result<void> skip() = 0;

    // Objects: enter, then next_key() until it gives none (the object is then left). After a
    // key, the member's value is the next value.
    virtual Result<void> enter_object() = 0;
    virtual Result<std::optional<std::string>> next_key() = 0;

    // Arrays: enter, then next_element() until it gives false (the array is then left).
    virtual Result<void> enter_array() = 0;
    virtual Result<bool> next_element() = 0;
    // The message for an array with more elements than the record has fields; called right
    // after next_element() said another one follows. value_expectation is used by the value
    // form only ("invalid length {n}, expected {value_expectation}").
    virtual std::string too_many_elements(std::string_view value_expectation) = 0;

    // An enumeration given as an object: enters it and gives its one key (the unit value
    // follows); leave_enum_object() checks that nothing else follows.
    virtual Result<std::string> enter_enum_object() = 0;
    virtual Result<void> leave_enum_object() = 0;

    // The message with the position of the last byte read (text form) or as it is (value form).
    virtual std::string at_last(std::string message) const = 0;
    // The message with the position of the next byte (text form) or as it is (value form).
    virtual std::string at_next(std::string message) const = 0;
    // Right after next_key()/next_element() ended a container: the position just past its
    // closing bracket (text form), where a record's missing-field or too-short fault is
    // reported, as for any fault found once the container has been read.
    virtual std::string at_closing(std::string message) const = 0;
};

// "invalid type: {found}, expected {expected}" for the next value, reading it when it is a
// scalar so the description can name it.
std::string invalid_type(Source& source, Kind found, std::string_view expected);
// "invalid value: {found}, expected {expected}" for a scalar already read.
std::string invalid_value(const Source& source, const Scalar& found, std::string_view expected);

}  // namespace kelpmoor_lib::wire
