#pragma once
// The value-form reader over an already parsed nlohmann::json (the page's command arguments).
// nlohmann keeps an object's members in a std::map, so they are visited in ascending byte order
// of their keys; each key is there once. Messages carry no position.

#include <nlohmann/json.hpp>
#include <vector>

#include "wire/source.hpp"

namespace kelpmoor_lib::wire {

class ValueSource final : public Source {
  public:
    // root must outlive the source.
    explicit ValueSource(const nlohmann::json& root) : next_(&root) {}

    Form form() const override { return Form::Value; }
    Result<Kind> peek() override;
    Result<Scalar> scalar() override;
    Result<void> skip() override { return {}; }
    Result<void> enter_object() override;
    Result<std::optional<std::string>> next_key() override;
    Result<void> enter_array() override;
    Result<bool> next_element() override;
    std::string too_many_elements(std::string_view value_expectation) override;
    Result<std::string> enter_enum_object() override;
    Result<void> leave_enum_object() override { return {}; }
    std::string at_last(std::string message) const override { return message; }
    std::string at_next(std::string message) const override { return message; }
    std::string at_closing(std::string message) const override { return message; }

  private:
    struct Frame {
        const nlohmann::json* container;
        nlohmann::json::const_iterator it;
    };

    const nlohmann::json* next_;
    std::vector<Frame> frames_;
};

// Reads a value of Codec::Value from a parsed value (see record.hpp for codecs).
template <class Codec>
Result<typename Codec::Value> read_value(const nlohmann::json& value) {
    ValueSource source(value);
    typename Codec::Value out{};
    if (auto ok = Codec::read(source, out); !ok) return std::unexpected(std::move(ok.error()));
    return out;
}

}  // namespace kelpmoor_lib::wire
