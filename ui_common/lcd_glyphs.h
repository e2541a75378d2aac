#pragma once

// Seven-segment pictures of the meters' LCD digits, painted once into pixmaps.
//
//   set         size     codes
//   RtdMain     24 × 45  0–9 digits, 10 minus, 11 blank, 12 P, 13 E, 14 n, 15 L
//   RtdSub590   15 × 25  0–9 digits, 10 same as 8, 11 blank
//   RtdSub589    8 × 14  0–9 digits, 10 minus, 11 blank, 12 H
//   TcMain      14 × 24  0–9 digits, 10 dash, 11 blank
//   TcSub        8 × 14  0–9 digits, 10 dash, 11 blank, 12 H
//
// A code without a glyph (outside the set's range, or a negative one) gives a
// transparent pixmap of the set's size: the position shows nothing.

#include <QColor>
#include <QPixmap>
#include <QSize>

#include <cstdint>
#include <vector>

namespace ui {

enum class GlyphSet { RtdMain, RtdSub590, RtdSub589, TcMain, TcSub };

// Segment bits: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
enum Segment : std::uint8_t {
    SegA = 1 << 0,
    SegB = 1 << 1,
    SegC = 1 << 2,
    SegD = 1 << 3,
    SegE = 1 << 4,
    SegF = 1 << 5,
    SegG = 1 << 6,
};

QSize glyphSize(GlyphSet set);   // device-independent pixels
int glyphCodeCount(GlyphSet set); // codes 0 .. count - 1 have a glyph
bool hasGlyph(GlyphSet set, int code);
std::uint8_t glyphSegments(GlyphSet set, int code); // 0 for blank or no glyph

// One glyph painted for a device pixel ratio (1 or 2 on today's screens).
QPixmap paintGlyph(GlyphSet set, int code, qreal devicePixelRatio = 1.0,
                   const QColor& ink = QColor(20, 20, 20));

// All glyphs of a set, painted when constructed.
class LcdGlyphs {
public:
    explicit LcdGlyphs(GlyphSet set, qreal devicePixelRatio = 1.0, const QColor& ink = QColor(20, 20, 20));

    GlyphSet set() const { return m_set; }
    QSize size() const { return glyphSize(m_set); }
    // Never indexes out of range: a code without a glyph gives the empty pixmap.
    const QPixmap& glyph(int code) const;

private:
    GlyphSet m_set;
    std::vector<QPixmap> m_glyphs;
    QPixmap m_empty;
};

} // namespace ui
