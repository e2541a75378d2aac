// Frame assembler and the link counters it maintains.
#include "meter_thermocouple/assembler.h"
#include "meter_thermocouple/meter_link.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using test_support::hexBytes;
using test_support::hexText;

namespace {

// One Receive call: the hex bytes offered, the frames the callback must see during that call in
// order, and the assembler's buffer left afterwards as hex text.
struct Event {
    std::string bytes;
    std::vector<std::string> frames;   // accepted during this event
    std::string remainder;             // buffer afterwards
};

struct AssemblerCase {
    const char* name;
    std::vector<Event> events;
};

// In these cases a candidate is the eight bytes from a start byte 02. If its byte 7 is not 03, all
// eight are dropped, not just the 02, so in whole_candidate_discarded the inner frame is lost and
// only 03 remains. Bytes before a start byte survive while the buffer is shorter than a frame:
// garbage_kept_while_short keeps 55 66 until the second event brings the buffer to eight bytes.
// Eight bytes with no 02 are all cleared.
const AssemblerCase kAssemblerCases[] = {
    // Delivery
    {"split_5_then_3", {{"02 31 00 12 34", {}, "02 31 00 12 34"},
                        {"00 00 03", {"02 31 00 12 34 00 00 03"}, ""}}},
    {"two_frames_one_read", {{"02 31 00 12 34 00 00 03 02 80 80 01 23 04 56 03",
                              {"02 31 00 12 34 00 00 03", "02 80 80 01 23 04 56 03"}, ""}}},
    {"frame_then_partial", {{"02 31 00 12 34 00 00 03 02 91", {"02 31 00 12 34 00 00 03"}, "02 91"}}},
    // Resynchronisation
    {"leading_garbage", {{"55 02 31 00 12 34 00 00 03", {"02 31 00 12 34 00 00 03"}, ""}}},
    {"whole_candidate_discarded", {{"02 02 31 00 12 34 00 00 03", {}, "03"}}},
    {"false_start_then_good_frame", {{"02 11 22 33 44 55 66 77 02 31 00 12 34 00 00 03",
                                      {"02 31 00 12 34 00 00 03"}, ""}}},
    {"start_marker_inside_payload", {{"02 02 02 12 34 00 00 03", {"02 02 02 12 34 00 00 03"}, ""}}},
    {"garbage_kept_while_short", {{"55 66 02 31", {}, "55 66 02 31"},
                                  {"00 12 34 00", {}, "02 31 00 12 34 00"},
                                  {"00 03", {"02 31 00 12 34 00 00 03"}, ""}}},
    {"seven_without_start_then_eighth", {{"11 22 33 44 55 66 77", {}, "11 22 33 44 55 66 77"},
                                         {"88", {}, ""}}},
    {"end_marker_only_at_offset_7", {{"02 31 00 12 34 00 03 00", {}, ""}}},
};

void PrintTo(const AssemblerCase& c, std::ostream* os) { *os << c.name; }

class AssemblerTest : public testing::TestWithParam<AssemblerCase> {};

// The events share one assembler, so each event's remainder is the buffer the next one starts
// from. Every event must also take all the bytes it offers, which holds because none exceeds the
// per-event bound.
TEST_P(AssemblerTest, CutsFrames)
{
    thermo::FrameAssembler assembler;
    int eventNo = 0;
    for (const auto& event : GetParam().events) {
        SCOPED_TRACE("event " + std::to_string(eventNo++));
        std::vector<std::string> frames;
        const auto bytes = hexBytes(event.bytes);
        const auto taken = assembler.Receive(bytes, thermo::kDefaultFrameLength,
                                             [&](const thermo::MeterFrame& f) { frames.push_back(hexText(f)); });
        EXPECT_EQ(taken, bytes.size());
        EXPECT_EQ(frames, event.frames);
        EXPECT_EQ(hexText(assembler.buffer()), event.remainder);
    }
}

INSTANTIATE_TEST_SUITE_P(Stream, AssemblerTest, testing::ValuesIn(kAssemblerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// BytesToRead caps one event at 256 bytes. Forty 8-byte frames are 320 bytes, so the first Receive
// takes 256 bytes, which is 32 whole frames, and the second call gets the 64 bytes left over.
TEST(AssemblerBound, TakesAtMost256BytesPerEvent)
{
    EXPECT_EQ(thermo::FrameAssembler::BytesToRead(0), 0u);
    EXPECT_EQ(thermo::FrameAssembler::BytesToRead(256), 256u);
    EXPECT_EQ(thermo::FrameAssembler::BytesToRead(10000), 256u);

    // 40 frames offered at once: 32 fit the 256 bytes of one event, the rest comes next time.
    const auto frame = hexBytes("02 31 00 12 34 00 00 03");
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 40; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    thermo::FrameAssembler assembler;
    int frames = 0;
    const auto count = [&](const thermo::MeterFrame&) { ++frames; };
    const auto taken = assembler.Receive(stream, 8, count);
    EXPECT_EQ(taken, 256u);
    EXPECT_EQ(frames, 32);
    assembler.Receive(std::span(stream).subspan(taken), 8, count);
    EXPECT_EQ(frames, 40);
}

// Piece sizes run 1, 8, 57, 100, 101, 108 and so on through piece * 7 % 300 + 1. Chunks therefore
// cross frame edges at many offsets and some exceed 256, which is why offset advances by what
// Receive took rather than by the chunk size.
TEST(AssemblerBound, BufferStaysBelowFrameLengthAfterEveryEvent)
{
    // Bad candidates, stray bytes and a trailing start byte in pieces of varying size.
    const auto pattern = hexBytes("02 31 00 12 34 00 00 04 55 02 31 00 12 34 00 00 03 02 AA 02");
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 60; ++i)
        stream.insert(stream.end(), pattern.begin(), pattern.end());
    thermo::FrameAssembler assembler;
    std::size_t offset = 0;
    std::size_t piece = 1;
    while (offset < stream.size()) {
        const auto chunk = std::span(stream).subspan(offset, std::min(piece, stream.size() - offset));
        // The empty callback drops the frames; only the bound on the buffer is checked after each
        // call.
        offset += assembler.Receive(chunk, 8, {});
        ASSERT_LT(assembler.buffer().size(), 8u);
        piece = piece * 7 % 300 + 1;
    }
}

// --- the link around the assembler ---

const auto kFrame = hexBytes("02 80 80 01 23 04 56 03");

// The regain handler checks that it runs before the frame is decoded: no decode call yet and
// T1Value still at its initial 0.0. It sets Linked itself, and the second delivery relies on that
// to raise no further regain.
TEST(MeterLinkTest, AcceptedFrameSetsFrameSeenAndRegainsLinkBeforeDecoding)
{
    thermo::MeterLink link;
    ASSERT_TRUE(link.ApplyModel(thermo::ModelIdText(521)));
    link.link().MissedTicks = 3;
    int regained = 0;
    int decoded = 0;
    link.setLinkRegainedHandler([&] {
        ++regained;
        EXPECT_EQ(decoded, 0);
        EXPECT_EQ(link.reading().T1Value, 0.0);   // not decoded yet
        link.link().Linked = true;
    });
    link.setFrameDecodedHandler([&](const thermo::MeterFrame&) { ++decoded; });

    link.OnBytesReceived(kFrame);
    EXPECT_EQ(regained, 1);
    EXPECT_EQ(decoded, 1);
    EXPECT_TRUE(link.link().FrameSeen);
    EXPECT_EQ(link.link().MissedTicks, 0);
    EXPECT_DOUBLE_EQ(link.reading().T1Value, 12.3);

    // The same frame again still counts as seen; no second regain while linked.
    link.link().FrameSeen = false;
    link.link().MissedTicks = 2;
    link.OnBytesReceived(kFrame);
    EXPECT_EQ(regained, 1);
    EXPECT_EQ(decoded, 2);
    EXPECT_TRUE(link.link().FrameSeen);
    EXPECT_EQ(link.link().MissedTicks, 0);
}

// The candidate ends in 04 instead of 03, so no frame is accepted: FrameSeen stays false and the
// missed-tick count is not reset.
TEST(MeterLinkTest, RejectedBytesLeaveCountersAlone)
{
    thermo::MeterLink link;
    link.link().MissedTicks = 2;
    link.OnBytesReceived(hexBytes("02 80 80 01 23 04 56 04 55 55"));
    EXPECT_FALSE(link.link().FrameSeen);
    EXPECT_EQ(link.link().MissedTicks, 2);
}

} // namespace
