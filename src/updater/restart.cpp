#include "updater/restart.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "logging/log.hpp"
#include "updater/update_error.hpp"

extern char** environ;

namespace kelpmoor_lib::updater {
namespace {

constexpr const char* kLog = "kelpmoor_lib::updater";
// Names the descriptor the new program reports on.
constexpr std::string_view kReportVariable = "TOVRIN_UPDATE_REPORT_FD";
// Tells the previous program, brought back, why.
constexpr std::string_view kBackVariable = "TOVRIN_UPDATE_CAME_BACK";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kLate = "late";

// How long the watcher waits for a new program it killed to be gone before it starts the
// previous one (the display and bus connections close with it).
constexpr int kGoneWaitMs = 5000;

bool is_ours(std::string_view entry) {
    for (const auto name : {kReportVariable, kBackVariable})
        if (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=')
            return true;
    return false;
}

// This process's environment without our variables, plus one entry; the texts are owned by
// the caller.
std::vector<char*> environment_with(std::string& entry) {
    std::vector<char*> out;
    for (char** e = environ; e && *e; ++e)
        if (!is_ours(*e)) out.push_back(*e);
    out.push_back(entry.data());
    out.push_back(nullptr);
    return out;
}

int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// Everything the watcher needs, made before the fork: after it only async-signal-safe calls.
struct Watch {
    int report = -1;     // read end: a byte when the setup is done, end of file when it died
    int handshake = -1;  // write end: closed once the watcher holds nothing else of ours
    pid_t program = 0;
    const char* executable = nullptr;
    const char* previous = nullptr;
    char** argv = nullptr;
    char** env_ended = nullptr;
    char** env_late = nullptr;
    int64_t bound_ms = 0;
};

void close_all_but(int a, int b) {
    if (a > b) std::swap(a, b);
    if (a > 3) close_range(3, a - 1, 0);
    if (b > a + 1) close_range(a + 1, b - 1, 0);
    close_range(b + 1, ~0U, 0);
}

// Waits for one byte or the end on fd; 1 byte, 0 end, -1 time out.
int wait_on(int fd, int64_t deadline) {
    for (;;) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return -1;
        char byte = 0;
        const auto n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? 1 : 0;
    }
}

[[noreturn]] void watch(const Watch& w) {
    close_all_but(w.report, w.handshake);
    (void)!write(w.handshake, "w", 1);
    close(w.handshake);
    const int outcome = wait_on(w.report, now_ms() + w.bound_ms);
    if (outcome == 1) {
        unlink(w.previous);
        _exit(0);
    }
    char** env = w.env_ended;
    if (outcome < 0) {
        // Still starting when its time is up: it goes, and once it is gone the previous one
        // comes back.
        kill(w.program, SIGKILL);
        while (wait_on(w.report, now_ms() + kGoneWaitMs) == 1) {
        }
        env = w.env_late;
    }
    if (rename(w.previous, w.executable) != 0) _exit(1);
    execve(w.executable, w.argv, env);
    _exit(1);
}

// A watcher that is no child of the program (nobody would reap it); true once it holds
// nothing of ours but the report's read end.
bool start_watcher(const Watch& w, int handshake_read) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (fork() == 0) watch(w);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    close(w.handshake);
    close(w.report);
    char byte = 0;
    ssize_t n = 0;
    while ((n = read(handshake_read, &byte, 1)) < 0 && errno == EINTR) {
    }
    close(handshake_read);
    return n == 1;
}

// No watcher could be started: the previous program comes back at once.
[[noreturn]] void come_back(const Installed& installed, char** argv, char** env) {
    if (std::rename(installed.previous.c_str(), installed.executable.c_str()) == 0)
        execve(installed.executable.c_str(), argv, env);
    KM_LOG_ERROR(kLog, "restart failed: {}", std::strerror(errno));
    logging::flush();
    _exit(1);
}

struct StartReport {
    int fd = -1;
    std::optional<std::string> back;
};
StartReport& start_report() {
    static StartReport report;
    return report;
}

}  // namespace

void restart_into(const Installed& installed, const std::vector<std::string>& arguments,
                  std::chrono::seconds bound) {
    // As at every restart: the display and bus connections close with the exec, so the server
    // drops our grabs and the tray item before the new program asks.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string ended = std::string(kBackVariable) + "=" + std::string(kEnded);
    std::string late = std::string(kBackVariable) + "=" + std::string(kLate);
    auto env_ended = environment_with(ended);
    auto env_late = environment_with(late);

    int report[2] = {-1, -1};
    int handshake[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(handshake, O_CLOEXEC) != 0 ||
        fcntl(report[1], F_SETFD, 0) != 0) {
        KM_LOG_ERROR(kLog, "restart failed: {}", std::strerror(errno));
        come_back(installed, argv.data(), env_ended.data());
    }
    std::string reporting = std::string(kReportVariable) + "=" + std::to_string(report[1]);
    auto env_new = environment_with(reporting);

    const Watch w{report[0],
                  handshake[1],
                  getpid(),
                  installed.executable.c_str(),
                  installed.previous.c_str(),
                  argv.data(),
                  env_ended.data(),
                  env_late.data(),
                  std::chrono::milliseconds(bound).count()};
    if (!start_watcher(w, handshake[0])) {
        KM_LOG_ERROR(kLog, "restart failed: no watcher: {}", std::strerror(errno));
        come_back(installed, argv.data(), env_ended.data());
    }
    logging::flush();
    execve(installed.executable.c_str(), argv.data(), env_new.data());
    // The watcher sees our end and brings the previous program back.
    KM_LOG_ERROR(kLog, "restart failed: {}", std::strerror(errno));
    logging::flush();
    _exit(1);
}

void take_start_report() {
    auto& report = start_report();
    if (const char* back = std::getenv(std::string(kBackVariable).c_str())) {
        const std::string_view why = back;
        if (why == kEnded)
            report.back = "the new version ended before it had started";
        else if (why == kLate)
            report.back =
                fmt::format("the new version had not started after {} s", kStartBound.count());
        unsetenv(std::string(kBackVariable).c_str());
    }
    const char* fd_text = std::getenv(std::string(kReportVariable).c_str());
    if (!fd_text) return;
    char* end = nullptr;
    const long fd = std::strtol(fd_text, &end, 10);
    unsetenv(std::string(kReportVariable).c_str());
    struct stat st {};
    if (end == fd_text || *end != '\0' || fd < 3 || fd > 65535 ||
        fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    report.fd = static_cast<int>(fd);
}

void report_started() {
    auto& report = start_report();
    if (report.fd < 0) return;
    (void)!write(report.fd, "r", 1);
    close(report.fd);
    report.fd = -1;
}

std::optional<std::string> failed_restart_text() {
    const auto& back = start_report().back;
    if (!back) return std::nullopt;
    return install_error_message({ErrorKind::Restart, *back});
}

}  // namespace kelpmoor_lib::updater
