#include "modules/recording_module.hpp"

#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/recording_entry.hpp"

namespace kelpmoor_lib::modules {

SinkMaker module_h264_sink_maker(std::filesystem::path file) {
    return [file = std::move(file)](files::UniqueFd fd) -> std::unique_ptr<platform::VideoSink> {
        auto factory = module_symbol(file, kMakeH264Sink);
        if (!factory) {
            KM_LOG_ERROR("kelpmoor_lib::modules", "{}", factory.error());
            return nullptr;
        }
        return std::unique_ptr<platform::VideoSink>(
            reinterpret_cast<MakeH264Sink*>(*factory)(kModuleBuild, fd.release()));
    };
}

}  // namespace kelpmoor_lib::modules
