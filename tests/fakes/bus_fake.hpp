#pragma once
// A fake D-Bus service (a python3-dbus script) run as a child process on the session bus the
// test runs under. Ready once the script has created its record file (it does that after it
// owns its bus name); stopped by PID.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelpmoor_test {

class BusFake {
  public:
    // Starts python3 script args...; none when it did not come up within 20 s.
    static std::optional<BusFake> start(const std::string& python, std::vector<std::string> args,
                                        const std::filesystem::path& record_file) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(python.c_str()));
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return std::nullopt;
        BusFake fake(pid);
        for (int i = 0; i < 400; ++i) {
            if (std::filesystem::exists(record_file)) return fake;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                fake.pid_ = -1;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    BusFake(BusFake&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    BusFake& operator=(BusFake&&) = delete;
    ~BusFake() { stop(); }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    explicit BusFake(pid_t pid) : pid_(pid) {}
    pid_t pid_;
};

// True when a session bus is there to talk to (the test command's private one).
inline bool have_session_bus() {
    const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return addr != nullptr && addr[0] != '\0';
}

}  // namespace kelpmoor_test
