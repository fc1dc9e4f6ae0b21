#pragma once
// A log output that keeps every record, for assertions on level, target and text.

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <vector>

#include "logging/log.hpp"

namespace kelpmoor_test {

struct LogRecord {
    spdlog::level::level_enum level;
    std::string target;
    std::string message;
};

class RecordingSink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<LogRecord> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.push_back({msg.level, std::string(msg.logger_name.begin(), msg.logger_name.end()),
                            std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}

  private:
    std::vector<LogRecord> records_;
};

// Captures the records of every target while it lives.
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<RecordingSink>()) {
        kelpmoor_lib::logging::add_sink(sink_);
    }
    ~LogCapture() { kelpmoor_lib::logging::remove_sink(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() { return sink_->records(); }

  private:
    std::shared_ptr<RecordingSink> sink_;
};

}  // namespace kelpmoor_test
