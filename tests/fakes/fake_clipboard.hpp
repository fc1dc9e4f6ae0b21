#pragma once
// A clipboard in memory: keeps what was last set, can be told to fail every write, and writes
// "clipboard" to a journal for every write asked of it, when it has one. An offered PNG is
// counted, then waited for and set as the default does.

#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clipboard/clipboard.hpp"
#include "fakes/journal.hpp"

namespace kelpmoor_test {

class FakeClipboard final : public kelpmoor_lib::clipboard::Clipboard {
  public:
    struct Image {
        std::vector<uint8_t> png;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    using Contents = std::variant<std::monostate, Image, std::string>;

    FakeClipboard() = default;
    explicit FakeClipboard(Journal& journal) : journal_(&journal) {}

    kelpmoor_lib::clipboard::Result set_png(std::vector<uint8_t> png, uint32_t width,
                                            uint32_t height) override {
        if (journal_) journal_->add("clipboard");
        std::lock_guard lock(mutex_);
        if (fail_with_) return std::unexpected(*fail_with_);
        contents_ = Image{std::move(png), width, height};
        ++writes_;
        return {};
    }
    kelpmoor_lib::clipboard::Result offer_png(const kelpmoor_lib::clipboard::PendingPng& png,
                                              uint32_t width, uint32_t height) override {
        {
            std::lock_guard lock(mutex_);
            ++offers_;
        }
        return Clipboard::offer_png(png, width, height);
    }
    kelpmoor_lib::clipboard::Result set_text(std::string text) override {
        if (journal_) journal_->add("clipboard");
        std::lock_guard lock(mutex_);
        if (fail_with_) return std::unexpected(*fail_with_);
        contents_ = std::move(text);
        ++writes_;
        return {};
    }
    std::optional<std::vector<uint8_t>> read_image() override {
        std::lock_guard lock(mutex_);
        if (const auto* image = std::get_if<Image>(&contents_)) return image->png;
        return std::nullopt;
    }

    void fail_with(std::string message) {
        std::lock_guard lock(mutex_);
        fail_with_ = std::move(message);
    }
    Contents contents() const {
        std::lock_guard lock(mutex_);
        return contents_;
    }
    int writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    int offers() const {
        std::lock_guard lock(mutex_);
        return offers_;
    }

  private:
    Journal* journal_ = nullptr;
    mutable std::mutex mutex_;
    Contents contents_;
    std::optional<std::string> fail_with_;
    int writes_ = 0;
    int offers_ = 0;
};

}  // namespace kelpmoor_test
