#pragma once
// A key grabber for tests: grabs live in memory, presses are simulated, and the situations
// of a real desktop (combination held by another program, key missing, release failing)
// are set up by the test. Handlers run on the calling thread.

#include <algorithm>
#include <map>
#include <vector>

#include "platform/key_grabber.hpp"

namespace kelpmoor_lib::platform {

class FakeKeyGrabber : public KeyGrabber {
  public:
    std::expected<GrabId, std::string> grab(const KeyChord& chord,
                                            std::function<void()> on_press) override {
        if (attempts.empty()) attempts.emplace_back();
        attempts.back().push_back(chord);
        auto same = [&](const KeyChord& other) { return other.same_keys(chord); };
        if (std::ranges::any_of(missing_keys_, [&](uint32_t k) { return k == chord.keysym; }))
            return std::unexpected(key_not_on_keyboard(chord.key_name));
        if (std::ranges::any_of(held_elsewhere_, same))
            return std::unexpected(std::string(kKeyTakenElsewhere));
        for (const auto& [id, live] : grabs_)
            if (live.chord.same_keys(chord)) return std::unexpected(std::string(kKeyTakenHere));
        const GrabId id = next_id_++;
        grabs_.emplace(id, Grab{chord, std::move(on_press)});
        return id;
    }

    void ungrab(GrabId id) override { grabs_.erase(id); }

    std::expected<void, std::string> ungrab_all() override {
        grabs_.clear();
        attempts.emplace_back();
        if (release_error_) return std::unexpected(*release_error_);
        return {};
    }

    // Test set-up.
    void hold_elsewhere(const KeyChord& chord) { held_elsewhere_.push_back(chord); }
    void release_elsewhere() { held_elsewhere_.clear(); }
    void remove_key(uint32_t keysym) { missing_keys_.push_back(keysym); }
    void fail_release(std::string text) { release_error_ = std::move(text); }

    // A press of the combination: runs the handler of the grab that holds it, if any.
    // Returns whether a grab took the press.
    bool press(const KeyChord& chord) {
        for (auto& [id, live] : grabs_) {
            if (!live.chord.same_keys(chord)) continue;
            live.on_press();
            return true;
        }
        return false;
    }

    std::size_t grab_count() const { return grabs_.size(); }

    // Every combination asked for, in order, one list from each release of all grabs on.
    std::vector<std::vector<KeyChord>> attempts;

  private:
    struct Grab {
        KeyChord chord;
        std::function<void()> on_press;
    };
    std::map<GrabId, Grab> grabs_;
    std::vector<KeyChord> held_elsewhere_;
    std::vector<uint32_t> missing_keys_;
    std::optional<std::string> release_error_;
    GrabId next_id_ = 1;
};

}  // namespace kelpmoor_lib::platform
