/*
 * Tests a serial meter simulator with two families, rtd and tc. Each test builds a sim::Meter from
 * command-line style arguments and works on a simulated clock: receive() stamps incoming command
 * bytes with a time, and poll(until) returns each emission due by that time, with its due time and
 * bytes. Further tests check the built-in logger memory image, byte by byte and through the
 * programs' own decoder. The rest cover argument parsing and its exact error texts, the ramp
 * function, the usage text, and the LinePacer that spaces bytes at 9600 baud.
 */
#include "meter_logger/datasets.h"
#include "simulator/line_pacer.h"
#include "simulator/logger_image.h"
#include "simulator/meter.h"
#include "simulator/options.h"
#include "simulator/rtd_meter.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test_support::hexBytes;

namespace {

// Turns a refused command line into a test failure that carries the parser's own message, instead
// of an exception from value().
sim::Options parse(std::vector<std::string> args)
{
    auto r = sim::parseArguments(args);
    EXPECT_TRUE(r.options.has_value()) << r.error;
    // Default Options keep the failing test running to its end.
    return r.options.value_or(sim::Options{});
}

// Wraps a single key code in an RTD command frame; the long identification request is a separate
// form, sim::rtdLongIdRequest().
Bytes cmd(char code)
{
    return sim::rtdCommandFrame(code);
}

// Everything the meter sends up to `until`, joined.
Bytes drain(sim::Meter& m, sim::Time until)
{
    // Keeps only the bytes, in poll order, and drops the due times; tests that check timing call
    // poll() directly.
    Bytes all;
    for (auto& e : m.poll(until))
        all.insert(all.end(), e.bytes.begin(), e.bytes.end());
    return all;
}


// One 590 shared across a TEST_F body, so key presses build on each other's state.
struct RtdFixture : ::testing::Test {
    std::unique_ptr<sim::Meter> meter = sim::Meter::create(parse({"rtd", "--model", "590"}));
    // The next stream frame after sending `code` at `at`.
    Bytes frameAfter(char code, sim::Time at)
    {
        meter->receive(at, cmd(code));
        // Waits 1100 ms so that at least one stream frame falls due after the key was taken.
        auto out = drain(*meter, at + 1100ms);
        EXPECT_GE(out.size(), 16u);
        // A stream frame is 16 bytes, so the last 16 bytes are the newest frame, the one that
        // reflects the key.
        return Bytes(out.end() - 16, out.end());
    }
};

} // namespace

// ---- RTD identification and stream ----

TEST(RtdMeter, BothKRequestsAreAnsweredAfterAbout20ms)
{
    // Both the long identification request and a plain K frame must get the same reply.
    for (const auto& request : {sim::rtdLongIdRequest(), cmd('K')}) {
        auto m = sim::Meter::create(parse({"rtd", "--model", "589"}));
        m->receive(0ms, request);
        // Silent at 19 ms and answered by 21 ms puts the reply between the two, at about 20 ms.
        EXPECT_TRUE(drain(*m, 19ms).empty());
        EXPECT_EQ(drain(*m, 21ms), (Bytes{'5', '8', '9', '1'}));
    }
}

TEST(RtdMeter, IdReplyOptions)
{
    // --id-reply 41424344 swaps in those four bytes, ASCII "ABCD", for the model reply.
    auto replaced = sim::Meter::create(parse({"rtd", "--model", "590", "--id-reply", "41424344"}));
    replaced->receive(0ms, sim::rtdLongIdRequest());
    EXPECT_EQ(drain(*replaced, 1s), (Bytes{'A', 'B', 'C', 'D'}));
    auto mute = sim::Meter::create(parse({"rtd", "--model", "590", "--no-id"}));
    mute->receive(0ms, sim::rtdLongIdRequest());
    EXPECT_TRUE(drain(*mute, 1s).empty());
}

TEST(RtdMeter, CommandsSplitAcrossReadsAndAfterNoiseAreUnderstood)
{
    auto m = sim::Meter::create(parse({"rtd", "--model", "590"}));
    const Bytes k = sim::rtdLongIdRequest();
    // These bytes look like the start of a frame but never complete one, so the parser has to
    // resynchronise on the real request after them.
    m->receive(0ms, Bytes{0x55, 0x02, 0x07});   // a false start first
    // The request arrives in two reads, its first 4 bytes and then the rest, 1 ms apart.
    m->receive(1ms, Bytes(k.begin(), k.begin() + 4));
    m->receive(2ms, Bytes(k.begin() + 4, k.end()));
    EXPECT_EQ(drain(*m, 1s), (Bytes{'5', '9', '0', '1'}));
}

TEST(RtdMeter, StreamStartsAbout100msAfterAThenOnePerInterval)
{
    auto m = sim::Meter::create(parse({"rtd", "--model", "590", "--frame-interval", "0.5"}));
    m->receive(0ms, cmd('a'));
    auto first = m->poll(99ms);
    EXPECT_TRUE(first.empty());
    // A frame due at exactly `until` is included, because 1100 ms gives the third frame.
    auto out = m->poll(1100ms);   // 100, 600, 1100 ms
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].due, 100ms);
    EXPECT_EQ(out[1].due, 600ms);
    for (const auto& e : out) {
        ASSERT_EQ(e.bytes.size(), 16u);
        EXPECT_EQ(e.bytes.front(), 0x02);
        EXPECT_EQ(e.bytes.back(), 0x03);
        // The reading in hundredths is 17 bits: bit 0 of byte 3 on top, then bytes 4 and 5; for
        // example 0x00, 0x09, 0x29 gives 2345, or 23.45 degrees.
        const int hundredths = (e.bytes[3] & 1) << 16 | e.bytes[4] << 8 | e.bytes[5];
        EXPECT_NEAR(hundredths, 2345, 100);
    }
    // After K, only the identification reply comes out, even with 5 s of polling.
    m->receive(1200ms, cmd('K'));   // K stops the stream
    EXPECT_EQ(drain(*m, 5s), (Bytes{'5', '9', '0', '1'}));
}

TEST(RtdMeter, FramesFasterThanTheLineFollowBackToBack)
{
    // 16 bytes take 16.67 ms at 9600 baud; a 10 ms interval cannot be kept.
    for (const auto& [lineRate, gap] : {std::pair{true, sim::Time(16667)}, {false, sim::Time(10000)}}) {
        // sim::Time(16667) stands for 16.67 ms here, so sim::Time counts microseconds.
        SCOPED_TRACE(lineRate ? "line rate" : "--no-line-rate");
        std::vector<std::string> args = {"rtd", "--model", "590", "--frame-interval", "0.01"};
        if (!lineRate)
            args.push_back("--no-line-rate");
        auto m = sim::Meter::create(parse(args));
        m->receive(0ms, cmd('a'));
        const auto frames = m->poll(2s);
        // At 16.67 ms per frame, 2 s holds about 119 frames; at 10 ms it holds about 200.
        ASSERT_GT(frames.size(), 50u);
        // With line rate, frames run back to back at the time one frame takes on the line; without
        // it, they keep the 10 ms interval.
        for (std::size_t i = 1; i < frames.size(); ++i)
            ASSERT_EQ(frames[i].due - frames[i - 1].due, gap) << i;
    }
}

TEST_F(RtdFixture, EachKeyChangesItsBits)
{
    meter->receive(0ms, cmd('a'));
    // Starts the stream and takes its first frame, so each later frameAfter sees only frames after
    // its own key.
    drain(*meter, 200ms);
    // status A bits: 0x20 HOLD, 0x10 REL, 0x80 Fahrenheit, mode in bits 1-2
    EXPECT_EQ(frameAfter('H', 1s)[1], 0x20);
    // A second H turns HOLD off again.
    EXPECT_EQ(frameAfter('H', 3s)[1], 0x00);
    EXPECT_EQ(frameAfter('R', 5s)[1], 0x00);   // REL of the 589; a 590 ignores it
    // On the 590, T is the key that turns REL on.
    auto rel = frameAfter('T', 7s);
    EXPECT_EQ(rel[1], 0x10);
    // The value stays the same, so the relative reading is near zero.
    EXPECT_LT((rel[4] << 8 | rel[5]), 100);   // relative to the reading when pressed
    // A second T clears REL before the next check.
    frameAfter('T', 9s);
    auto f = frameAfter('C', 11s);
    EXPECT_EQ(f[1], 0x80);
    // 23.45 C is 74.21 F, or 7421 hundredths.
    EXPECT_NEAR((f[4] << 8 | f[5]), 7421, 150);   // about 23.45 C in F
    frameAfter('C', 13s);
    // M steps the mode through 1, 2, 3 in bits 1-2 and then wraps back to 1, not 0; only N returns
    // it to 0.
    EXPECT_EQ(frameAfter('M', 15s)[1], 0x02);
    EXPECT_EQ(frameAfter('M', 17s)[1], 0x04);
    EXPECT_EQ(frameAfter('M', 19s)[1], 0x06);
    EXPECT_EQ(frameAfter('M', 21s)[1], 0x02);
    EXPECT_EQ(frameAfter('N', 23s)[1], 0x00);
    auto elapsed = frameAfter('E', 25s);
    // E resets the elapsed-time bytes: 0 minutes and at most 2 seconds.
    EXPECT_EQ(elapsed[12], 0x00);   // 00 minutes
    EXPECT_LE(elapsed[13], 0x02);   // 0..2 seconds
}

TEST(RtdMeter, ForcedFlagsAndStatusBits)
{
    struct Row {
        const char* option;
        std::size_t offset;
        std::uint8_t expected;
    };
    // Each row gives an option, the frame byte it sets and that byte's expected value.
    const Row rows[] = {
        {"--open", 3, 0x10},        {"--overrange", 3, 0x40},  {"--negative-overrange", 3, 0xC0},
        {"--recording", 1, 0x09},   {"--low-battery", 1, 0x40}, {"--auto-off", 2, 0x20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        auto m = sim::Meter::create(parse({"rtd", "--model", "590", row.option}));
        m->receive(0ms, cmd('a'));
        // 150 ms covers only the first frame, at 100 ms, so f is exactly 16 bytes.
        const Bytes f = drain(*m, 150ms);
        ASSERT_EQ(f.size(), 16u);
        EXPECT_EQ(f[row.offset], row.expected);
    }
}

// ---- download ----

TEST(RtdMeter, DownloadBlocksFollowPYAndN)
{
    auto m = sim::Meter::create(parse({"rtd", "--model", "590"}));
    const auto& image = sim::builtinLoggerImage();
    // Block k is image bytes k*64 to k*64+63, followed by their sum mod 256; block 1, for example,
    // is bytes 64 to 127.
    auto block = [&](int k) {
        Bytes b(image.begin() + k * 64, image.begin() + k * 64 + 64);
        b.push_back(static_cast<std::uint8_t>(std::accumulate(b.begin(), b.end(), 0u) & 0xFF));
        return b;
    };
    // P answers with block 0 at once, y moves to the next block, and n repeats the last one; each
    // answer is due at the moment of the command.
    m->receive(0ms, cmd('c'));
    m->receive(1ms, cmd('P'));
    EXPECT_EQ(drain(*m, 1ms), block(0));
    m->receive(2ms, cmd('y'));
    EXPECT_EQ(drain(*m, 2ms), block(1));
    m->receive(3ms, cmd('n'));
    EXPECT_EQ(drain(*m, 3ms), block(1));
}

TEST(RtdMeter, BadSumAndDropAffectOnlyTheFirstTime)
{
    // Block 0 is sent once with a wrong sum, and block 1 is held back once.
    auto m = sim::Meter::create(parse({"rtd", "--model", "590", "--bad-sum", "0", "--drop", "1"}));
    m->receive(0ms, cmd('P'));
    const Bytes bad = drain(*m, 0ms);
    const Bytes good = sim::downloadBlock(sim::builtinLoggerImage(), 0);
    ASSERT_EQ(bad.size(), 65u);
    EXPECT_NE(bad.back(), good.back());
    // Only the checksum byte is corrupted; the 64 data bytes match the good block.
    EXPECT_TRUE(std::equal(good.begin(), good.begin() + 64, bad.begin()));
    m->receive(1ms, cmd('n'));
    // n asks again, and the retry of block 0 is correct, because the fault hits only its first
    // sending.
    EXPECT_EQ(drain(*m, 1ms), good);
    m->receive(2ms, cmd('y'));
    EXPECT_TRUE(drain(*m, 3s).empty());   // block 1 dropped once
    // n retries block 1, and this time it is sent.
    m->receive(3s, cmd('n'));
    EXPECT_EQ(drain(*m, 3s), sim::downloadBlock(sim::builtinLoggerImage(), 1));
}

TEST(RtdMeter, NothingIsSentPastTheEndOfMemory)
{
    sim::Options o = parse({"rtd", "--model", "590"});
    auto m = sim::Meter::create(o);
    m->receive(0ms, cmd('P'));
    // The y commands are one microsecond apart, so 1024 blocks cover all 65536 bytes of memory.
    for (int k = 1; k < 1024; ++k)
        m->receive(sim::Time(k), cmd('y'));
    // Each block is 64 data bytes plus one sum byte: 1024 times 65 is 66560 bytes.
    EXPECT_EQ(drain(*m, 1s).size(), 1024u * 65u);
    // Once the last block is sent, neither y nor n gets an answer.
    m->receive(2s, cmd('y'));
    m->receive(2s, cmd('n'));
    EXPECT_TRUE(drain(*m, 3s).empty());
}

TEST(LoggerImage, BuiltInImageLayout)
{
    const auto& m = sim::builtinLoggerImage();
    // The image fills the whole 16-bit address space, 64 KiB.
    ASSERT_EQ(m.size(), 65536u);
    // header: 7 sets, last used address 0x0054A3 (21667)
    EXPECT_EQ(Bytes(m.begin() + 9, m.begin() + 14), hexBytes("00070054a3"));
    EXPECT_EQ(m[0], 0xFF);
    // set 1 at 256: 2009-12-31 23:59:30, rate 00:02, Celsius, 20 readings; first reading 23.45
    EXPECT_EQ(Bytes(m.begin() + 256, m.begin() + 256 + 19), hexBytes("a5ff200912312359300002010014ff000929ff"));
    // set 2 at 352: rate 01:30, 7 readings: 100.00, OL, -OL, OPEN, -12.34, 655.37, 0.05
    EXPECT_EQ(Bytes(m.begin() + 352 + 9, m.begin() + 352 + 14), hexBytes("0130010007"));
    EXPECT_EQ(Bytes(m.begin() + 367, m.begin() + 395), hexBytes("002710ff400000ffc00000ff100000ff8004d2ff010001ff000005ff"));
    // set 3 at 396: Fahrenheit, 300 readings, its last byte at 1611
    EXPECT_EQ(Bytes(m.begin() + 396 + 11, m.begin() + 396 + 14), hexBytes("00012c"));
    EXPECT_EQ(m[1611], 0xFF);
    // set 4 follows at once: 2010-03-02 09:30:00, rate 00:01, Celsius, 4200 readings (0x1068), first 18.60
    EXPECT_EQ(Bytes(m.begin() + 1612, m.begin() + 1612 + 19), hexBytes("a5ff201003020930000001011068ff000744ff"));
    // Address 21668 is just past the last used address, 21667, and reads 0xFF.
    EXPECT_EQ(m[21668], 0xFF);
    EXPECT_EQ(m[65535], 0xFF);
}

// The image as the programs see it: their own decoder lists every set, the
// markers decode as such, and the long set is there in full.
TEST(LoggerImage, BuiltInImageDecodesWithTheProgramsDecoder)
{
    const auto result = logger::DecodeDataSets(std::span<const std::uint8_t>(sim::builtinLoggerImage()), 0.0);
    ASSERT_EQ(result.outcome, logger::DecodeOutcome::Ok) << result.detail;
    const auto& table = result.table;
    const auto rows = logger::DataSetListTexts(table, logger::IsoDateTimeFormat());
    std::string listed;
    // Each set becomes one line: number, date, time, rate, count and unit letter, joined by
    // commas.
    for (std::size_t i = 0; i < rows.size(); ++i)
        listed += rows[i].number + ',' + rows[i].date + ',' + rows[i].time + ',' + rows[i].rate + ',' + rows[i].count
            + ',' + table.sets()[i].unitLetter + '\n';
    EXPECT_EQ(listed, "1,2009-12-31,23:59:30,00:02,20,C\n"
                      "2,2010-01-05,08:15:00,01:30,7,C\n"
                      "3,2010-02-14,12:00:00,00:01,300,F\n"
                      "4,2010-03-02,09:30:00,00:01,4200,C\n"
                      "5,2010-03-04,16:45:00,00:10,360,F\n"
                      "6,2010-03-06,00:00:00,05:00,288,C\n"
                      "7,2010-03-09,13:10:00,00:30,150,C\n");

    struct Expected {
        int set;   // 1-based
        float min, max;
        std::map<std::string, int> markers;
    };
    // For each long set: bounds for its valid readings, and how many invalid readings each marker
    // text accounts for.
    const Expected sets[] = {
        {4, 18.0f, 77.0f, {}},                         // water bath to 75.00
        {5, -3.0f, 12.0f, {}},                         // freezer, Fahrenheit, below zero
        {6, -4.0f, 10.0f, {{"OPEN", 4}, {"-OL", 3}}},  // a day outdoors, the plug loose
        {7, 20.0f, 850.0f, {{"OL", 40}}},              // furnace past the top of the range
    };
    for (const Expected& e : sets) {
        SCOPED_TRACE(e.set);
        const auto readings = table.readings(e.set - 1, ".");
        // A set must decode exactly as many readings as its header's point count.
        ASSERT_EQ(readings.size(), static_cast<std::size_t>(table.sets()[e.set - 1].pointCount));
        std::map<std::string, int> markers;
        // The bounds start at opposite extremes, so the first valid reading sets both.
        float low = 1e9f, high = -1e9f;
        for (const auto& r : readings) {
            // Invalid readings are counted under their marker text and kept out of the range
            // check.
            if (!r.valid) {
                ++markers[r.text];
                continue;
            }
            low = std::min(low, r.value);
            high = std::max(high, r.value);
        }
        EXPECT_EQ(markers, e.markers);
        EXPECT_GE(low, e.min);
        EXPECT_LE(high, e.max);
        EXPECT_LT(low + 5.0f, high);   // a curve, not a flat line
    }
}

// ---- thermocouple ----

TEST(TcMeter, IdAndPollReplies)
{
    auto m = sim::Meter::create(parse({"tc", "--model", "523"}));
    m->receive(0ms, Bytes{'K'});
    // The tc identification reply is the three model digits followed by 0x13.
    EXPECT_EQ(drain(*m, 100ms), (Bytes{'5', '2', '3', 0x13}));
    m->receive(1s, Bytes{'A'});
    const Bytes f = drain(*m, 2s);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], 0x02);
    EXPECT_EQ(f[7], 0x03);
    EXPECT_EQ(f[1], 0x80);          // Celsius, no marks
    EXPECT_EQ(f[2] >> 6, 2);        // T1 on the main display, T2 on the sub display
    // Digits are packed as nibbles, with 11 standing for a blank, so the first byte holds the
    // blank and the 2 of " 25.0".
    EXPECT_EQ(f[3] >> 4, 11);       // leading blank: " 25.0"
    EXPECT_EQ(f[3] & 0x0F, 2);
}

TEST(TcMeter, KeysOfTwoChannelModels)
{
    auto m = sim::Meter::create(parse({"tc", "--model", "521"}));
    // Sends the poll command A and returns the 8-byte frame that answers it.
    auto poll = [&](sim::Time t) {
        m->receive(t, Bytes{'A'});
        return drain(*m, t + 50ms);
    };
    // From its starting selector 2, each T press moves the selector in bits 6-7 of byte 2 to 3, 0,
    // 1, then 2.
    const int selectors[] = {3, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        // Each press comes at a whole second, and the poll follows one microsecond later.
        m->receive(sim::Time(i * 1000), Bytes{'T'});
        EXPECT_EQ(poll(sim::Time(i * 1000 + 1))[2] >> 6, selectors[i]);
    }
    // M steps the statistics mode in the low three bits through 1, 2 and 4, then back to 1.
    const int modes[] = {1, 2, 4, 1};
    for (int mode : modes) {
        m->receive(1s, Bytes{'M'});
        EXPECT_EQ(poll(1s)[1] & 0x07, mode);
    }
    m->receive(2s, Bytes{'N'});
    m->receive(2s, Bytes{'R'});
    m->receive(2s, Bytes{'H'});
    m->receive(2s, Bytes{'C'});
    // N has cleared statistics and C has cleared the Celsius bit 0x80, which leaves REL 0x10 and
    // HOLD 0x20.
    EXPECT_EQ(poll(2s)[1], 0x30);   // REL and HOLD, Fahrenheit, no statistics
}

TEST(TcMeter, OneChannelTimerCountsWhenStarted)
{
    auto m = sim::Meter::create(parse({"tc", "--model", "520"}));
    // T starts the 520's timer at 0 s, and a poll at 65 s reads 01:05 from bytes 5 and 6.
    m->receive(0s, Bytes{'T'});
    m->receive(65s, Bytes{'A'});
    const Bytes f = drain(*m, 66s);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[5], 0x01);   // 01:05
    EXPECT_EQ(f[6], 0x05);
    EXPECT_TRUE(f[2] & 0x10);   // counting minutes and seconds
}

TEST(TcMeter, FlagOptions)
{
    auto whole = sim::Meter::create(parse({"tc", "--model", "523", "--whole-degrees", "--type-j", "--t1-overload"}));
    whole->receive(0s, Bytes{'A'});
    const Bytes f = drain(*whole, 1s);
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[1] & 0x08, 0x08);            // type J
    EXPECT_EQ(f[2] & 0x25, 0x25);            // T1 over range, no points
    // Nibble 10 stands for a dash, so 0xAA is two dashes.
    EXPECT_EQ(f[3], 0xAA);                   // dashes
    EXPECT_EQ(f[5] >> 4, 11);                // "  30": blanks before whole degrees
    EXPECT_EQ(f[5] & 0x0F, 11);
}

// ---- line faults, common to both families ----

TEST(LineFaults, GarbageBadEndAndSplit)
{
    // Probability 1 makes both faults happen on every frame.
    auto noisy = sim::Meter::create(parse({"tc", "--model", "520", "--garbage", "1", "--bad-end", "1"}));
    noisy->receive(0s, Bytes{'A'});
    const Bytes f = drain(*noisy, 1s);
    ASSERT_GE(f.size(), 9u);
    ASSERT_LE(f.size(), 13u);
    // Everything before the 8-byte frame is garbage, 1 to 5 bytes here; none of it is 0x02, so the
    // STX marks where the frame starts.
    const std::size_t garbage = f.size() - 8;
    for (std::size_t i = 0; i < garbage; ++i)
        EXPECT_NE(f[i], 0x02);
    EXPECT_EQ(f[garbage], 0x02);
    EXPECT_NE(f.back(), 0x03);

    // Pieces are 5 ms apart on the line: after the previous piece has crossed
    // it at 9600 baud, or at once without the line rate.
    for (const bool lineRate : {false, true}) {
        SCOPED_TRACE(lineRate ? "line rate" : "--no-line-rate");
        std::vector<std::string> args = {"rtd", "--model", "590", "--split"};
        if (!lineRate)
            args.push_back("--no-line-rate");
        auto split = sim::Meter::create(parse(args));
        split->receive(0s, cmd('a'));
        const auto pieces = split->poll(1s);
        ASSERT_GE(pieces.size(), 2u);
        ASSERT_LE(pieces.size(), 3u);
        std::size_t total = 0;
        sim::Time expected = 100ms;
        for (const auto& piece : pieces) {
            EXPECT_EQ(piece.due, expected);
            // 10 bits at 9600 baud: 1041.67 us a byte
            const auto lineTime = sim::Time(lineRate ? (static_cast<long>(piece.bytes.size()) * 1000000 + 959) / 960 : 0);
            expected = piece.due + lineTime + 5ms;
            total += piece.bytes.size();
        }
        EXPECT_EQ(total, 16u);
    }
}

TEST(LineFaults, SilentSpansAnswerNothing)
{
    // The meter is silent from 1 s to 2 s and from 5 s on; the queries at 0.5, 1.5, 3 and 6 s fall
    // in and out of those spans.
    auto m = sim::Meter::create(parse({"tc", "--model", "520", "--silent-for", "1:2", "--silent-after", "5"}));
    for (auto [t, answered] : {std::pair{0.5, true}, {1.5, false}, {3.0, true}, {6.0, false}}) {
        // Seconds are converted to sim::Time by truncating.
        const auto at = std::chrono::duration_cast<sim::Time>(std::chrono::duration<double>(t));
        m->receive(at, Bytes{'K'});
        EXPECT_EQ(!drain(*m, at + 100ms).empty(), answered) << t;
    }
}

// ---- options ----

// The messages are metersim's interface to scripts and to people: each row
// keeps its exact text.
TEST(Options, RejectedCommandLines)
{
    const struct {
        std::vector<std::string> args;
        const char* error;
    } rows[] = {
        {{}, "metersim needs a family, rtd or tc"},
        {{"xyz", "--model", "590"}, "unknown family 'xyz' (rtd or tc)"},
        {{"rtd"}, "metersim needs --model N"},
        {{"rtd", "--model", "521"}, "the rtd family has the models 590 and 589"},
        {{"tc", "--model", "590"}, "the tc family has the models 520 to 523"},
        {{"tc", "--model", "x"}, "--model needs a model number"},
        {{"tc", "--model", "-0"}, "--model needs a model number"},
        // family and model rules; a wrong family is refused before its argument is read
        {{"tc", "--model", "520", "--memory", "x"}, "--memory is an option of the rtd family"},
        {{"tc", "--model", "520", "--frame-interval"}, "--frame-interval is an option of the rtd family"},
        {{"rtd", "--model", "590", "--whole-degrees"}, "--whole-degrees is an option of the tc family"},
        {{"tc", "--type-j", "--model", "520"}, "--type-j needs a K/J model (522 or 523)"},
        {{"tc", "--model", "522", "--t2-overload"}, "--t2-overload needs a two-channel model (521 or 523)"},
        // arguments
        {{"rtd", "--model", "590", "--garbage", "1.5"}, "--garbage needs a probability from 0 to 1"},
        {{"rtd", "--model", "590", "--bad-sum", "1,x"}, "--bad-sum needs block numbers 0..1023, comma separated"},
        {{"rtd", "--model", "590", "--drop", "1024"}, "--drop needs block numbers 0..1023, comma separated"},
        {{"rtd", "--model", "590", "--silent-for", "5:2"}, "--silent-for needs a span A:B in seconds, A <= B"},
        {{"rtd", "--model", "590", "--id-reply", "abc"}, "--id-reply needs 1 to 64 bytes in hex (e.g. 35393031)"},
        {{"rtd", "--model", "590", "--frame-interval"}, "--frame-interval needs a number of seconds from 0.01 to 3600"},
        {{"rtd", "--model", "590", "--seed", "4294967296"}, "--seed needs a whole number"},
        {{"rtd", "--model", "590", "--link", ""}, "--link needs a path"},
        {{"rtd", "--model", "590", "--bogus"}, "unknown option '--bogus'"},
        {{"rtd", "--model", "590", "--ramp", "20:40"}, "--ramp needs A:B:S, degrees C from -200 to 1370 and seconds above 0"},
        {{"rtd", "--model", "590", "--ramp", "20:40:0"}, "--ramp needs A:B:S, degrees C from -200 to 1370 and seconds above 0"},
        {{"tc", "--model", "520", "--ramp", "20:1400:5"}, "--ramp needs A:B:S, degrees C from -200 to 1370 and seconds above 0"},
        {{"tc", "--model", "522", "--t2-ramp", "1:2:3"}, "--t2-ramp needs a two-channel model (521 or 523)"},
    };
    // Every row must be refused, with exactly the given message.
    for (const auto& row : rows) {
        const auto r = sim::parseArguments(row.args);
        EXPECT_FALSE(r.options.has_value()) << row.error;
        EXPECT_EQ(r.error, row.error);
    }
    // Repeated --bad-sum lists merge into one set, and --seed takes 4294967295 but not 4294967296.
    const auto o = parse({"rtd", "--model", "589", "--bad-sum", "2,5", "--silent-for", "1.5:3", "--no-line-rate",
                          "--seconds", "10", "--link", "/tmp/x", "--bad-sum", "7", "--seed", "4294967295"});
    EXPECT_EQ(o.badSumBlocks, (std::set<int>{2, 5, 7}));
    EXPECT_DOUBLE_EQ(o.silentFor->first, 1.5);
    EXPECT_FALSE(o.lineRate);
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.seed, 4294967295u);
    // Options may come before --model, and the hex of --id-reply may contain colons.
    const auto tc = parse({"tc", "--type-j", "--t2-overload", "--whole-degrees", "--model", "523", "--id-reply", "35:32"});
    EXPECT_TRUE(tc.typeJ && tc.t2Overload && tc.wholeDegrees);
    EXPECT_EQ(tc.idReply, (Bytes{0x35, 0x32}));
    const auto ramps = parse({"tc", "--model", "521", "--ramp", "40:-20.5:7.5", "--t2-ramp", "0:0:1"});
    ASSERT_TRUE(ramps.ramp && ramps.t2Ramp);
    EXPECT_DOUBLE_EQ(ramps.ramp->from, 40.0);
    EXPECT_DOUBLE_EQ(ramps.ramp->to, -20.5);
    EXPECT_DOUBLE_EQ(ramps.ramp->seconds, 7.5);
}

// A ramp goes there and back, so that a limit between its ends is crossed
// both ways once per period.
TEST(Ramp, TriangleBetweenItsEnds)
{
    // The ramp climbs from 20 to 40 in 10 s and comes back in 10 s more; at 12.5 s it is 40 - 2.5
    // * 2 = 35.
    const sim::Ramp up{20.0, 40.0, 10.0};
    for (auto [s, expected] : {std::pair{0.0, 20.0}, {5.0, 30.0}, {10.0, 40.0}, {12.5, 35.0}, {20.0, 20.0}, {25.0, 30.0}}) {
        const auto at = std::chrono::duration_cast<sim::Time>(std::chrono::duration<double>(s));
        EXPECT_NEAR(sim::rampAt(up, at), expected, 1e-9) << s;
    }
    // Going downwards, from 40 to -20 over 6 s, the ramp is halfway at 3 s: 10.
    EXPECT_NEAR(sim::rampAt({40.0, -20.0, 6.0}, 3s), 10.0, 1e-9);
}

TEST(Options, UsageText)
{
    EXPECT_EQ(sim::usageText(),
              "usage: metersim rtd|tc --model N [options]\n"
              "  both: --seconds S  --link PATH  --log FILE  --no-line-rate  --seed N\n"
              "        --id-reply HEX  --no-id  --garbage P  --bad-end P  --split\n"
              "        --silent-after S  --silent-for A:B\n"
              "        --ramp A:B:S\n"
              "  rtd (590, 589): --frame-interval S  --open  --overrange  --negative-overrange\n"
              "        --recording  --low-battery  --auto-off  --memory FILE\n"
              "        --bad-sum LIST  --drop LIST   (LIST: block numbers, comma separated)\n"
              "  tc (520..523): --t1-overload  --t2-overload  --type-j  --whole-degrees\n"
              "        --t2-ramp A:B:S\n");
    // --help is recognised even where --link would take it as its path, and with no --model given.
    EXPECT_TRUE(sim::parseArguments({"tc", "--link", "--help"}).help);
}

TEST(LinePacer, BytesQueueAtTenBitsPerByteAt9600Baud)
{
    sim::LinePacer line(true);
    std::chrono::nanoseconds last{};
    for (int i = 0; i < 65; ++i)
        last = line.byteArrives(std::chrono::nanoseconds(0));
    const double ms = std::chrono::duration<double, std::milli>(last).count();
    EXPECT_NEAR(ms, 65 * 10 / 9.6, 0.01);
    // an idle line starts afresh
    EXPECT_EQ(line.byteArrives(std::chrono::seconds(1)), std::chrono::seconds(1) + sim::LinePacer::kByteTime);
    sim::LinePacer off(false);
    // With pacing off, a byte arrives at the moment it is offered.
    EXPECT_EQ(off.byteArrives(std::chrono::seconds(1)), std::chrono::seconds(1));
}
