// Model table, ApplyModel, ModelIdText and the identification reply.
#include "meter_thermocouple/model.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using test_support::hexBytes;

namespace {

// A row of the model table: the identification reply as hex, the expected model, description and
// channel count, the four imgSpec flags in order 520 to 523, the imgtk, imgtkj and label flags,
// and the btnTTHint text.
struct ModelCase {
    const char* reply;   // hex
    int model;
    const char* description;
    int channels;
    bool spec[4];
    bool tk;
    bool tkj;
    bool labels;
    const char* hint;
};

const ModelCase kModelCases[] = {
    {"35 32 30 13", 520, "One channel, K type thermometer.", 1, {true, false, false, false}, true, false, false,
     "START/STOP TIMER"},
    {"35 32 31 13", 521, "Two channel, K type thermometer.", 2, {false, true, false, false}, true, false, true,
     "T1/T2/T1-T2 switch"},
    {"35 32 32 13", 522, "One channel, K J type thermometer.", 1, {false, false, true, false}, false, true, false,
     "START/STOP TIMER"},
    {"35 32 33 13", 523, "Two channel, K J type thermometer.", 2, {false, false, false, true}, false, true, true,
     "T1/T2/T1-T2 switch"},
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model; }

class ApplyModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(ApplyModelTest, AppliesRowAndPanelEffects)
{
    const auto& c = GetParam();
    thermo::ModelState model;
    thermo::PanelState panel;
    // Start from another model so that every effect has to switch.
    ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(c.model == 520 ? 523 : 520), model, panel));

    ASSERT_TRUE(thermo::ApplyModel(hexBytes(c.reply), model, panel));
    EXPECT_EQ(model.CurrentModel(), c.model);
    EXPECT_EQ(model.ModelDescription(), c.description);
    EXPECT_EQ(model.Channels(), c.channels);
    EXPECT_EQ(model.FrameLength(), 8u);
    EXPECT_EQ(panel.imgSpec520, c.spec[0]);
    EXPECT_EQ(panel.imgSpec521, c.spec[1]);
    EXPECT_EQ(panel.imgSpec522, c.spec[2]);
    EXPECT_EQ(panel.imgSpec523, c.spec[3]);
    EXPECT_EQ(panel.imgtk, c.tk);
    EXPECT_EQ(panel.imgtkj, c.tkj);
    EXPECT_EQ(panel.lblt1, c.labels);
    EXPECT_EQ(panel.lblt2, c.labels);
    EXPECT_EQ(panel.btnTTHint, c.hint);

    // Each row's reply is also exactly what ModelIdText produces for that model, so the table
    // fixes both directions.
    const auto id = thermo::ModelIdText(c.model);
    EXPECT_EQ(std::vector<std::uint8_t>(id.begin(), id.end()), hexBytes(c.reply));
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyModelTest, testing::ValuesIn(kModelCases),
                         [](const auto& info) { return std::to_string(info.param.model); });

TEST(ApplyModel, NoWholeMatchChangesNothing)
{
    // Only a reply equal to a complete IdText counts. A missing terminator, extra bytes before or
    // after, an unknown model or another terminator each return false, and model and panel stay as
    // 522 left them.
    const char* replies[] = {
        "",                  // nothing
        "35 32 31",          // IdText without its terminator
        "35 32 31 13 02",    // followed by the start of a frame
        "02 35 32 31 13",    // preceded by a stray byte
        "35 32 34 13",       // unknown model
        "35 32 31 03",       // wrong terminator
    };
    thermo::ModelState model;
    thermo::PanelState panel;
    ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(522), model, panel));
    const thermo::PanelState panelBefore = panel;
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(thermo::ApplyModel(hexBytes(reply), model, panel));
        EXPECT_EQ(model.CurrentModel(), 522);
        EXPECT_EQ(panel, panelBefore);
    }
}

TEST(ModelIdText, NumbersOutsideTheTableGiveModel520)
{
    // Numbers outside 520 to 523, including zero and negatives, fall back to the IdText of 520,
    // which ApplyModel then accepts.
    for (int number : {0, -1, 519, 524, 5200}) {
        SCOPED_TRACE(number);
        thermo::ModelState model;
        thermo::PanelState panel;
        ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(number), model, panel));
        EXPECT_EQ(model.CurrentModel(), 520);
    }
}

TEST(ModelState, BeforeAnyModel)
{
    // Before any ApplyModel the model is 0, but FrameLength already reports 8.
    const thermo::ModelState model;
    EXPECT_EQ(model.CurrentModel(), 0);
    EXPECT_EQ(model.FrameLength(), 8u);
    EXPECT_TRUE(model.ModelDescription().empty());
}

// --- identification reply ---

TEST(Identification, ReadsOnlyWhenAWholeIdTextCanBeThere)
{
    // No read happens until 4 bytes, the length of each IdText in the table, are available; after
    // that everything available is read, up to 8.
    EXPECT_EQ(thermo::IdReplyBytesToRead(0), 0u);
    EXPECT_EQ(thermo::IdReplyBytesToRead(3), 0u);
    EXPECT_EQ(thermo::IdReplyBytesToRead(4), 4u);
    EXPECT_EQ(thermo::IdReplyBytesToRead(5), 5u);
    EXPECT_EQ(thermo::IdReplyBytesToRead(8), 8u);
    EXPECT_EQ(thermo::IdReplyBytesToRead(4096), 8u);
}

TEST(Identification, AcceptsExactlyOneIdText)
{
    struct Case {
        const char* reply;
        int model;   // 0: not identified, model left as it was
    };
    // Each case uses a fresh ModelState whose CurrentModel starts at 0, so a rejected reply must
    // leave it there; only the two bare four-byte replies are accepted.
    const Case cases[] = {
        {"35 32 31 13", 521},
        {"35 32 33 13", 523},
        {"35 32 31", 0},
        {"35 32 31 13 02", 0},
        {"35 32 31 13 02 80 80 01", 0},
        // Longer replies are cut before the comparison; the cut must never leave a bare IdText.
        {"35 32 31 13 02 80 80 01 23 04 56 03", 0},
        {"35 32 31 13 35 32 31 13 35 32 31 13", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        thermo::ModelState model;
        thermo::PanelState panel;
        EXPECT_EQ(thermo::EvaluateIdentification(hexBytes(c.reply), model, panel), c.model != 0);
        EXPECT_EQ(model.CurrentModel(), c.model);
    }
}

} // namespace
