#include "actions/program_desktop.hpp"

#include <unistd.h>

#include <exception>
#include <thread>

#include "logging/log.hpp"
#include "ocr/languages.hpp"
#include "ocr/tesseract_pool.hpp"
#include "platform/linux/x11_platform.hpp"
#include "shell/scale_factor.hpp"

namespace kelpmoor_lib::actions {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::actions";

// Never destroyed: detached workers may still capture while the process ends.
platform::x11::X11Platform& platform() {
    static auto* p = new platform::x11::X11Platform([] { return shell::window_scale_factor(); });
    return *p;
}

}  // namespace

capture::Desktop program_desktop() {
    auto& p = platform();
    return capture::Desktop{p.displays(), p.pointer(), p.window_stack(), p.stills(),
                            static_cast<uint32_t>(getpid())};
}

platform::Input& program_input() { return platform().input(); }

ocr::TextEngine& program_text_engine() {
    static auto* engine = new ocr::TesseractPool(ocr::languages_from_locale);
    return *engine;
}

void warm_up_program_desktop() {
    // Read on the main loop now, so the warm-up and the first capture need not wait for it.
    (void)shell::window_scale_factor();
    try {
        std::thread([] {
            if (auto warm = platform().warm_up(); !warm)
                KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", warm.error());
        }).detach();
    } catch (const std::exception& e) {
        KM_LOG_WARN(kTarget, "Bildschirmaufnahme nicht vorbereitet: {}", e.what());
    }
}

}  // namespace kelpmoor_lib::actions
