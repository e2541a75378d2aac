/*
 * Turns glyph codes into seven-segment pictures. A code maps through kDigits or its set's extra
 * list to a mask of Segment bits, and paintGlyph draws one bar per set bit on a transparent image
 * sized for the device pixel ratio. The size and code range of each set come from its SetInfo.
 * LcdGlyphs paints each code of its set once when constructed and afterwards only hands out the
 * stored pixmaps.
 */
#include "ui_common/lcd_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr std::uint8_t kDigits[10] = {
    SegA | SegB | SegC | SegD | SegE | SegF,        // 0
    SegB | SegC,                                    // 1
    SegA | SegB | SegD | SegE | SegG,               // 2
    SegA | SegB | SegC | SegD | SegG,               // 3
    SegB | SegC | SegF | SegG,                      // 4
    SegA | SegC | SegD | SegF | SegG,               // 5
    SegA | SegC | SegD | SegE | SegF | SegG,        // 6
    SegA | SegB | SegC,                             // 7
    SegA | SegB | SegC | SegD | SegE | SegF | SegG, // 8
    SegA | SegB | SegC | SegD | SegF | SegG,        // 9
};
constexpr std::uint8_t kMinus = SegG;
constexpr std::uint8_t kBlank = 0;
constexpr std::uint8_t kLetterP = SegA | SegB | SegE | SegF | SegG;
constexpr std::uint8_t kLetterE = SegA | SegD | SegE | SegF | SegG;
constexpr std::uint8_t kLetterN = SegC | SegE | SegG;
constexpr std::uint8_t kLetterL = SegD | SegE | SegF;
constexpr std::uint8_t kLetterH = SegB | SegC | SegE | SegF | SegG;

// Codes 10 and above of each set.
struct SetInfo {
    int width;
    int height;
    // extra[i] is the segment mask of code 10 + i, so the list's length decides how many codes
    // follow the digits: three entries give codes 0 to 12.
    std::vector<std::uint8_t> extra;
};

// The sets are built on the first call and live until the program ends. The switch covers each
// GlyphSet, and a value outside the enum falls through to tcSub.
const SetInfo& info(GlyphSet set)
{
    static const SetInfo rtdMain{24, 45, {kMinus, kBlank, kLetterP, kLetterE, kLetterN, kLetterL}};
    static const SetInfo rtdSub590{15, 25, {kDigits[8], kBlank}};
    static const SetInfo rtdSub589{8, 14, {kMinus, kBlank, kLetterH}};
    static const SetInfo tcMain{14, 24, {kMinus, kBlank}};
    static const SetInfo tcSub{8, 14, {kMinus, kBlank, kLetterH}};
    switch (set) {
    case GlyphSet::RtdMain: return rtdMain;
    case GlyphSet::RtdSub590: return rtdSub590;
    case GlyphSet::RtdSub589: return rtdSub589;
    case GlyphSet::TcMain: return tcMain;
    case GlyphSet::TcSub: return tcSub;
    }
    return tcSub;
}

// A bar from (x0, y0) to (x1, y1) of thickness t, all in device pixels, with
// pointed ends when it is thick enough to show them.
QPolygon bar(int x0, int y0, int x1, int y1, int t, bool horizontal)
{
    // Below 3 pixels there is no room for a point, so the bar is a plain rectangle. A horizontal
    // one ignores y1 and a vertical one ignores x1.
    if (t < 3) {
        if (horizontal)
            return QPolygon(QRect(x0, y0, x1 - x0, t));
        return QPolygon(QRect(x0, y0, t, y1 - y0));
    }
    const int h = t / 2;
    QPolygon p;
    if (horizontal) {
        p << QPoint(x0, y0 + h) << QPoint(x0 + h, y0) << QPoint(x1 - h, y0) << QPoint(x1, y0 + h)
          << QPoint(x1 - h, y0 + t) << QPoint(x0 + h, y0 + t);
    } else {
        p << QPoint(x0 + h, y0) << QPoint(x0 + t, y0 + h) << QPoint(x0 + t, y1 - h) << QPoint(x0 + h, y1)
          << QPoint(x0, y1 - h) << QPoint(x0, y0 + h);
    }
    return p;
}

} // namespace

QSize glyphSize(GlyphSet set) { return {info(set).width, info(set).height}; }

int glyphCodeCount(GlyphSet set) { return 10 + static_cast<int>(info(set).extra.size()); }

bool hasGlyph(GlyphSet set, int code) { return code >= 0 && code < glyphCodeCount(set); }

std::uint8_t glyphSegments(GlyphSet set, int code)
{
    if (!hasGlyph(set, code))
        return 0;
    if (code < 10)
        return kDigits[code];
    return info(set).extra[static_cast<size_t>(code - 10)];
}

QPixmap paintGlyph(GlyphSet set, int code, qreal devicePixelRatio, const QColor& ink)
{
    // A ratio of zero or below falls back to 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const SetInfo& si = info(set);
    // Geometry in whole device pixels keeps every edge on the pixel grid.
    const int w = std::max(1, static_cast<int>(std::lround(si.width * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(si.height * dpr)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    const std::uint8_t segments = glyphSegments(set, code);
    if (segments != 0) {
        // Worked example for RtdMain at ratio 1 (24 × 45): t = lround(3.36) = 3, mx = 3, my =
        // lround(2.7) = 3. That gives left 3, right 21, top 3, bottom 42, mid = (3 + 42 - 3) / 2 =
        // 21 and gap = 1.
        const int t = std::max(1, static_cast<int>(std::lround(w * 0.14)));
        const int mx = std::max(1, static_cast<int>(std::lround(w * 0.12)));
        const int my = std::max(1, static_cast<int>(std::lround(h * 0.06)));
        const int left = mx;
        const int right = w - mx;
        const int top = my;
        const int bottom = h - my;
        const int mid = (top + bottom - t) / 2;
        // Thin bars (t below 3) are rectangles that butt together with no gap. Thicker ones leave
        // t/4 pixels, at least 1, between neighbouring segments so their points do not touch.
        const int gap = t >= 3 ? std::max(1, t / 4) : 0;

        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.setRenderHint(QPainter::Antialiasing, t >= 3);
        auto draw = [&](std::uint8_t bit, const QPolygon& poly) {
            if (segments & bit)
                painter.drawPolygon(poly);
        };
        draw(SegA, bar(left + gap, top, right - gap, top, t, true));
        draw(SegG, bar(left + gap, mid, right - gap, mid, t, true));
        draw(SegD, bar(left + gap, bottom - t, right - gap, bottom - t, t, true));
        // The vertical bars split at mid + t/2, the centre line of the middle bar, and each backs
        // off by gap. The right-hand ones start at right - t so that their outer edge lies on
        // right.
        draw(SegF, bar(left, top + gap, left, mid + t / 2 - gap, t, false));
        draw(SegB, bar(right - t, top + gap, right - t, mid + t / 2 - gap, t, false));
        draw(SegE, bar(left, mid + t / 2 + gap, left, bottom - gap, t, false));
        draw(SegC, bar(right - t, mid + t / 2 + gap, right - t, bottom - gap, t, false));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

LcdGlyphs::LcdGlyphs(GlyphSet set, qreal devicePixelRatio, const QColor& ink) : m_set(set)
{
    const int n = glyphCodeCount(set);
    m_glyphs.reserve(static_cast<size_t>(n));
    for (int code = 0; code < n; ++code)
        m_glyphs.push_back(paintGlyph(set, code, devicePixelRatio, ink));
    // Code -1 has no segments, so m_empty is a transparent pixmap of the set's size. glyph()
    // returns it for any code outside 0 to n - 1.
    m_empty = paintGlyph(set, -1, devicePixelRatio, ink);
}

const QPixmap& LcdGlyphs::glyph(int code) const
{
    if (code < 0 || code >= static_cast<int>(m_glyphs.size()))
        return m_empty;
    return m_glyphs[static_cast<size_t>(code)];
}

} // namespace ui
