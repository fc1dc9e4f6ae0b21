#pragma once
// Work on the rows of a large image split into bands, run side by side. The running program's
// crew keeps a few threads once started (starting threads per image costs more than a 1080p
// band takes); a test's runner runs every band on the calling thread.

#include <functional>
#include <memory>

namespace kelpmoor_lib::threads {

class Bands {
  public:
    virtual ~Bands() = default;
    // Calls band(i) for every i < bands, band 0 on the calling thread, and returns when all are
    // done. Bands no thread could be started for run on the calling thread. band must not
    // throw. Any thread.
    virtual void run(unsigned bands, const std::function<void(unsigned)>& band) = 0;
};

// Every band on the calling thread, in order.
class InlineBands final : public Bands {
  public:
    void run(unsigned bands, const std::function<void(unsigned)>& band) override {
        for (unsigned i = 0; i < bands; ++i) band(i);
    }
};

// Helper threads started on first use and kept; one job at a time, a second caller waits. The
// helpers end once the crew is gone and they have woken.
class BandCrew final : public Bands {
  public:
    BandCrew();
    ~BandCrew() override;
    BandCrew(const BandCrew&) = delete;
    BandCrew& operator=(const BandCrew&) = delete;
    void run(unsigned bands, const std::function<void(unsigned)>& band) override;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace kelpmoor_lib::threads
