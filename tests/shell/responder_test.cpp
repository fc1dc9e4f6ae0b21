/*
 * Checks that a call gets one reply however many copies of its Responder exist, how Reply builds
 * its bodies, and which content types Request takes for JSON. The Responder tests pass in a sink
 * that collects replies, let the copies go out of scope, and only then look at what arrived.
 */
#include "shell/responder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace {

using kelpmoor_lib::shell::Reply;
using kelpmoor_lib::shell::Request;
using kelpmoor_lib::shell::Responder;

struct Sunk {
    std::mutex mutex;
    std::vector<Reply> replies;
    // The sink holds a pointer to this object, so a Sunk must outlive the Responders using it;
    // hence the inner scopes in the tests. The lock is needed because a reply may come from
    // another thread.
    Responder::Sink sink() {
        return [this](Reply r) {
            std::lock_guard lock(mutex);
            replies.push_back(std::move(r));
        };
    }
};

std::string text(const Reply& r) { return {r.body.begin(), r.body.end()}; }

TEST(Responder, FinishesExactlyOnceAcrossCopiesAndThreads) {
    Sunk sunk;
    {
        Responder responder("slow", sunk.sink());
        std::atomic<int> won{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([copy = responder, &won, i] {
                // Eight copies race to answer; true goes only to the one whose reply was taken.
                if (copy.resolve_json(std::to_string(i))) ++won;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(won.load(), 1);
        EXPECT_TRUE(responder.finished());
        EXPECT_FALSE(responder.reject("late"));
    }  // the last copy goes: an answered call is not rejected again
    ASSERT_EQ(sunk.replies.size(), 1u);
    EXPECT_EQ(sunk.replies[0].status, 200);
    EXPECT_EQ(sunk.replies[0].content_type, "application/json");
}

TEST(Responder, DroppedUnansweredRejectsWithFixedText) {
    Sunk sunk;
    {
        // Neither copy answers, yet one rejection arrives, not one per copy.
        Responder responder("pin_image", sunk.sink());
        auto copy = responder;
    }
    ASSERT_EQ(sunk.replies.size(), 1u);
    EXPECT_EQ(sunk.replies[0].status, 400);
    EXPECT_EQ(nlohmann::json::parse(text(sunk.replies[0])),
              "Command pin_image ended without a reply");
}

TEST(Reply, RejectionIsAJsonStringEvenForBrokenUtf8) {
    // The lone \xff is no valid UTF-8 and comes back as U+FFFD (EF BF BD); the quotes and the
    // newline survive the round trip.
    const auto r = Reply::reject("Datei \"x\"\n\xff kaputt");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.content_type, "application/json");
    EXPECT_EQ(nlohmann::json::parse(text(r)), "Datei \"x\"\n\xEF\xBF\xBD kaputt");
    const auto raw = Reply::bytes({0, 1, 255}, "image/png");
    EXPECT_EQ(raw.status, 200);
    EXPECT_EQ(raw.body, (std::vector<uint8_t>{0, 1, 255}));
}

TEST(Request, JsonOnlyForApplicationJson) {
    Request r;
    for (const char* t :
         {"application/json", "application/json; charset=utf-8", "Application/JSON"}) {
        r.content_type = t;
        EXPECT_TRUE(r.is_json()) << t;
    }
    // "application/jsonx" shows that matching the prefix alone is not enough.
    for (const char* t :
         {"", "application/octet-stream", "image/png", "application/jsonx", "text/json"}) {
        r.content_type = t;
        EXPECT_FALSE(r.is_json()) << t;
    }
}

}  // namespace
