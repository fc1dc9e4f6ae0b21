#pragma once
// The probe program's stand-in for an encoder that will not start: with
// TOVRIN_TEST_RECORDING_SINK=fail-first the first recording's sink refuses to begin (as a
// codec that cannot open would), later recordings write H.264 as the shipped program does;
// with slow-finish every recording's H.264 sink waits kSlowFinish before it finalises (longer
// than quit waits for capture workers). Without the variable the shipped program's sink is used.

#include <chrono>

#include "actions/program.hpp"

namespace kelpmoor_test {

inline constexpr const char* kTestRecordingSinkVariable = "TOVRIN_TEST_RECORDING_SINK";
inline constexpr const char* kRefusedStartText = "the test encoder refuses to start";
inline constexpr std::chrono::milliseconds kSlowFinish{3000};

// Empty unless the variable asks for the failing sink.
kelpmoor_lib::actions::RecordingSinkMaker recording_sink_from_environment();

}  // namespace kelpmoor_test
