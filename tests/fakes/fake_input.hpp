#pragma once
// Input that records what was asked of it and moves a fake foreground as scripted, so the
// paste's focus logic runs without a display.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "fakes/journal.hpp"
#include "platform/input.hpp"

namespace kelpmoor_lib::platform::fake {

class FakeInput final : public Input {
  public:
    enum class Obeys { Activate, RaiseAndFocus, Never };

    std::expected<void, std::string> activate(uint32_t window) override {
        std::lock_guard lock(mutex_);
        call("activate " + std::to_string(window));
        if (obeys == Obeys::Activate) foreground = window;
        return {};
    }
    std::expected<void, std::string> raise_and_focus(uint32_t window) override {
        std::lock_guard lock(mutex_);
        call("raise_and_focus " + std::to_string(window));
        if (obeys != Obeys::Never) foreground = window;
        return {};
    }
    std::size_t send_keys(std::span<const KeyStroke> keys) override {
        std::lock_guard lock(mutex_);
        call("keys");
        std::size_t sent = 0;
        for (const auto& key : keys) {
            if (unmapped && key.keysym == *unmapped) continue;
            sent_keys.push_back(key);
            ++sent;
        }
        return sent;
    }
    bool types_into_focused_only() const override { return focused_only; }
    std::optional<uint32_t> current_foreground() {
        std::lock_guard lock(mutex_);
        if (on_foreground_read) on_foreground_read(foreground);
        return foreground;
    }

    Obeys obeys = Obeys::Activate;
    bool focused_only = false;  // a desktop that lets no program bring a window forward
    std::optional<uint32_t> foreground;
    std::optional<uint32_t> unmapped;  // a keysym no key produces
    // Called on every read of the foreground, e.g. to let another window take it.
    std::function<void(std::optional<uint32_t>&)> on_foreground_read;
    std::vector<std::string> calls;
    std::vector<KeyStroke> sent_keys;
    kelpmoor_test::Journal* journal = nullptr;  // gets every call too, when set

  private:
    void call(std::string line) {
        if (journal) journal->add(line);
        calls.push_back(std::move(line));
    }

    std::mutex mutex_;
};

}  // namespace kelpmoor_lib::platform::fake
