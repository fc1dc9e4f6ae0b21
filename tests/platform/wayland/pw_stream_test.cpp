// Frames taken from a PipeWire producer of our own that shares its screen as DMA-BUF (run
// inside tools/wayland-session.sh, whose PipeWire daemon it uses).

#include "platform/wayland/pw_stream.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/bus_fake.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/capture_thread.hpp"

namespace {

using namespace kelpmoor_lib;
using namespace std::chrono_literals;

// Starts a producer process for each case, connects a PipeWireStream to its node and compares the
// newest frame with the pattern the producer draws. Both cases must give the same pixels; only the
// count of DMA-BUF frames tells which way they came. The producer's file carries the node id and
// also signals that it is up, so it is read only after the start succeeded.
struct ProducerCase {
    const char* name;
    bool unmappable;
    bool expect_dmabuf;
};

TEST(PipeWireStream, TakesTheProducersPixelsFromDmaBufOrSharedMemory) {
    const ProducerCase cases[] = {
        {"linear DMA-BUF, mapped", false, true},
        {"DMA-BUF that cannot be mapped: shared memory instead", true, false},
    };
    constexpr uint32_t kWidth = 320, kHeight = 240;
    const geometry::PixelRect rect{8, 4, 64, 32};
    for (const ProducerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so an id file left by the previous producer cannot pass for
        // this one's.
        kelpmoor_test::TempFolder folder;
        const auto id_file = folder.path() / "node";
        std::vector<std::string> args = {id_file.string(), std::to_string(kWidth),
                                         std::to_string(kHeight)};
        if (c.unmappable) args.emplace_back("unmappable");
        auto producer = kelpmoor_test::BusFake::start(KM_DMABUF_PRODUCER, args, id_file);
        ASSERT_TRUE(producer) << "the producer did not come up";
        uint32_t node = 0;
        std::ifstream(id_file) >> node;
        // A failed read leaves 0 in node, which ends the test here instead of at a puzzling
        // connect.
        ASSERT_NE(node, 0u);

        auto stream = platform::wayland::PipeWireStream::connect({-1, node, rect, kWidth, kHeight});
        ASSERT_TRUE(stream) << stream.error();
        auto first = (*stream)->wait_first_frame(10s);
        ASSERT_TRUE(first) << first.error();
        auto frame = (*stream)->newest(platform::monotonic_100ns());
        ASSERT_TRUE(frame) << frame.error();
        ASSERT_EQ(frame->width, rect.width);
        ASSERT_EQ(frame->height, rect.height);
        for (uint32_t y = 0; y < rect.height; y += 7)
            for (uint32_t x = 0; x < rect.width; x += 5) {
                const uint8_t* px = frame->pixels + std::size_t{y} * frame->pitch + x * 4;
                // The frame holds only the cut rectangle: its pixel (0, 0) is the screen's (8, 4)
                // and must read 8, 4, 0x40. Coordinates stay below 256, so they fit a byte.
                ASSERT_EQ(px[0], rect.x + x) << x << "," << y;
                ASSERT_EQ(px[1], rect.y + y) << x << "," << y;
                ASSERT_EQ(px[2], 0x40) << x << "," << y;
            }
        EXPECT_EQ((*stream)->dmabuf_frames_received() > 0, c.expect_dmabuf);
    }
}

}  // namespace
