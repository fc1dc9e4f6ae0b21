#include "modules/text_module.hpp"

#include "logging/log.hpp"
#include "modules/module_object.hpp"
#include "modules/text_entry.hpp"
#include "threads/threads.hpp"

namespace kelpmoor_lib::modules {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::modules";

class ModuleTextEngine final : public ocr::TextEngine {
  public:
    ModuleTextEngine(std::filesystem::path file, std::function<std::string()> languages)
        : engine_(std::move(file), kMakeTextEngine, "engine"), languages_(std::move(languages)) {}

    std::size_t parallelism() const override {
        const auto e = engine();
        return e ? (*e)->parallelism() : 1;
    }

    void warm_up() override {
        if (auto started = threads::start(
                "ocr-load",
                [this] {
                    if (auto e = engine()) (*e)->warm_up();
                },
                threads::AtQuit::CutOff);
            !started)
            KM_LOG_WARN(kTarget, "{}", started.error());
    }

    std::expected<void, ocr::OcrError> ready() override {
        auto e = engine();
        if (!e) return std::unexpected(ocr::OcrError{std::move(e.error())});
        return (*e)->ready();
    }

    std::expected<ocr::BandLines, ocr::OcrError> recognize(
        const std::vector<ocr::GreyImage>& bands) override {
        auto e = engine();
        if (!e) return std::unexpected(ocr::OcrError{std::move(e.error())});
        return (*e)->recognize(bands);
    }

  private:
    std::expected<ocr::TextEngine*, std::string> engine() const {
        return engine_.get([this](void* factory) {
            return reinterpret_cast<MakeTextEngine*>(factory)(kModuleBuild, &languages_);
        });
    }

    ModuleObject<ocr::TextEngine> engine_;
    const std::function<std::string()> languages_;
};

class ModuleQrReader final : public ocr::QrReader {
  public:
    explicit ModuleQrReader(std::filesystem::path file)
        : reader_(std::move(file), kMakeQrReader, "QR reader") {}

    std::expected<std::vector<std::string>, ocr::OcrError> read(
        const ocr::GreyImage& grey) override {
        auto reader = reader_.get(
            [](void* factory) { return reinterpret_cast<MakeQrReader*>(factory)(kModuleBuild); });
        if (!reader) return std::unexpected(ocr::OcrError{std::move(reader.error())});
        return (*reader)->read(grey);
    }

  private:
    ModuleObject<ocr::QrReader> reader_;
};

}  // namespace

std::unique_ptr<ocr::TextEngine> make_module_text_engine(std::filesystem::path file,
                                                         std::function<std::string()> languages) {
    return std::make_unique<ModuleTextEngine>(std::move(file), std::move(languages));
}

std::unique_ptr<ocr::QrReader> make_module_qr_reader(std::filesystem::path file) {
    return std::make_unique<ModuleQrReader>(std::move(file));
}

}  // namespace kelpmoor_lib::modules
