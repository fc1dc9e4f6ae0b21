#include "modules/text_module.hpp"

#include <mutex>

#include "logging/log.hpp"
#include "modules/module_file.hpp"
#include "modules/text_entry.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::modules {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::modules";

class ModuleTextEngine final : public ocr::TextEngine {
  public:
    ModuleTextEngine(std::filesystem::path file, std::function<std::string()> languages)
        : file_(std::move(file)), languages_(std::move(languages)) {}

    std::size_t parallelism() const override {
        const auto* e = engine();
        return e ? e->parallelism() : 1;
    }

    void warm_up() override {
        if (auto started = threads::start(
                "ocr-load",
                [this] {
                    if (auto* e = engine()) e->warm_up();
                },
                threads::AtQuit::CutOff);
            !started)
            KM_LOG_WARN(kTarget, "{}", started.error());
    }

    std::expected<void, ocr::OcrError> ready() override {
        auto* e = engine();
        if (!e) return std::unexpected(ocr::OcrError{error_});
        return e->ready();
    }

    std::expected<ocr::BandLines, ocr::OcrError> recognize(
        const std::vector<ocr::GreyImage>& bands) override {
        auto* e = engine();
        if (!e) return std::unexpected(ocr::OcrError{error_});
        return e->recognize(bands);
    }

  private:
    ocr::TextEngine* engine() const {
        std::call_once(once_, [this] { load(); });
        return engine_.get();
    }

    void load() const {
        auto factory = module_symbol(file_, kMakeTextEngine);
        if (!factory) {
            error_ = std::move(factory.error());
            KM_LOG_ERROR(kTarget, "{}", error_);
            return;
        }
        engine_.reset(reinterpret_cast<MakeTextEngine*>(*factory)(kModuleBuild, &languages_));
        if (!engine_) {
            error_ = file_.string() + ": no engine made";
            KM_LOG_ERROR(kTarget, "{}", error_);
        }
    }

    const std::filesystem::path file_;
    const std::function<std::string()> languages_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<ocr::TextEngine> engine_;
    mutable std::string error_;
};

}  // namespace

std::unique_ptr<ocr::TextEngine> make_module_text_engine(std::filesystem::path file,
                                                         std::function<std::string()> languages) {
    return std::make_unique<ModuleTextEngine>(std::move(file), std::move(languages));
}

}  // namespace kelpmoor_lib::modules
