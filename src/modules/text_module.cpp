/*
 * Puts the text engine and the QR reader of the text module behind the program's own interfaces,
 * so that the module is opened only when one of them is used. Each wrapper asks its ModuleObject
 * for the real object, which is made once and then reused, and passes the call on. A failure to
 * get it becomes an OcrError, and a later call tries again. The text engine keeps its parts in a
 * shared State, because its warm-up thread may still be loading when the engine is dropped.
 */
#include "modules/text_module.hpp"

#include <memory>

#include "logging/log.hpp"
#include "modules/module_object.hpp"
#include "modules/text_entry.hpp"

namespace kelpmoor_lib::modules {
namespace {

constexpr const char* kTarget = "kelpmoor_lib::modules";

class ModuleTextEngine final : public ocr::TextEngine {
  public:
    ModuleTextEngine(threads::Runner& runner, std::filesystem::path file,
                     std::function<std::string()> languages)
        : state_(std::make_shared<const State>(runner, std::move(file), std::move(languages))) {}

    // Asking for the number already opens the module and makes the engine, so the first call can
    // be slow. Without an engine the answer is 1, never 0.
    std::size_t parallelism() const override {
        const auto e = state_->engine();
        return e ? (*e)->parallelism() : 1;
    }

    // The load may outlast this engine (dropped at a quit or a test's end): it holds the state.
    void warm_up() override {
        // A recognition that arrives while this thread is still loading waits in ModuleObject::get
        // for the same engine and does not make a second one. If the thread cannot start, only the
        // head start is lost: the first call that needs the engine loads it.
        if (auto started = state_->runner.start_thread("ocr-load",
                                                       [state = state_] {
                                                           if (auto e = state->engine())
                                                               (*e)->warm_up();
                                                       });
            !started)
            KM_LOG_WARN(kTarget, "{}", started.error());
    }

    // Two things can fail here: getting the engine from the module, whose text is wrapped as an
    // OcrError, and the engine's own check, whose result is passed through.
    std::expected<void, ocr::OcrError> ready() override {
        auto e = state_->engine();
        if (!e) return std::unexpected(ocr::OcrError{std::move(e.error())});
        return (*e)->ready();
    }

    std::expected<ocr::BandLines, ocr::OcrError> recognize(
        const std::vector<ocr::GreyImage>& bands) override {
        auto e = state_->engine();
        if (!e) return std::unexpected(ocr::OcrError{std::move(e.error())});
        return (*e)->recognize(bands);
    }

  private:
    // The module's engine and the languages it reads through a pointer, which live as long.
    struct State {
        State(threads::Runner& runner_of, std::filesystem::path file,
              std::function<std::string()> languages_of)
            : runner(runner_of),
              made(std::move(file), kMakeTextEngine, "engine"),
              languages(std::move(languages_of)) {}

        std::expected<ocr::TextEngine*, std::string> engine() const {
            return made.get([this](void* factory) {
                // The factory receives the addresses of this State's members, so the State must
                // stay at one place in memory. It is made once by make_shared and neither copied
                // nor moved afterwards.
                return reinterpret_cast<MakeTextEngine*>(factory)(kModuleBuild, &languages,
                                                                  &runner);
            });
        }

        threads::Runner& runner;
        ModuleObject<ocr::TextEngine> made;
        const std::function<std::string()> languages;
    };
    const std::shared_ptr<const State> state_;
};

class ModuleQrReader final : public ocr::QrReader {
  public:
    explicit ModuleQrReader(std::filesystem::path file)
        : reader_(std::move(file), kMakeQrReader, "QR reader") {}

    std::expected<std::vector<std::string>, ocr::OcrError> read(
        const ocr::GreyImage& grey) override {
        // The factory runs only while no reader is kept; later reads go straight to the one
        // already made.
        auto reader = reader_.get(
            [](void* factory) { return reinterpret_cast<MakeQrReader*>(factory)(kModuleBuild); });
        if (!reader) return std::unexpected(ocr::OcrError{std::move(reader.error())});
        return (*reader)->read(grey);
    }

  private:
    ModuleObject<ocr::QrReader> reader_;
};

}  // namespace

std::unique_ptr<ocr::TextEngine> make_module_text_engine(threads::Runner& runner,
                                                         std::filesystem::path file,
                                                         std::function<std::string()> languages) {
    return std::make_unique<ModuleTextEngine>(runner, std::move(file), std::move(languages));
}

std::unique_ptr<ocr::QrReader> make_module_qr_reader(std::filesystem::path file) {
    return std::make_unique<ModuleQrReader>(std::move(file));
}

}  // namespace kelpmoor_lib::modules
