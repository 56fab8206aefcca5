/*
 * Puts messages into a ZTMessageQueueIntake from two threads, mixes in flushes and resets, and
 * compares what take() hands back. Helpers turn the taken operations into a flat list of strings,
 * so order is checked by comparing lists or positions. Threads that put are joined before the
 * take, so what is taken is complete. The order between puts of different threads is left open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Core/MessageProcessing/MessageQueue/ZTMessageQueueIntake.h"
#include "tests/support/TestModels.h"

using Kind = ZTMessageQueueIntake::Operation::Kind;

namespace {

// The name doubles as the message id that names() reads back, which lets a test follow one message
// through the intake.
ZTMessage message(const std::string& name)
{
    return ZTMessage(ZTMessageTypeEvent, name, std::make_shared<zt::test::ZTTestEvent>(name), zentari::platform::Array{}, 0);
}

// Returns whether the intake accepted the message. The request for a take is discarded, as these
// callers call take() themselves.
bool put(ZTMessageQueueIntake& intake, const std::string& name)
{
    bool wantsTake = false;
    return intake.put(message(name), wantsTake);
}

// "F" and "R" for flushes and resets, the message id for puts.
std::vector<std::string> names(const std::vector<ZTMessageQueueIntake::Operation>& operations)
{
    std::vector<std::string> out;
    for (const auto& operation : operations)
        out.push_back(operation.kind == Kind::Put ? operation.message->messageId() : operation.kind == Kind::Flush ? "F" : "R");
    return out;
}

}  // namespace

TEST(ZTMessageQueueIntake, GivesEveryPutBackBeforeTheEmptyingThatFollowedIt)
{
    ZTMessageQueueIntake intake;
    std::thread other([&] {
        put(intake, "o1");
        put(intake, "o2");
    });
    // Without this join o1 and o2 could land on either side of the flush.
    other.join();
    put(intake, "a");
    intake.flush();
    put(intake, "b");
    std::thread late([&] { put(intake, "o3"); });
    late.join();
    intake.reset();
    put(intake, "c");

    auto taken = names(intake.take());
    // A name that is not there gets position taken.size(). Six puts, one flush and one reset make
    // the 8 expected below.
    auto at = [&](const std::string& name) { return std::find(taken.begin(), taken.end(), name) - taken.begin(); };
    ASSERT_EQ(taken.size(), 8u);
    EXPECT_LT(at("o1"), at("o2"));
    EXPECT_LT(at("o2"), at("F"));
    EXPECT_LT(at("a"), at("F"));
    EXPECT_LT(at("F"), at("b"));
    EXPECT_LT(at("F"), at("o3"));
    EXPECT_LT(at("b"), at("R"));
    EXPECT_LT(at("o3"), at("R"));
    EXPECT_EQ(taken.back(), "c");
    EXPECT_TRUE(intake.take().empty());
}

TEST(ZTMessageQueueIntake, AsksForATakeOnceEnoughPutsWait)
{
    ZTMessageQueueIntake intake;
    // Starts as true so that the first put has to write false; an untouched flag would fail.
    bool wantsTake = true;
    for (size_t i = 1; i < ZTMessageQueueIntake::kPutsPerTake; ++i) {
        intake.put(message("m"), wantsTake);
        ASSERT_FALSE(wantsTake);
    }
    intake.put(message("m"), wantsTake);
    EXPECT_TRUE(wantsTake);
    EXPECT_EQ(intake.take().size(), ZTMessageQueueIntake::kPutsPerTake);
    intake.put(message("m"), wantsTake);
    EXPECT_FALSE(wantsTake);
}

TEST(ZTMessageQueueIntake, StopsPutsWhileTheQueueIsFullAndNoEmptyingIsOnItsWay)
{
    ZTMessageQueueIntake intake;
    intake.queueBecameFull();
    EXPECT_FALSE(put(intake, "refused"));

    // A flush on its way reopens the intake, since it empties the queue before later puts reach
    // it.
    intake.flush();
    EXPECT_TRUE(put(intake, "after the flush"));
    // Full again before that flush was carried out: the flush will empty the queue, so keep taking.
    intake.queueBecameFull();
    EXPECT_TRUE(put(intake, "still taken"));
    EXPECT_EQ(names(intake.take()), (std::vector<std::string>{"F", "after the flush", "still taken"}));
    // Ends the pending flush. With no emptying ahead, the next queueBecameFull() closes the intake
    // again.
    intake.emptyingCarriedOut();
    intake.queueBecameFull();
    EXPECT_FALSE(put(intake, "refused again"));
    EXPECT_TRUE(intake.take().empty());
}

// The buffers a take hands out go back to the shards: each take gives exactly the puts made since
// the one before, whole and in order, however the rounds before it were sized (one round outgrows
// the buffers that are kept).
TEST(ZTMessageQueueIntake, EachTakeGivesExactlyThePutsSinceTheLastOne)
{
    ZTMessageQueueIntake intake;
    // Dropping from 300 to 1 to 0 would show names left over in a reused buffer.
    const size_t rounds[] = {300, 1, 0, ZTMessageQueueIntake::kMaximumKeptPuts + 10, 2, 300};
    for (size_t round = 0; round < std::size(rounds); ++round) {
        std::vector<std::string> expected;
        std::thread other([&] {
            for (size_t i = 0; i < rounds[round]; ++i)
                put(intake, "o" + std::to_string(round) + "." + std::to_string(i));
        });
        for (size_t i = 0; i < rounds[round]; ++i) {
            expected.push_back(std::to_string(round) + "." + std::to_string(i));
            put(intake, expected.back());
        }
        // The thread captures round by reference, so it has to end before the loop increments it.
        other.join();
        std::vector<std::string> mine, others;
        // Own names start with a digit, such as "3.17", and the other thread's with a letter,
        // "o3.17".
        for (const auto& name : names(intake.take()))
            (name[0] == 'o' ? others : mine).push_back(name);
        EXPECT_EQ(mine, expected) << "round " << round;
        ASSERT_EQ(others.size(), rounds[round]) << "round " << round;
        for (size_t i = 0; i < others.size(); ++i)
            EXPECT_EQ(others[i], "o" + expected[i]);
    }
}
