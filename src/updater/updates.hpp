#pragma once
// The update state: what the last successful check found, the last version announced in this
// run, and the installation under way. Memory only; each part has its own lock, held only to
// copy or replace (an installation's waiters wait on theirs).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "updater/update_record.hpp"

namespace kelpmoor_lib::updater {

class Updates {
  public:
    // Replaces the pending update; none clears it. Only after a successful check.
    void set_pending_update(std::optional<UpdateRecord> update) {
        std::lock_guard lock(pending_mutex_);
        pending_ = std::move(update);
    }
    // A full copy of the pending update, or none.
    std::optional<UpdateRecord> pending_update() const {
        std::lock_guard lock(pending_mutex_);
        return pending_;
    }
    // The pending update's version, or none.
    std::optional<std::string> available_version() const {
        auto copy = pending_update();
        if (!copy) return std::nullopt;
        return std::move(copy->version);
    }

    // Records version as announced; false when it already was (no second notification).
    bool mark_notified(const std::string& version) {
        std::lock_guard lock(notified_mutex_);
        if (notified_ == version) return false;
        notified_ = version;
        return true;
    }

    // An installation's outcome: what it installed, or the German failure text.
    using InstallOutcome = std::expected<Installed, std::string>;

    // Runs install unless one is under way: a call meanwhile waits for that one and gets its
    // outcome. A success is kept for the restart, which only the installing call then asks for;
    // from then on every call gets that success at once without installing again.
    InstallOutcome install_once(const std::function<InstallOutcome()>& install,
                                const std::function<void()>& restart) {
        std::unique_lock lock(install_mutex_);
        if (installed_) return *installed_;
        if (ended_)
            return std::unexpected(
                std::string("Das Update konnte nicht installiert werden: Tovrin wird beendet"));
        if (installing_) {
            const auto round = rounds_;
            install_done_.wait(lock, [&] { return rounds_ != round; });
            return last_install_;
        }
        installing_ = true;
        lock.unlock();
        InstallOutcome outcome =
            std::unexpected(std::string("Das Update konnte nicht installiert werden: "
                                        "the installation ended unexpectedly"));
        // Waiters get an outcome even when install throws; the thrower's owner reports it.
        struct Finish {
            Updates& self;
            const InstallOutcome& outcome;
            ~Finish() {
                std::lock_guard done(self.install_mutex_);
                self.installing_ = false;
                if (outcome) self.installed_ = *outcome;
                self.last_install_ = outcome;
                ++self.rounds_;
                self.install_done_.notify_all();
            }
        };
        {
            const Finish finish{*this, outcome};
            outcome = install();
        }
        if (outcome) restart();
        return outcome;
    }
    // What the successful installation put in place, once there was one.
    std::optional<Installed> installed() const {
        std::lock_guard lock(install_mutex_);
        return installed_;
    }

    // The quit: no installation starts from now on; one under way is awaited, at most limit.
    // True when none runs. Any thread but the installing one.
    bool end_installs(std::chrono::milliseconds limit) {
        std::unique_lock lock(install_mutex_);
        ended_ = true;
        return install_done_.wait_for(lock, limit, [&] { return !installing_; });
    }

  private:
    mutable std::mutex pending_mutex_;
    std::optional<UpdateRecord> pending_;
    mutable std::mutex notified_mutex_;
    std::optional<std::string> notified_;
    mutable std::mutex install_mutex_;
    std::condition_variable install_done_;
    bool installing_ = false;
    bool ended_ = false;  // quitting
    std::optional<Installed> installed_;
    uint64_t rounds_ = 0;  // finished installations
    InstallOutcome last_install_;
};

}  // namespace kelpmoor_lib::updater
