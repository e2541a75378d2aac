/*
 * Paints the program icon with QPainter on a 64-unit grid. The painter is scaled once, so every
 * drawing step uses the same grid coordinates whatever the pixel size. paintProgramIcon draws in a
 * fixed order: the tile, then the thermometer, then one motif chosen by ProgramIcon, each later
 * layer covering the earlier ones. programIcon collects one such pixmap for each size in
 * kProgramIconSizes.
 */
#include "ui_common/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

// Drawn on a 64 x 64 grid and scaled.
constexpr qreal kGrid = 64.0;

struct Palette {
    QColor tileTop;
    QColor tileBottom;
    QColor edge;
    QColor motif;
};

// Dk590 gets the blue colours; every other value gets the amber ones.
Palette paletteFor(ProgramIcon which)
{
    if (which == ProgramIcon::Dk590)
        return {QColor(52, 128, 212), QColor(18, 60, 128), QColor(10, 34, 76), QColor(150, 230, 255)};
    return {QColor(250, 176, 52), QColor(204, 98, 16), QColor(110, 46, 6), QColor(60, 30, 10)};
}

const QColor kGlass(250, 252, 255);
const QColor kGlassEdge(40, 48, 60);
const QColor kLiquid(218, 30, 36);

void drawTile(QPainter& p, const Palette& colours)
{
    QLinearGradient shade(0, 2, 0, 62);
    shade.setColorAt(0, colours.tileTop);
    shade.setColorAt(1, colours.tileBottom);
    p.setPen(QPen(colours.edge, 2));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 12, 12);
}

// A glass thermometer standing left of the middle: tube, bulb, red column, scale.
void drawThermometer(QPainter& p)
{
    const QPointF bulb(24, 47);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(18, 8, 12, 36), 6, 6);
    glass.addEllipse(bulb, 9, 9);
    // simplified() merges tube and bulb into one outline, so the edge pen is not drawn across the
    // join where they overlap.
    glass = glass.simplified();
    p.setPen(QPen(kGlassEdge, 2.2));
    p.setBrush(kGlass);
    p.drawPath(glass);

    p.setPen(Qt::NoPen);
    p.setBrush(kLiquid);
    p.drawRoundedRect(QRectF(21.5, 20, 5, 26), 2.5, 2.5);
    p.drawEllipse(bulb, 6, 6);

    p.setPen(QPen(kGlassEdge, 1.6, Qt::SolidLine, Qt::FlatCap));
    // Four ticks at y 14, 21, 28 and 35 run left from the tube's right edge at x 30. Even ones
    // reach x 26 and odd ones x 28, so long and short ticks alternate.
    for (int i = 0; i < 4; ++i) {
        const qreal y = 14 + i * 7;
        p.drawLine(QPointF(30, y), QPointF(i % 2 == 0 ? 26 : 28, y));
    }
}

// DK590 records and logs: a curve rising over its time axis.
void drawLoggedCurve(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath curve(QPointF(37, 44));
    curve.cubicTo(QPointF(42, 44), QPointF(43, 24), QPointF(48, 26));
    curve.cubicTo(QPointF(52, 28), QPointF(52, 16), QPointF(56, 14));
    p.drawPath(curve);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(36, 52), QPointF(57, 52));
}

// Pellorvane measures with thermocouples: two wires meeting at the junction.
void drawProbeWires(QPainter& p, const QColor& colour)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(236, 236, 236), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath first(QPointF(40, 10));
    first.cubicTo(QPointF(52, 16), QPointF(38, 30), QPointF(47, 48));
    p.drawPath(first);
    p.setPen(QPen(kLiquid.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath second(QPointF(54, 10));
    second.cubicTo(QPointF(58, 24), QPointF(50, 34), QPointF(47, 48));
    p.drawPath(second);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(colour);
    p.drawEllipse(QPointF(47, 49), 3.2, 3.2);
}

} // namespace

QPixmap paintProgramIcon(ProgramIcon which, int size, qreal devicePixelRatio)
{
    // The pixmap holds size × ratio device pixels. With its ratio set, the painter works in
    // device-independent pixels, so the scale below maps the 64 grid onto size. For example, size
    // 16 gives a scale of 0.25, turning the tile's 3 to 61 into 0.75 to 15.25.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    const Palette colours = paletteFor(which);
    drawTile(p, colours);
    drawThermometer(p);
    if (which == ProgramIcon::Dk590)
        drawLoggedCurve(p, colours.motif);
    else
        drawProbeWires(p, colours.motif);
    return pixmap;
}

QIcon programIcon(ProgramIcon which)
{
    QIcon icon;
    // Each pixmap is painted at ratio 1, and QIcon picks among them by the size asked for.
    for (const int size : kProgramIconSizes)
        icon.addPixmap(paintProgramIcon(which, size));
    return icon;
}

} // namespace ui
