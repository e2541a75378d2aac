/*
 * Paints the virtual panel's pictures: the whole meter face at face::kClientSize, one pixmap per
 * annunciator mark, the key legend that each model shows on its lowest two keys, and the
 * thermocouple type legend. Each public function makes its pixmap with blankPixmap, draws in
 * logical client pixels and returns it. The marks and legends have a transparent ground so they
 * can be laid over the face at their face:: rectangles. drawFitted fits text to a rectangle's
 * height and squeezes it sideways when it is too wide. drawKey paints a shaded keycap with one or
 * two labels through drawFitted.
 */
#include "pellorvane/windows/panel_face.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace pellorvane {

namespace {

const QColor kInk(24, 24, 24);
const QColor kLcd(200, 210, 190);
const QColor kBody(46, 58, 72);
const QColor kBodyEdge(26, 32, 40);
const QColor kBezel(84, 94, 106);
const QColor kKeyFace(216, 220, 224);
const QColor kKeyText(30, 30, 30);
const QColor kLegend(234, 238, 242);
const QColor kAccent(226, 170, 40);

// The backing store is size times dpr, and its ratio lets callers paint in logical units. For
// example, kMin (18x8) at dpr 1.5 becomes 27x12 device pixels. It is filled before any painting.
QPixmap blankPixmap(QSize size, qreal dpr, const QColor& fill)
{
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(fill);
    return pixmap;
}

// Text squeezed into rect: as high as the rect allows, narrowed when too wide.
void drawFitted(QPainter& p, const QRectF& rect, const QString& text, bool bold = true)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(bold);
    // The start size is 1.4 times the rect's height, because capital letters are shorter than the
    // pixel size, and it is never below 4. A 7-pixel band starts at 9 px.
    font.setPixelSize(std::max(4, static_cast<int>(rect.height() * 1.4)));
    QFontMetricsF metrics(font);
    // Shrinks one pixel at a time until the cap height fits the rect or the size reaches 4. Below
    // that it stops even if the text is still too tall.
    while (font.pixelSize() > 4 && metrics.capHeight() > rect.height()) {
        font.setPixelSize(font.pixelSize() - 1);
        metrics = QFontMetricsF(font);
    }
    const qreal width = metrics.horizontalAdvance(text);
    // Only text that is too wide is scaled. Text 150 px wide in a 112-pixel rect gets sx = 112 /
    // 150 ≈ 0.75, and narrower text keeps sx = 1.
    const qreal sx = width > rect.width() ? rect.width() / width : 1.0;
    // save/restore keeps the font, the translation and the horizontal squeeze from reaching later
    // drawing.
    p.save();
    p.setFont(font);
    // The origin is the baseline. Placing it half a cap height below the rect's centre centres the
    // capitals vertically. The x offset centres the scaled width.
    p.translate(rect.left() + (rect.width() - width * sx) / 2.0, rect.center().y() + metrics.capHeight() / 2.0);
    p.scale(sx, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

void drawKey(QPainter& p, const QRectF& r, const QString& label, const QString& small = {})
{
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0.0, kKeyFace.lighter(108));
    shade.setColorAt(1.0, kKeyFace.darker(118));
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(shade);
    // The half-pixel inset puts the 1-pixel outline on pixel centres so it stays sharp when
    // antialiased.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(kKeyText);
    if (small.isEmpty()) {
        if (!label.isEmpty())
            drawFitted(p, r.adjusted(5, 9, -5, -9), label);
        return;
    }
    // With a second label, the small one sits in a 7-pixel band near the top and the main label in
    // an 8-pixel band 14 px above the bottom.
    drawFitted(p, QRectF(r.left() + 4, r.top() + 6, r.width() - 8, 7), small);
    drawFitted(p, QRectF(r.left() + 4, r.top() + r.height() - 14, r.width() - 8, 8), label);
}

void drawPowerSymbol(QPainter& p, const QRectF& key)
{
    const QPointF c = key.center();
    const qreal radius = 6.5;
    p.setPen(QPen(kKeyText, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. The arc starts at 120° and runs 300°, leaving a 60°
    // gap centred on the top, where the vertical stroke goes. The circle is shifted 1 px down.
    p.drawArc(QRectF(c.x() - radius, c.y() - radius + 1, 2 * radius, 2 * radius), 120 * 16, 300 * 16);
    p.drawLine(QPointF(c.x(), c.y() - radius - 1), QPointF(c.x(), c.y() + 1));
}

// A thermocouple socket: a slot with its two flat pins.
void drawSocket(QPainter& p, qreal left)
{
    // The y positions are fixed inside the connector block that paintPanelFace draws at the top
    // edge. Only the x position varies.
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(QColor(236, 200, 80));
    p.drawRoundedRect(QRectF(left, 14.5, 28, 10), 2, 2);
    p.setBrush(kBodyEdge);
    p.drawRect(QRectF(left + 6, 17.5, 3, 5));
    p.drawRect(QRectF(left + 18, 17.5, 5, 5));
}

} // namespace

QPixmap paintPanelFace(qreal dpr)
{
    // The face has a white ground. The .5 coordinates below keep 1-pixel edges on pixel centres.
    QPixmap pixmap = blankPixmap(face::kClientSize, dpr, Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Connector block at the top edge: the probes go in here.
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(kBody.darker(125));
    // The connector block spans y 0.5..30.5 and is drawn before the body. The body starts at 22.5
    // and covers its lower part, so only the top of the block shows.
    p.drawRoundedRect(QRectF(26.5, 0.5, 100, 30), 5, 5);
    drawSocket(p, 36.5);
    drawSocket(p, 92.5);

    // Body.
    const QRectF body(3.5, 22.5, 145, 397);
    QLinearGradient bodyShade(body.topLeft(), body.topRight());
    bodyShade.setColorAt(0.0, kBody.lighter(118));
    bodyShade.setColorAt(0.5, kBody);
    bodyShade.setColorAt(1.0, kBody.darker(125));
    p.setPen(QPen(kBodyEdge, 2.0));
    p.setBrush(bodyShade);
    p.drawRoundedRect(body, 18, 18);

    // Name above the display.
    p.setPen(kLegend);
    drawFitted(p, QRectF(20, 33, 112, 11), QStringLiteral("PELLORVANE"));
    p.setPen(kAccent);
    drawFitted(p, QRectF(20, 48, 112, 7), QStringLiteral("THERMOCOUPLE THERMOMETER"), false);

    // Display bezel and the LCD glass behind every mark and digit.
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(kBezel);
    p.drawRoundedRect(QRectF(14.5, 63.5, 123, 87), 7, 7);
    p.setBrush(kLcd);
    // The glass covers x 19.5..132.5 and y 68.5..145.5. Every mark and digit rectangle in face::
    // from kMin down to kSubUnitF lies on it.
    p.drawRoundedRect(QRectF(19.5, 68.5, 113, 77), 3, 3);

    p.setPen(kLegend);
    drawFitted(p, QRectF(20, 157, 112, 7), QStringLiteral("RS-232C"), false);

    // The keys drawn on the body; the lowest two belong to the model's key legend.
    drawKey(p, face::kKeyClose, QString());
    drawPowerSymbol(p, face::kKeyClose);
    drawKey(p, face::kKeyRel, QStringLiteral("REL"));
    drawKey(p, face::kKeyHold, QStringLiteral("HOLD"));
    drawKey(p, face::kKeyMma, QStringLiteral("MAX MIN"), QStringLiteral("AVG"));

    // Lower body: name plate and feet.
    p.setPen(kLegend);
    drawFitted(p, QRectF(16, 338, 120, 10), QStringLiteral("DIGITAL THERMOMETER"));
    drawFitted(p, QRectF(16, 354, 120, 7), QStringLiteral("THERMOCOUPLE INPUT"), false);
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(kBody.darker(140));
    // Five feet on a 16-pixel pitch, starting at x 36.5.
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(36.5 + i * 16, 378.5, 10, 22), 3, 3);
    return pixmap;
}

QPixmap paintPanelMark(PanelMark mark, qreal dpr)
{
    QRect rect;
    QString text;
    // The first switch picks the element's rectangle and, for lettered marks, its text. Every
    // enumerator has a case, so rect is always set. Only its size is used here, and where the mark
    // goes is left to the caller.
    switch (mark) {
    case PanelMark::Min: rect = face::kMin; text = QStringLiteral("MIN"); break;
    case PanelMark::Avg: rect = face::kAvg; text = QStringLiteral("AVG"); break;
    case PanelMark::Max: rect = face::kMax; text = QStringLiteral("MAX"); break;
    case PanelMark::Hold: rect = face::kHold; text = QStringLiteral("HOLD"); break;
    case PanelMark::T1: rect = face::kT1; text = QStringLiteral("T1"); break;
    case PanelMark::T2: rect = face::kT2; text = QStringLiteral("T2"); break;
    case PanelMark::T1T2: rect = face::kT1T2; text = QStringLiteral("T1-T2"); break;
    case PanelMark::Rel: rect = face::kRel; text = QStringLiteral("REL"); break;
    case PanelMark::LowBattery: rect = face::kLowBattery; break;
    case PanelMark::TypeK: rect = face::kTypeK; text = QStringLiteral("K"); break;
    case PanelMark::TypeJ: rect = face::kTypeJ; text = QStringLiteral("J"); break;
    case PanelMark::SubT1: rect = face::kSubT1; text = QStringLiteral("T1"); break;
    case PanelMark::SubT2: rect = face::kSubT2; text = QStringLiteral("T2"); break;
    case PanelMark::UnitC: rect = face::kUnitC; text = QStringLiteral("\u00B0C"); break;
    case PanelMark::UnitF: rect = face::kUnitF; text = QStringLiteral("\u00B0F"); break;
    case PanelMark::SubUnitC: rect = face::kSubUnitC; text = QStringLiteral("\u00B0C"); break;
    case PanelMark::SubUnitF: rect = face::kSubUnitF; text = QStringLiteral("\u00B0F"); break;
    case PanelMark::Point: rect = face::kPoint; break;
    case PanelMark::MainMinus: rect = face::kMainMinus; break;
    case PanelMark::Colon: rect = face::kColon; break;
    case PanelMark::SubPoint: rect = face::kSubPoint; break;
    }
    QPixmap pixmap = blankPixmap(rect.size(), dpr, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, rect.width(), rect.height());
    p.setPen(kInk);
    // Marks without text get shapes; every other mark falls to drawFitted over its whole area.
    switch (mark) {
    case PanelMark::LowBattery:
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(Qt::NoBrush);
        // The outline leaves 2 px at the right for the terminal nub. A bar then fills part of the
        // inside from the left end.
        p.drawRect(QRectF(0.5, 0.5, area.width() - 3, area.height() - 1));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(area.width() - 2, area.height() / 2 - 1.5, 2, 3));
        p.drawRect(QRectF(2, 2, 2.5, area.height() - 4));
        break;
    case PanelMark::Point:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(1, area.height() - 4, 3, 3));
        break;
    case PanelMark::MainMinus:
    case PanelMark::SubPoint:
        // These marks are solid blocks the size of their elements: 5x3 for the minus and 2x2 for
        // the small point.
        p.fillRect(area, kInk);
        break;
    case PanelMark::Colon:
        // Two 2x2 dots, 3 px from the top and 5 px from the bottom. kColon is 14 high, so the dots
        // sit at y 3 and y 9.
        p.fillRect(QRectF(0, 3, 2, 2), kInk);
        p.fillRect(QRectF(0, area.height() - 5, 2, 2), kInk);
        break;
    default:
        drawFitted(p, area, text);
        break;
    }
    return pixmap;
}

QPixmap paintKeyLegend(int model, qreal dpr)
{
    // Sized as face::kSpec. Subtracting kSpec's top-left moves each key to where it falls on the
    // face: kKeyTT at (28, 273) lands at (14, 9).
    QPixmap pixmap = blankPixmap(face::kSpec.size(), dpr, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint origin = face::kSpec.topLeft();
    // Models 521 and 523 get the T1/T2 legend with T1-T2 as the small label. Every other number
    // gets TIMER and START.
    const bool twoChannels = model == 521 || model == 523;
    drawKey(p, QRectF(face::kKeyTT.translated(-origin)),
            twoChannels ? QStringLiteral("T1/T2") : QStringLiteral("TIMER"),
            twoChannels ? QStringLiteral("T1-T2") : QStringLiteral("START"));
    drawKey(p, QRectF(face::kKeyCF.translated(-origin)), QStringLiteral("\u00B0C/\u00B0F"));
    p.setPen(kAccent);
    // The model line sits at y 45 of the 56-pixel legend, below both keys, which end at y 40.
    drawFitted(p, QRectF(0, 45, face::kSpec.width(), 8), QStringLiteral("MODEL %1").arg(model));
    return pixmap;
}

QPixmap paintTypeLegend(bool withJ, qreal dpr)
{
    // kTypeKLegend and kTypeKJLegend are both 113x22, so this one size serves both legends.
    QPixmap pixmap = blankPixmap(face::kTypeKLegend.size(), dpr, Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(kInk);
    drawFitted(p, QRectF(0, 5, face::kTypeKLegend.width(), 12),
               withJ ? QStringLiteral("TYPE K J") : QStringLiteral("TYPE K"));
    return pixmap;
}

} // namespace pellorvane
