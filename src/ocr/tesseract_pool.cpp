/*
 * Spreads the bands of an image over worker threads and gathers their text lines back in band
 * order. A call to recognize keeps its job on its own stack, queues one task per band and sleeps
 * until the workers have counted the job down to zero. The pool's mutex guards the queue, the stop
 * flag, the warm-up generation and the thread list, while each job has its own mutex for its
 * results. A failure to make an engine or read a band travels back in the job as a value.
 */
#include "ocr/tesseract_pool.hpp"

#include <fmt/format.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "ocr/languages.hpp"

namespace kelpmoor_lib::ocr {
namespace {

std::unexpected<OcrError> fail(std::string message) {
    return std::unexpected(OcrError{std::move(message)});
}

// The first language of "deu+eng" whose data file is missing, if any.
std::optional<std::string> missing_language(const std::filesystem::path& dir,
                                            std::string_view languages) {
    // The end of the string counts as a last separator: "deu+eng" gives 0 to 3, then 4 to 7, and
    // start 8 ends the loop. An empty string or a trailing "+" gives an empty code, which is
    // returned as missing.
    std::size_t start = 0;
    while (start <= languages.size()) {
        const auto end = std::min(languages.find('+', start), languages.size());
        const std::string code(languages.substr(start, end - start));
        std::error_code ec;
        if (code.empty() || !std::filesystem::is_regular_file(dir / (code + ".traineddata"), ec))
            return code;
        start = end + 1;
    }
    return std::nullopt;
}

// One Tesseract instance with its language data loaded. The constructor is private, so an instance
// leaves make only after Init has succeeded.
class Engine {
  public:
    static std::expected<std::unique_ptr<Engine>, OcrError> make(const std::string& languages) {
        const auto dir = tessdata_dir();
        if (auto missing = missing_language(dir, languages))
            return fail(fmt::format("no Tesseract data for \"{}\" in {}", *missing, dir.string()));
        auto engine = std::unique_ptr<Engine>(new Engine);
        auto& api = engine->api_;
        // Tesseract's own messages ("Estimating resolution…") would reach stderr. The variable
        // is one for the whole process: set once, not by engines made on several threads at once.
        static std::once_flag quiet;
        std::call_once(quiet, [&] { api.SetVariable("debug_file", "/dev/null"); });
        if (api.Init(dir.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
            return fail(
                fmt::format("Tesseract could not load \"{}\" from {}", languages, dir.string()));
        // One uniform block: page and sparse modes read UI tables cell by cell.
        api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        return engine;
    }

    std::expected<std::vector<std::string>, OcrError> lines(const GreyImage& grey) {
        if (grey.width == 0 || grey.height == 0) return std::vector<std::string>{};
        if (grey.width > INT_MAX / 2 || grey.height > INT_MAX / 2)
            return fail("out of range integral type conversion attempted");
        const int width = static_cast<int>(grey.width);
        api_.SetImage(grey.pixels.data(), width, static_cast<int>(grey.height), 1, width);
        // Clears on each way out, including a throw. The iterator below is declared later and so
        // destroyed first, which matters because it points into results that Clear frees.
        struct ClearAfter {
            tesseract::TessBaseAPI& api;
            ~ClearAfter() { api.Clear(); }
        } clear{api_};
        if (api_.Recognize(nullptr) != 0) return fail("Tesseract refused the image");
        std::vector<std::string> lines;
        std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
        if (!it) return lines;
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            // In a do-while, continue still evaluates the condition, so the iterator moves on past
            // a line without text.
            if (!text) continue;
            std::string line(text.get());
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
        return lines;
    }

  private:
    Engine() = default;
    tesseract::TessBaseAPI api_;
};

}  // namespace

std::size_t default_engine_count() {
    // hardware_concurrency may answer 0 when the count is unknown; the clamp makes that 1, and 16
    // cores become 4.
    const auto cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, 4);
}

// The shared state of one recognize call. Workers write lines, error and remaining under its
// mutex; bands is only read, and belongs to the caller, who is blocked meanwhile.
struct TesseractPool::Job {
    const std::vector<GreyImage>* bands;
    BandLines lines;
    std::optional<OcrError> error;
    std::size_t remaining;
    std::mutex mutex;
    std::condition_variable done;
};

TesseractPool::TesseractPool(threads::Runner& runner, std::function<std::string()> languages,
                             std::size_t threads)
    : runner_(runner),
      languages_(std::move(languages)),
      threads_(threads == 0 ? default_engine_count() : threads) {}

TesseractPool::~TesseractPool() {
    {
        // Set under the mutex so that a worker between testing its wait condition and falling
        // asleep cannot miss it. The lock must be gone before the joins, since a waking worker
        // needs it to see the flag.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void TesseractPool::start_threads() {
    // Counts from the threads already running, so a repeated call starts nothing new, and a call
    // after a failed start tries only for those still lacking.
    while (workers_.size() < threads_) {
        auto started = runner_.start_joined("ocr", [this] { run_thread(); });
        if (!started) throw std::runtime_error(started.error());
        workers_.push_back(std::move(*started));
    }
}

void TesseractPool::warm_up() {
    try {
        std::lock_guard lock(mutex_);
        start_threads();
        // A counter rather than a flag: each worker compares it with the last value it handled, so
        // one increment reaches them all, and a later warm-up retries an engine that could not be
        // made.
        ++warm_generation_;
    } catch (const std::exception&) {
        return;  // no thread: the next recognition reports it
    }
    wake_.notify_all();
}

std::expected<void, OcrError> TesseractPool::ready() {
    // An empty band is read without the engine, but one engine is made for it first.
    auto probed = recognize({GreyImage{}});
    if (!probed) return std::unexpected(std::move(probed.error()));
    return {};
}

std::expected<BandLines, OcrError> TesseractPool::recognize(const std::vector<GreyImage>& bands) {
    if (bands.empty()) return BandLines{};
    Job job{&bands, BandLines(bands.size()), std::nullopt, bands.size(), {}, {}};
    try {
        std::lock_guard lock(mutex_);
        start_threads();
        for (std::size_t i = 0; i < bands.size(); ++i) tasks_.push_back({&job, i});
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    wake_.notify_all();
    std::unique_lock lock(job.mutex);
    // The queued tasks point to this frame's job and to the caller's bands, so returning before
    // remaining is 0 would leave workers with dangling pointers. One failed band does not end the
    // wait early.
    job.done.wait(lock, [&] { return job.remaining == 0; });
    if (job.error) return std::unexpected(std::move(*job.error));
    return std::move(job.lines);
}

void TesseractPool::run_thread() {
    std::unique_ptr<Engine> engine;
    uint64_t warmed = 0;
    // Makes the engine when there is none; the error stays for the task that needed it.
    auto ensure_engine = [&]() -> std::optional<OcrError> {
        if (engine) return std::nullopt;
        try {
            auto made = Engine::make(languages_());
            if (!made) return made.error();
            engine = std::move(*made);
            return std::nullopt;
        } catch (const std::exception& e) {
            return OcrError{e.what()};
        }
    };
    for (;;) {
        std::optional<Task> task;
        bool warm = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock,
                       [&] { return stop_ || !tasks_.empty() || warmed != warm_generation_; });
            if (stop_) return;
            // Tasks go before warming, as reading a band makes the engine anyway. A worker that
            // skipped a warm-up this way finds it afterwards, and ensure_engine then returns at
            // once.
            if (!tasks_.empty()) {
                task = tasks_.front();
                tasks_.pop_front();
            } else {
                warm = true;
                warmed = warm_generation_;
            }
        }
        if (warm) {
            (void)ensure_engine();  // a failure is reported by the first recognition
            continue;
        }
        Job& job = *task->job;
        // Even when no engine can be made, the task runs on to the countdown below; otherwise its
        // caller would wait forever.
        std::optional<OcrError> error = ensure_engine();
        std::vector<std::string> lines;
        if (!error) {
            try {
                auto read = engine->lines((*job.bands)[task->index]);
                if (read)
                    lines = std::move(*read);
                else
                    error = std::move(read.error());
            } catch (const std::exception& e) {
                error = OcrError{e.what()};
                engine.reset();  // its state after a throw is unknown
            }
        }
        std::lock_guard lock(job.mutex);
        // The first failure recorded is kept, so with several failing bands the one reported
        // depends on timing.
        if (error && !job.error) job.error = std::move(error);
        job.lines[task->index] = std::move(lines);
        // Notified while the job's mutex is held: the waiting caller cannot return and destroy the
        // condition variable until this worker has finished with it.
        if (--job.remaining == 0) job.done.notify_all();
    }
}

}  // namespace kelpmoor_lib::ocr
