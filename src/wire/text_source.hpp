#pragma once
// The strict text-form reader: RFC 8259 JSON, nothing more. No byte-order mark, only space,
// tab, line feed and carriage return between tokens, nesting bounded by kMaxDepth, numbers
// that overflow a double refused. Positions are 1-based lines (1 + line feeds before) and
// columns counted in bytes since the last line feed.

#include <cstddef>
#include <string_view>
#include <vector>

#include "wire/source.hpp"

namespace kelpmoor_lib::wire {

class TextSource final : public Source {
  public:
    static constexpr std::size_t kMaxDepth = 127;

    explicit TextSource(std::string_view text) : text_(text) {}

    // After the top-level value: only whitespace may follow ("trailing characters").
    Result<void> finish();

    Form form() const override { return Form::Text; }
    Result<Kind> peek() override;
    Result<Scalar> scalar() override;
    Result<void> skip() override;
    Result<void> enter_object() override;
    Result<std::optional<std::string>> next_key() override;
    Result<void> enter_array() override;
    Result<bool> next_element() override;
    std::string too_many_elements(std::string_view value_expectation) override;
    Result<std::string> enter_enum_object() override;
    Result<void> leave_enum_object() override;
    std::string at_last(std::string message) const override;
    std::string at_next(std::string message) const override;
    std::string at_closing(std::string message) const override;

  private:
    bool at_end() const { return pos_ >= text_.size(); }
    char current() const { return text_[pos_]; }
    void skip_whitespace();
    Result<void> prepare();  // the colon after a key, then whitespace
    Result<void> enter(char open);
    Result<std::string> read_string();
    Result<Scalar> read_number();
    Result<void> read_literal(std::string_view rest);
    std::string at(std::size_t index, std::string message) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    bool colon_pending_ = false;
    std::vector<bool> first_;  // per open container: no member or element read yet
};

}  // namespace kelpmoor_lib::wire
