#pragma once
// A desktop made of fakes: tests fill in displays, pointer and windows, then call the
// capture operations on desktop().

#include <cmath>
#include <string>

#include "capture/desktop.hpp"
#include "fakes/fake_desktop.hpp"

namespace kelpmoor_test {

namespace platform = kelpmoor_lib::platform;
namespace geometry = kelpmoor_lib::geometry;

inline constexpr uint32_t kOwnPid = 4242;

inline platform::Display display(uint32_t id, geometry::PhysicalRect rect,
                                 std::optional<double> scale = 1.0,
                                 std::optional<bool> primary = false) {
    return {.id = id,
            .name = "D" + std::to_string(id),
            .rect = rect,
            .primary = primary,
            .scale = scale};
}

inline platform::TopLevel window(uint32_t id, geometry::PhysicalRect frame, uint32_t z,
                                 uint32_t pid = 100) {
    return {.id = id,
            .minimised = false,
            .z = z,
            .frame = frame,
            .pid = pid,
            .app = "app" + std::to_string(id),
            .title = "title" + std::to_string(id)};
}

struct FakeDesktop {
    platform::fake::FakeDisplays displays;
    platform::fake::FakePointer pointer;
    platform::fake::FakeWindowStack windows;
    platform::fake::FakeStills stills;

    kelpmoor_lib::capture::Desktop desktop() {
        return {displays, pointer, windows, stills, kOwnPid};
    }
    void set_displays(std::vector<platform::Display> list) { displays.result = std::move(list); }
    void set_windows(std::vector<platform::TopLevel> list) { windows.list = std::move(list); }
};

}  // namespace kelpmoor_test
