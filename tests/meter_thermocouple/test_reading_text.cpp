// The recorded texts of a reading: tabular cells and the CSV line of meterctl.
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "meter_thermocouple/reading_text.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

namespace {

// Each case turns a numeric model id into its text, applies that model, decodes one hex frame and
// compares the whole CSV row. The rows keep the same field order across all models, and a field is
// left empty where the case expects nothing.
TEST(CsvRow, FromDecodedFrames)
{
    struct Case {
        int model;
        const char* frame;
        const char* row;
    };
    const Case cases[] = {
        {520, "02 91 10 12 34 05 30 03", "123.4,C,05:30,MM:SS,K,MAX REL,0,0,0"},
        {522, "02 28 05 B1 23 12 34 03", "OL,F,12:34,HH:MM,J,HOLD,1,0,0"},
        {521, "02 80 80 01 23 04 56 03", "12.3,C,45.6,C,K,,0,0,2"},
        {523, "02 C4 DA 01 23 04 56 03", "-12.3,C,OL,C,K,AVG LBT,0,1,3"},
        {523, "02 80 36 00 07 BB B5 03", "-7.0,C,-5.0,C,K,,0,0,0"},
    };
    for (const auto& c : cases) {
        // All frames run inside one test, so the trace names the frame of a failing case.
        SCOPED_TRACE(c.frame);
        // The states, reading and decoder are built fresh for each case, so nothing from an
        // earlier frame carries over.
        thermo::ModelState model;
        thermo::PanelState panel;
        thermo::MeterReading reading;
        thermo::Decoder decoder({","});   // the CSV ignores the locale
        // ASSERT ends the case if the id is not accepted, since decoding under an unapplied model
        // would only compare meaningless rows.
        ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(c.model), model, panel));
        decoder.DecodeFrame(test_support::hexFrame<thermo::MeterFrame>(c.frame), model, reading, panel);
        EXPECT_EQ(thermo::CsvRow(reading, model), c.row);
    }
}

// This reuses the 521 frame of the CSV cases. The tabular cells take the separator passed to them,
// so the same reading shows as "12,3" here but as "12.3" in CsvRow.
TEST(TabularCells, FollowTheLocale)
{
    thermo::ModelState model;
    thermo::PanelState panel;
    thermo::MeterReading reading;
    ASSERT_TRUE(thermo::ApplyModel(thermo::ModelIdText(521), model, panel));
    thermo::Decoder({","}).DecodeFrame(test_support::hexFrame<thermo::MeterFrame>("02 80 80 01 23 04 56 03"), model, reading, panel);
    EXPECT_EQ(thermo::T1Cell(reading, ","), "12,3");
    EXPECT_EQ(thermo::SubCell(reading, model, ","), "45,6");
}

} // namespace
