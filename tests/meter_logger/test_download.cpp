// The byte-level logic of the logger memory download.
#include "meter_logger/download.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace logger;

namespace {

// A fake logger memory: byte i is (i * 7 + 3) mod 256, with the last used
// address in bytes 11..13.
std::vector<std::uint8_t> memory(std::size_t size, std::uint32_t lastUsed)
{
    // The pattern changes from byte to byte, so a block stored at the wrong place in the image
    // will usually differ from mem.
    std::vector<std::uint8_t> m(size);
    for (std::size_t i = 0; i < size; ++i)
        m[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The last used address is written most significant byte first into bytes 11..13, over the
    // pattern: 288 becomes 00 01 20.
    m[11] = static_cast<std::uint8_t>(lastUsed >> 16);
    m[12] = static_cast<std::uint8_t>(lastUsed >> 8);
    m[13] = static_cast<std::uint8_t>(lastUsed);
    return m;
}

// Block `index` as the meter sends it: 64 bytes and their sum.
std::vector<std::uint8_t> block(const std::vector<std::uint8_t>& mem, std::size_t index, int sumError = 0)
{
    std::vector<std::uint8_t> b(mem.begin() + static_cast<std::ptrdiff_t>(index * 64),
                                mem.begin() + static_cast<std::ptrdiff_t>(index * 64 + 64));
    // The 64 data bytes are summed as unsigned. The cast below keeps only the low byte, and
    // sumError shifts that byte so the check byte no longer matches.
    const unsigned sum = std::accumulate(b.begin(), b.end(), 0u);
    b.push_back(static_cast<std::uint8_t>(sum + static_cast<unsigned>(sumError)));
    return b;
}

// Drives one DownloadSession from the meter's side. Every command code the session returns is
// recorded, so a test can compare the whole exchange as a string such as cPyyyya.
struct Transfer {
    DownloadSession session;
    std::string sent;   // every command code, in order

    // The constructor puts the code from begin() first and the code from requestMemory() second,
    // so sent starts with these two characters.
    Transfer()
    {
        sent += static_cast<char>(session.begin());
        sent += static_cast<char>(session.requestMemory());
    }
    void give(const std::vector<std::uint8_t>& waiting)
    {
        // ASSERT_TRUE in a void helper returns only from give, so a call made after the session
        // stopped receiving passes no bytes and marks the test failed.
        ASSERT_TRUE(session.receiving());
        const auto outcome = session.blockArrived(waiting);
        sent += static_cast<char>(outcome.command);
        // The code that blockArrived returns must also be what nextCommand() reports afterwards.
        EXPECT_EQ(session.nextCommand(), outcome.command);
    }
    // Serves good blocks in order until the session stops receiving.
    void serve(const std::vector<std::uint8_t>& mem)
    {
        // Each pass offers the block at received()/64, so a refused block is sent again. The
        // second bound stops the loop when the fake memory has no further whole block, as happens
        // with the 1024-byte memories below.
        while (session.receiving() && session.received() / 64 < mem.size() / 64)
            give(block(mem, session.received() / 64));
    }
    void end() { sent += static_cast<char>(session.finish()); }
};

} // namespace

TEST(Download, EmptyLoggerEndsAfterFourBlocks)
{
    // A last used address of 255 still needs the four header blocks, 256 bytes. They are answered
    // with four y codes between cP and the a that finish() adds.
    const auto mem = memory(65536, 255);
    Transfer run;
    run.serve(mem);
    run.end();
    EXPECT_TRUE(run.session.succeeded());
    EXPECT_EQ(run.session.received(), 256u);
    EXPECT_EQ(run.session.total(), 256u);
    EXPECT_EQ(run.sent, "cPyyyya");
    EXPECT_EQ(run.session.image(), std::vector<std::uint8_t>(mem.begin(), mem.begin() + 256));
}

TEST(Download, SmallLastAddressStillFetchesTheWholeHeader)
{
    // Even an address inside the first block leaves received at 256, because the total is known
    // only once four blocks are in.
    const auto mem = memory(65536, 10);
    Transfer run;
    run.serve(mem);
    EXPECT_TRUE(run.session.succeeded());
    EXPECT_EQ(run.session.received(), 256u);
}

TEST(Download, TotalIsRoundedUpToWholeBlocks)
{
    struct Case {
        std::uint32_t lastUsed;
        std::size_t total;
    };
    // Each total is lastUsed + 1 rounded up to whole 64-byte blocks. For example, 288 gives 289
    // and so 320; 320 gives 321 and so 384; 65535 gives exactly 65536.
    for (const Case c : {Case{511, 512}, Case{288, 320}, Case{319, 320}, Case{320, 384}, Case{65535, 65536}}) {
        SCOPED_TRACE(c.lastUsed);
        const auto mem = memory(65536, c.lastUsed);
        Transfer run;
        run.serve(mem);
        EXPECT_TRUE(run.session.succeeded());
        EXPECT_EQ(run.session.total(), c.total);
        EXPECT_EQ(run.session.received(), c.total);
        // Two opening codes plus one y per block, so 320 bytes give 2 + 5 = 7 codes.
        EXPECT_EQ(run.sent.size(), 2 + c.total / 64);
        EXPECT_EQ(run.session.image(), std::vector<std::uint8_t>(mem.begin(), mem.begin() + static_cast<std::ptrdiff_t>(c.total)));
    }
}

// The address has 24 bits but the memory 64 KiB: a total past it is refused
// once the header is in, instead of asking for up to 16 MiB.
TEST(Download, LastAddressBeyondTheMemoryEndsTheSession)
{
    // 65536 is one past the 64 KiB memory, and the other two values lie higher in the 24-bit
    // range. serve stops at the refusal after the four header blocks, although the 1024-byte fake
    // memory holds more.
    for (const std::uint32_t lastUsed : {65536u, 0x10FFFFu, 0xFFFFFFu}) {
        SCOPED_TRACE(lastUsed);
        const auto mem = memory(1024, lastUsed);
        Transfer run;
        run.serve(mem);
        EXPECT_EQ(run.session.state(), DownloadSession::State::Failed);
        EXPECT_EQ(run.session.received(), 256u);
        // A refused size is not counted as a block failure.
        EXPECT_EQ(run.session.failures(), 0);
        EXPECT_NE(run.session.error().find("impossible memory size"), std::string::npos) << run.session.error();
        run.end();
        EXPECT_FALSE(run.session.succeeded());
        // The fourth y acknowledges the header before the size is judged, and finish() still
        // appends a.
        EXPECT_EQ(run.sent, "cPyyyya");
        run.session.begin();   // a new download forgets the refusal
        EXPECT_TRUE(run.session.error().empty());
    }
}

TEST(Download, TotalIsUnsetUntilTheHeaderArrived)
{
    const auto mem = memory(1024, 511);
    Transfer run;
    for (std::size_t i = 0; i < 3; ++i)
        run.give(block(mem, i));
    // After three blocks the header is incomplete, so total() is still unset. The fourth block
    // sets it to 512 for address 511.
    EXPECT_FALSE(run.session.total());
    run.give(block(mem, 3));
    EXPECT_EQ(run.session.total(), 512u);
}

TEST(Download, WrongSumIsRefusedAndTheSameRangeExpectedAgain)
{
    const auto mem = memory(1024, 288);
    Transfer run;
    run.give(block(mem, 0));
    // A check byte off by one is answered with n, and received does not advance.
    run.give(block(mem, 1, 1));   // refused
    EXPECT_EQ(run.session.received(), 64u);
    EXPECT_EQ(run.session.failures(), 1);
    run.serve(mem);
    EXPECT_TRUE(run.session.succeeded());
    // Block 1 is asked for again. The codes are y for block 0, then n, then y for blocks 1 to 4 of
    // the 320-byte image.
    EXPECT_EQ(run.sent, "cPynyyyy");
    EXPECT_EQ(run.session.image(), std::vector<std::uint8_t>(mem.begin(), mem.begin() + 320));
}

TEST(Download, MissingBlockCountsAsAFailureAndDiscardsWhatCame)
{
    const auto mem = memory(1024, 255);
    Transfer run;
    const auto b0 = block(mem, 0);
    // Only 40 of the 65 bytes arrived. All 40 are consumed and dropped, nothing is stored, and the
    // failure count rises.
    const auto outcome = run.session.blockArrived(std::vector<std::uint8_t>(b0.begin(), b0.begin() + 40));
    EXPECT_EQ(outcome.command, CommandCode::BlockBad);
    EXPECT_EQ(outcome.consumed, 40u);
    EXPECT_EQ(run.session.failures(), 1);
    EXPECT_EQ(run.session.received(), 0u);
    // An empty arrival is a failure too. After two failures the session is still receiving, which
    // serve shows by completing it.
    EXPECT_EQ(run.session.blockArrived({}).command, CommandCode::BlockBad);
    EXPECT_EQ(run.session.failures(), 2);
    run.serve(mem);
    EXPECT_TRUE(run.session.succeeded());
}

TEST(Download, ThirdFailureOverALongTransferEndsIt)
{
    const auto mem = memory(65536, 65535);
    Transfer run;
    std::size_t goodBlocks = 0;
    for (std::size_t step = 0; run.session.receiving(); ++step) {
        const std::size_t index = run.session.received() / 64;
        // Steps 10 and 300 send bad sums, and step 700 sends nothing, which is the third failure.
        // Steps 0 to 699 hold the other 698 good blocks.
        if (step == 10 || step == 300)
            run.give(block(mem, index, 7));
        else if (step == 700)
            run.give({});
        else {
            run.give(block(mem, index));
            ++goodBlocks;
        }
    }
    EXPECT_EQ(run.session.state(), DownloadSession::State::Failed);
    EXPECT_EQ(run.session.failures(), 3);
    EXPECT_EQ(goodBlocks, 698u);
    // The last code of the failed transfer is n, and finish() still appends a.
    EXPECT_EQ(run.sent.back(), 'n');
    run.end();
    EXPECT_FALSE(run.session.succeeded());
    EXPECT_EQ(run.sent.back(), 'a');
}

TEST(Download, OnlySixtyFiveOfMoreWaitingBytesAreTaken)
{
    const auto mem = memory(1024, 255);
    Transfer run;
    auto waiting = block(mem, 0);
    const auto next = block(mem, 1);
    // The waiting bytes hold block 0 plus the first 20 bytes of block 1. Only one block and its
    // sum, 65 bytes, is consumed; the 20 are left for the next call.
    waiting.insert(waiting.end(), next.begin(), next.begin() + 20);
    const auto outcome = run.session.blockArrived(waiting);
    EXPECT_EQ(outcome.command, CommandCode::BlockGood);
    EXPECT_EQ(outcome.consumed, 65u);
    EXPECT_EQ(run.session.received(), 64u);
}

TEST(Download, BlockSumIsModulo256)
{
    std::vector<std::uint8_t> b(64, 0xFF);
    b.push_back(0xC0);   // 64 * 255 = 16320 = 0x3FC0
    EXPECT_TRUE(DownloadSession::blockSumMatches(b));
    // Moving the check byte by one breaks the match, so the low byte of the sum is compared
    // exactly.
    b.back() = 0xC1;
    EXPECT_FALSE(DownloadSession::blockSumMatches(b));
}

TEST(Download, ANewDownloadStartsFromScratch)
{
    const auto mem = memory(1024, 511);
    Transfer run;
    // A refused first block makes failures nonzero before the reset is checked.
    run.give(block(mem, 0, 1));
    run.serve(mem);
    run.end();
    ASSERT_TRUE(run.session.succeeded());
    // begin() answers with StopStream and clears received, failures, total and the success flag
    // left by the finished run.
    EXPECT_EQ(run.session.begin(), CommandCode::StopStream);
    EXPECT_EQ(run.session.received(), 0u);
    EXPECT_EQ(run.session.failures(), 0);
    EXPECT_FALSE(run.session.total());
    EXPECT_FALSE(run.session.succeeded());
}
