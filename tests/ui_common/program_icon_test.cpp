#include "ui_common/program_icon.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ui;

// Every size is drawn whole: a transparent corner outside the rounded tile,
// an opaque middle, and the two programs never alike.
TEST(ProgramIcon, EverySizeIsATileOfItsOwnAndTheProgramsDiffer)
{
    for (const int size : kProgramIconSizes) {
        SCOPED_TRACE(size);
        const QImage dk590 = paintProgramIcon(ProgramIcon::Dk590, size).toImage();
        const QImage pellorvane = paintProgramIcon(ProgramIcon::Pellorvane, size).toImage();
        ASSERT_EQ(dk590.size(), QSize(size, size));
        for (const QImage& image : {dk590, pellorvane}) {
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
        EXPECT_NE(dk590.pixel(size / 8 + 2, size / 2), pellorvane.pixel(size / 8 + 2, size / 2));
    }

    // A window or tray asking for any of them gets it, not a scaled one.
    const QIcon icon = programIcon(ProgramIcon::Pellorvane);
    for (const int size : kProgramIconSizes)
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;

    // A high-density screen gets the same drawing with more pixels.
    const QPixmap sharp = paintProgramIcon(ProgramIcon::Dk590, 32, 2.0);
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(32, 32));
}
