/*
 * Checks the seven-segment glyph sets: each set's logical size and number of codes, that pixmaps
 * are drawn at the device pixel ratio, that codes outside a set give a blank pixmap of the same
 * size, which segments the special codes light, and that small glyphs have no half-transparent
 * edges. inkPixels, the count of pixels with alpha above half, stands in for how much of a glyph
 * is lit.
 */
#include "ui_common/lcd_glyphs.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using ui::GlyphSet;

int inkPixels(const QPixmap& pixmap)
{
    // Converting first makes pixel() return ARGB whatever format the pixmap had; alpha above 127
    // counts as ink.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 127;
    return n;
}

struct SetCase {
    const char* name;
    GlyphSet set;
    int width;
    int height;
    int codes;
};

class GlyphSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(GlyphSetTest, SizesAndRange)
{
    const SetCase c = GetParam();
    EXPECT_EQ(ui::glyphSize(c.set), QSize(c.width, c.height));
    EXPECT_EQ(ui::glyphCodeCount(c.set), c.codes);
    for (qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const ui::LcdGlyphs glyphs(c.set, dpr);
        // Codes below, inside, at the edge of and far past each set's range all return a pixmap at
        // the logical size times dpr, e.g. 48x90 pixels for the main set at ratio 2; codes outside
        // the set are blank.
        for (int code : {-1, 0, 8, c.codes - 1, c.codes, 15, 16, 255, 100000}) {
            SCOPED_TRACE(code);
            const QPixmap& p = glyphs.glyph(code);
            EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(c.width, c.height));
            EXPECT_EQ(p.size(), QSize(c.width, c.height) * dpr);
            EXPECT_EQ(ui::hasGlyph(c.set, code), code >= 0 && code < c.codes);
            if (!ui::hasGlyph(c.set, code)) {
                EXPECT_EQ(inkPixels(p), 0);
            }
        }
        // In every set a digit 8 draws more ink than a 1.
        EXPECT_GT(inkPixels(glyphs.glyph(8)), inkPixels(glyphs.glyph(1)));
        EXPECT_EQ(inkPixels(glyphs.glyph(11)), 0); // blank
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, GlyphSetTest,
                         testing::Values(SetCase{"RtdMain", GlyphSet::RtdMain, 24, 45, 16},
                                         SetCase{"RtdSub590", GlyphSet::RtdSub590, 15, 25, 12},
                                         SetCase{"RtdSub589", GlyphSet::RtdSub589, 8, 14, 13},
                                         SetCase{"TcMain", GlyphSet::TcMain, 14, 24, 12},
                                         SetCase{"TcSub", GlyphSet::TcSub, 8, 14, 13}),
                         [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST(LcdGlyphs, SegmentsOfTheSpecialCodes)
{
    using namespace ui;
    EXPECT_EQ(glyphSegments(GlyphSet::RtdMain, 10), SegG);                       // minus
    EXPECT_EQ(glyphSegments(GlyphSet::RtdMain, 12), SegA | SegB | SegE | SegF | SegG); // P
    EXPECT_EQ(glyphSegments(GlyphSet::RtdMain, 13), SegA | SegD | SegE | SegF | SegG); // E
    EXPECT_EQ(glyphSegments(GlyphSet::RtdMain, 14), SegC | SegE | SegG);               // n
    EXPECT_EQ(glyphSegments(GlyphSet::RtdMain, 15), SegD | SegE | SegF);               // L
    // In this set code 10 lights the same segments as 8, and the drawn images match too.
    EXPECT_EQ(glyphSegments(GlyphSet::RtdSub590, 10), glyphSegments(GlyphSet::RtdSub590, 8));
    EXPECT_EQ(glyphSegments(GlyphSet::RtdSub589, 12), SegB | SegC | SegE | SegF | SegG); // H
    EXPECT_EQ(glyphSegments(GlyphSet::TcSub, 12), SegB | SegC | SegE | SegF | SegG);
    EXPECT_EQ(glyphSegments(GlyphSet::TcMain, 10), SegG); // dash
    // Codes that light no segment in their set.
    EXPECT_EQ(glyphSegments(GlyphSet::TcMain, 12), 0);
    EXPECT_EQ(glyphSegments(GlyphSet::RtdSub590, 12), 0);

    const ui::LcdGlyphs sub590(GlyphSet::RtdSub590);
    EXPECT_EQ(sub590.glyph(10).toImage(), sub590.glyph(8).toImage());
}

TEST(LcdGlyphs, DigitsDifferFromEachOther)
{
    // All ten digits must give different images, so no two digits look alike.
    const ui::LcdGlyphs glyphs(GlyphSet::TcSub);
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b)
            EXPECT_NE(glyphs.glyph(a).toImage(), glyphs.glyph(b).toImage()) << a << " vs " << b;
}

TEST(LcdGlyphs, SmallGlyphsAreCrisp)
{
    // Thin segments are whole pixels: no half-transparent edges.
    for (qreal dpr : {1.0, 2.0}) {
        // paintGlyph draws a single glyph directly; at both ratios every pixel must be fully clear
        // or fully opaque.
        const QImage image = ui::paintGlyph(GlyphSet::RtdSub589, 8, dpr).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, y));
                EXPECT_TRUE(a == 0 || a == 255) << "dpr " << dpr << " at " << x << "," << y;
            }
    }
}

} // namespace
