/*
 * Checks the store of shots. insert hands out rising ids, set_current names the shot to keep and
 * drops the one it replaces, and remove_unless_current discards a shot unless it is the current
 * one. Images and PNG bytes come out as shared references, and inserts may come from several
 * threads at once.
 */
#include "shots/shots.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/test_bands.hpp"

namespace {

using kelpmoor_lib::image::RgbaImage;
using kelpmoor_lib::shots::ShotInfo;
using kelpmoor_lib::shots::Shots;

kelpmoor_lib::image::SharedImage pixel_image(uint32_t w, uint32_t h) {
    // Widening w first keeps the product out of 32-bit arithmetic; 1920 by 1080 needs 8,294,400
    // bytes.
    return RgbaImage::make(w, h, std::vector<uint8_t>(std::size_t{w} * h * 4, 7));
}

uint32_t add(Shots& shots, double scale = 1.0) {
    return shots.insert(pixel_image(2, 2), scale, {1, 2, 3}, "image/png").id;
}

TEST(Shots, IdsCountFromOneAndAreNeverReused) {
    Shots shots;
    EXPECT_EQ(add(shots), 1u);
    EXPECT_EQ(add(shots), 2u);
    // With both shots gone the store is empty, so an id worked out from its contents would start
    // again at 1.
    shots.remove_unless_current(2);
    shots.remove_unless_current(1);
    EXPECT_EQ(add(shots), 3u);
}

TEST(Shots, InfoDescribesTheImage) {
    Shots shots;
    auto info = shots.insert(pixel_image(1920, 1080), 1.5, {}, "image/png");
    EXPECT_EQ(info, (ShotInfo{1, 1920, 1080, 1.5}));
    EXPECT_EQ(shots.info(1), info);
}

TEST(Shots, SetCurrentDropsOnlyADifferentPreviousShot) {
    Shots shots;
    for (int i = 0; i < 5; ++i) add(shots);
    shots.set_current(3);
    shots.set_current(5);
    EXPECT_FALSE(shots.info(3));
    // Naming the current shot again must not drop it as its own predecessor.
    shots.set_current(5);
    EXPECT_TRUE(shots.info(5));
    EXPECT_EQ(shots.current_info()->id, 5u);
}

TEST(Shots, AnUnknownCurrentIdStillReplacesThePreviousOne) {
    Shots shots;
    add(shots);
    shots.set_current(1);
    // No shot 99 exists, so shot 1 is dropped and nothing is current.
    shots.set_current(99);
    EXPECT_FALSE(shots.info(1));
    EXPECT_FALSE(shots.current_info());
}

TEST(Shots, RemoveUnlessCurrentKeepsTheCurrentShot) {
    Shots shots;
    add(shots);
    add(shots);
    shots.set_current(1);
    shots.remove_unless_current(1);
    shots.remove_unless_current(42);
    EXPECT_TRUE(shots.info(1));
    shots.remove_unless_current(2);
    EXPECT_FALSE(shots.info(2));
}

TEST(Shots, InsertNeverChangesTheCurrentShot) {
    Shots shots;
    add(shots);
    shots.set_current(1);
    add(shots);
    EXPECT_EQ(shots.current_info()->id, 1u);
}

TEST(Shots, AnImageReferenceOutlivesItsShot) {
    Shots shots;
    auto id = add(shots, 2.0);
    auto held = shots.image(id);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->second, 2.0);
    shots.remove_unless_current(id);
    EXPECT_FALSE(shots.image(id));
    // For a removed shot png still gives a result, and the pointer inside it is null.
    EXPECT_EQ(*shots.png(id, kelpmoor_test::inline_bands()), nullptr);
    EXPECT_EQ(held->first->pixels()[0], 7);
}

TEST(Shots, PngBytesAreSharedNotCopied) {
    Shots shots;
    auto id = add(shots);
    EXPECT_EQ(shots.png(id, kelpmoor_test::inline_bands())->get(),
              shots.png(id, kelpmoor_test::inline_bands())->get());
    EXPECT_EQ(**shots.png(id, kelpmoor_test::inline_bands()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Shots, ConcurrentInsertsGetDistinctIds) {
    Shots shots;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) add(shots);
        });
    for (auto& t : threads) t.join();
    // Four threads of 250 inserts use up ids 1 to 1000, so the next is 1001. The loop below then
    // finds every id, so no insert was lost.
    EXPECT_EQ(add(shots), 1001u);
    for (uint32_t id = 1; id <= 1001; ++id) ASSERT_TRUE(shots.info(id)) << id;
}

}  // namespace
