/*
 * Connects the recorder to the H.264 sink in the recording module. Both functions look up the same
 * factory through module_symbol, which keeps the opened module, so a warm-up spares the first sink
 * the loading.
 */
#include "modules/recording_module.hpp"

#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_entry.hpp"
#include "threads/runner.hpp"

namespace kelpmoor_lib::modules {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::modules";

}  // namespace

SinkMaker module_h264_sink_maker(std::filesystem::path file) {
    return [file = std::move(file)](files::UniqueFd fd) -> std::unique_ptr<platform::VideoSink> {
        auto factory = module_symbol(file, kMakeH264Sink);
        if (!factory) {
            KM_LOG_ERROR(kTarget, "{}", factory.error());
            return nullptr;
        }
        // release() gives the descriptor away for good: the factory closes it even when it refuses
        // the build tag. On the failure path above, fd still owns it and closes it.
        return std::unique_ptr<platform::VideoSink>(
            reinterpret_cast<MakeH264Sink*>(*factory)(kModuleBuild, fd.release()));
    };
}

void warm_h264_module(threads::Runner& runner, const std::filesystem::path& file) {
    // The thread copies the path, as the caller's reference may be gone before it runs.
    if (auto started = runner.start_thread("rec-load",
                                           [file] {
                                               if (auto opened = module_symbol(file, kMakeH264Sink);
                                                   !opened)
                                                   KM_LOG_ERROR(kTarget, "{}", opened.error());
                                           });
        !started)
        KM_LOG_WARN(kTarget, "{}", started.error());
}

}  // namespace kelpmoor_lib::modules
