// Command frames, the frame assembler and the identification rules.
#include "meter_logger/frames.h"
#include "meter_logger/identification.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <string>

using namespace logger;
using test_support::cat;
using test_support::hexBytes;

namespace {

// Two complete 16-byte frames, each with 0x02 at offset 0 and 0x03 at offset 15, used as
// known-good input.
const auto kFrameA = hexBytes("02 03 20 00 30 39 00 31 00 80 01 2C 0B 30 00 03");
const auto kFrameB = hexBytes("02 00 00 00 09 29 00 09 29 00 09 29 12 34 77 03");

// Stands in for the program's receive handler: appends one read, then cuts
// frames; on a connected link every frame is taken and acknowledged.
struct Link {
    FrameAssembler assembler;
    bool connected = true;
    std::vector<MeterFrame> decoded;
    int acknowledgements = 0;
    int identificationsRun = 0;

    // Appending first and then looping on next() lets one read yield any number of frames. The
    // loop ends as soon as next() reports anything other than a frame at the head.
    void receive(const std::vector<std::uint8_t>& bytes)
    {
        assembler.append(bytes);
        while (assembler.next() == FrameAssembler::Step::FrameAtHead) {
            // While not connected, the frame counts as one identification attempt and is left in
            // the assembler, so it is offered again on a later pass.
            if (!connected) {
                ++identificationsRun;
                return;   // the frame stays at the head for the next pass
            }
            decoded.push_back(assembler.takeFrame());
            ++acknowledgements;
        }
    }
};

// Copies the bytes into a zero-filled MeterFrame so that cut frames can be compared with the hex
// constants.
MeterFrame asFrame(const std::vector<std::uint8_t>& bytes)
{
    MeterFrame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    return f;
}

} // namespace

TEST(CommandFrame, CarriesTheCodeBetweenMarkers)
{
    // A command frame is eight bytes: 0x02, the code letter, five zero bytes and 0x03. The long
    // identification request has seven zero bytes and so is ten bytes long.
    const auto x = MakeCommandFrame(CommandCode::Acknowledge);
    EXPECT_EQ(std::vector<std::uint8_t>(x.begin(), x.end()), hexBytes("02 58 00 00 00 00 00 03"));
    const auto p = MakeCommandFrame(CommandCode::SendMemory);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.end()), hexBytes("02 50 00 00 00 00 00 03"));
    const auto longK = MakeLongIdRequest();
    EXPECT_EQ(std::vector<std::uint8_t>(longK.begin(), longK.end()), hexBytes("02 4B 00 00 00 00 00 00 00 03"));
}

TEST(CommandFrame, CodesAreTheMetersLetters)
{
    // Each code's value is the ASCII letter sent to the meter, which is why the download tests can
    // record codes as characters.
    EXPECT_EQ(static_cast<char>(CommandCode::Identify), 'K');
    EXPECT_EQ(static_cast<char>(CommandCode::StartStream), 'a');
    EXPECT_EQ(static_cast<char>(CommandCode::RelKey590), 'T');
    EXPECT_EQ(static_cast<char>(CommandCode::RelKey589), 'R');
    EXPECT_EQ(static_cast<char>(CommandCode::TimeKey), 'E');
    EXPECT_EQ(static_cast<char>(CommandCode::MaxMinCancel), 'N');
    EXPECT_EQ(static_cast<char>(CommandCode::StopStream), 'c');
    EXPECT_EQ(static_cast<char>(CommandCode::BlockGood), 'y');
    EXPECT_EQ(static_cast<char>(CommandCode::BlockBad), 'n');
}

// ---- assembler: resynchronisation -------------------------------------------

TEST(FrameAssembler, StreamStartingMidFrameDropsBytesBeforeTheFirstStart)
{
    Link link;
    // The leading ten bytes contain no 0x02, so all of them are dropped, the frame that follows is
    // cut cleanly, and nothing stays buffered.
    link.receive(cat({hexBytes("30 39 00 80 01 2C 0B 30 00 03"), kFrameA}));
    ASSERT_EQ(link.decoded.size(), 1u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameA));
    EXPECT_EQ(link.assembler.size(), 0u);
}

TEST(FrameAssembler, StartMarkerInsidePayloadCostsOneByteAndTheRealFrameIsFound)
{
    // The tail of a frame whose payload holds 0x02: taken as a start, it has
    // no 0x03 fifteen bytes on.
    Link link;
    // Taken as a start, the first 0x02 has 0x00 fifteen bytes on, and the 0x02 at offset 3 has
    // 0x09 there. Both false starts are passed over before the real start of kFrameB.
    link.receive(cat({hexBytes("02 00 00 02 00 00 00 00 00 00 12 34 00 03"), kFrameB}));
    ASSERT_EQ(link.decoded.size(), 1u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameB));
}

TEST(FrameAssembler, FalseStartThenGoodFrame)
{
    Link link;
    // Fifteen bytes after the false start lies byte 12 of kFrameA, 0x0B, not 0x03. The false start
    // is skipped and both frames that follow are decoded in order.
    link.receive(cat({hexBytes("02 11 22"), kFrameA, kFrameB}));
    ASSERT_EQ(link.decoded.size(), 2u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameA));
    EXPECT_EQ(link.decoded[1], asFrame(kFrameB));
}

TEST(FrameAssembler, TwentyBytesWithoutStartEmptyTheBuffer)
{
    Link link;
    // Twenty bytes without a start marker are all discarded, and a frame sent afterwards is still
    // found.
    link.receive(std::vector<std::uint8_t>(20, 0x55));
    EXPECT_EQ(link.assembler.size(), 0u);
    EXPECT_FALSE(link.assembler.frameSeen());
    link.receive(kFrameA);
    EXPECT_EQ(link.decoded.size(), 1u);
}

TEST(FrameAssembler, FewerThanSixteenBytesWaitEvenWithoutStart)
{
    Link link;
    // Below sixteen bytes nothing is discarded, even though none of the bytes is 0x02.
    link.receive(std::vector<std::uint8_t>(15, 0x55));
    EXPECT_EQ(link.assembler.size(), 15u);
}

TEST(FrameAssembler, FrameSplitFifteenPlusOneIsDecodedAfterTheSecondRead)
{
    Link link;
    // Fifteen bytes are one short of a frame, so nothing is cut and frameSeen stays false until
    // the closing byte arrives.
    link.receive(std::vector<std::uint8_t>(kFrameA.begin(), kFrameA.begin() + 15));
    EXPECT_TRUE(link.decoded.empty());
    EXPECT_FALSE(link.assembler.frameSeen());
    link.receive({kFrameA.back()});
    ASSERT_EQ(link.decoded.size(), 1u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameA));
}

TEST(FrameAssembler, ByteByByteDeliveryFindsEveryFrame)
{
    Link link;
    // The stray FF, the lone 02 in front and the 00 between frames must all be passed over while
    // bytes arrive one at a time.
    const auto stream = cat({hexBytes("FF 02"), kFrameA, hexBytes("00"), kFrameB, kFrameA});
    for (const auto b : stream)
        link.receive({b});
    ASSERT_EQ(link.decoded.size(), 3u);
    EXPECT_EQ(link.decoded[1], asFrame(kFrameB));
    // Whatever stays buffered at the end is shorter than one frame.
    EXPECT_LT(link.assembler.size(), 16u);
}

TEST(FrameAssembler, TwoFramesInOneReadAreBothAcknowledgedInOrder)
{
    Link link;
    link.receive(cat({kFrameA, kFrameB}));
    ASSERT_EQ(link.decoded.size(), 2u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameA));
    EXPECT_EQ(link.decoded[1], asFrame(kFrameB));
    // Each frame taken adds one acknowledgement, in the order the frames arrived.
    EXPECT_EQ(link.acknowledgements, 2);
}

TEST(FrameAssembler, OffsetFourteenMayHoldAnyValue)
{
    for (const int v : {0x00, 0x02, 0x03, 0xFF}) {
        SCOPED_TRACE(v);
        auto frame = kFrameA;
        // Offset 14 is set in turn to 0x00, to each marker value and to 0xFF. Each frame is still
        // cut whole and keeps that byte unchanged.
        frame[14] = static_cast<std::uint8_t>(v);
        Link link;
        link.receive(frame);
        ASSERT_EQ(link.decoded.size(), 1u);
        EXPECT_EQ(link.decoded[0][14], v);
    }
}

TEST(FrameAssembler, FrameSeenStaysUntilCleared)
{
    Link link;
    link.receive(kFrameA);
    EXPECT_TRUE(link.assembler.frameSeen());
    // frameSeen stays set after the frame until clearFrameSeen resets it. Three bytes of noise
    // afterwards do not set it again.
    link.assembler.clearFrameSeen();
    link.receive(hexBytes("01 02 03"));
    EXPECT_FALSE(link.assembler.frameSeen());
}

// ---- assembler: not connected --------------------------------------------------

TEST(FrameAssembler, NotConnectedFrameStaysAtHeadUntilIdentified)
{
    Link link;
    link.connected = false;
    // The leading 77 is dropped. The frame and the trailing 02 03 stay, 16 + 2 = 18 bytes, after
    // one identification attempt stopped the loop.
    link.receive(cat({hexBytes("77"), kFrameA, hexBytes("02 03")}));
    EXPECT_EQ(link.identificationsRun, 1);
    EXPECT_TRUE(link.decoded.empty());
    EXPECT_TRUE(link.assembler.frameSeen());
    ASSERT_EQ(link.assembler.size(), 18u);
    EXPECT_EQ(link.assembler.peekFrame(), asFrame(kFrameA));

    // Not answered: the next pass offers the same frame again.
    ASSERT_EQ(link.assembler.next(), FrameAssembler::Step::FrameAtHead);
    EXPECT_EQ(link.assembler.peekFrame(), asFrame(kFrameA));

    // Identified: the same frame is decoded and acknowledged.
    link.connected = true;
    // An empty read runs the loop again. This time the frame is taken and acknowledged, and the
    // trailing 02 03 stay buffered, two bytes too few to judge.
    link.receive({});
    ASSERT_EQ(link.decoded.size(), 1u);
    EXPECT_EQ(link.decoded[0], asFrame(kFrameA));
    EXPECT_EQ(link.acknowledgements, 1);
    EXPECT_EQ(link.assembler.size(), 2u);
}

// ---- identification ------------------------------------------------------------

struct IdCase {
    const char* reply;
    int meterModelBefore;
    int configuredModel;
    int modelAfter;
};

class EvaluateIdentificationTest : public testing::TestWithParam<IdCase> {};

// Every case listed ends with model 589 or 590, and each of them is accepted.
TEST_P(EvaluateIdentificationTest, DecidesTheModelAndAcceptsEveryReply)
{
    const IdCase& c = GetParam();
    const auto result = EvaluateIdentification(c.reply, c.meterModelBefore, c.configuredModel);
    EXPECT_EQ(result.meterModel, c.modelAfter);
    EXPECT_TRUE(result.accepted);
}

// In these cases 5901 gives 590 and 5890 gives 589. The other numbers, -121 included, give the
// configured model. Replies that are not numbers, 59 0 and x590 among them, keep the model held
// before.
INSTANTIATE_TEST_SUITE_P(Replies, EvaluateIdentificationTest,
                         testing::Values(IdCase{"5901", 589, 589, 590},   // digits 590
                                         IdCase{"5890", 590, 590, 589},   // digits 589
                                         IdCase{"1234", 590, 589, 589},   // other number: configured
                                         IdCase{"0001", 589, 590, 590},
                                         IdCase{"-121", 590, 589, 589},
                                         IdCase{"AB59", 589, 590, 589},   // not a number: unchanged
                                         IdCase{"59 0", 590, 589, 590},
                                         IdCase{"x590", 589, 590, 589}));

TEST(EvaluateIdentification, AModelOutsideTheTwoIsNotAccepted)
{
    // No number decides the model here, so the previous model of 0 stays. Since 0 is neither 589
    // nor 590, the reply is not accepted.
    const auto result = EvaluateIdentification("ABCD", 0, 590);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.meterModel, 0);
}

TEST(SearchReply, NeedsFourBytesWith590AmongTheFirstFour)
{
    // The digits 590 must start at the first or second of at least four bytes; 5891 does not pass.
    EXPECT_TRUE(SearchReplyAccepted(hexBytes("35 39 30 31")));            // "5901"
    EXPECT_TRUE(SearchReplyAccepted(hexBytes("00 35 39 30 41 42")));      // "\0590AB"
    EXPECT_FALSE(SearchReplyAccepted(hexBytes("35 39 30")));              // three bytes only
    EXPECT_FALSE(SearchReplyAccepted(hexBytes("00 00 35 39 30")));        // 590 starts at the third
    EXPECT_FALSE(SearchReplyAccepted(hexBytes("35 38 39 31")));           // "5891"
}

TEST(ReplyModel, NamesTheMeterOfAReply)
{
    // ReplyModel needs four characters. 590 may start at either of the first two, 589 only at the
    // first, and anything else gives no model.
    EXPECT_EQ(ReplyModel("5901"), 590);
    EXPECT_EQ(ReplyModel("X590"), 590);   // anywhere in the four
    EXPECT_EQ(ReplyModel("5891"), 589);   // only at the start
    EXPECT_EQ(ReplyModel("X589"), std::nullopt);
    EXPECT_EQ(ReplyModel("589"), std::nullopt);   // three characters are no reply
    EXPECT_EQ(ReplyModel(""), std::nullopt);
    EXPECT_EQ(ReplyModel("5211"), std::nullopt);
    EXPECT_EQ(ReplyModel("55590"), std::nullopt);   // 590 past the fourth
}

TEST(ConfiguredModel, AnythingButTheTwoModelsIs590)
{
    // Only 589 and 590 are kept as given; the other settings tried, 0 and 588, yield 590.
    EXPECT_EQ(ConfiguredModelFromSetting(589), 589);
    EXPECT_EQ(ConfiguredModelFromSetting(590), 590);
    EXPECT_EQ(ConfiguredModelFromSetting(0), 590);
    EXPECT_EQ(ConfiguredModelFromSetting(588), 590);
}
