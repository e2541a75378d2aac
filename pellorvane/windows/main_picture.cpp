/*
 * Paints the main window's product picture into a pixmap. The picture has a sky gradient with a
 * title, a serial cable from the meter to the computer, one small drawing inside each hot-area
 * rectangle of picture::, and a caption under each. paintMainPicture is the only entry point; each
 * helper takes the painter and the rectangle it must fill, and all of them share the colour
 * constants. The order of painting matters: the cable goes first so the drawings cover it, and the
 * captions go last so nothing paints over them. The pixmap holds device pixels, but all drawing
 * uses the logical 600 x 400 coordinates of picture::kSize.
 */
#include "pellorvane/windows/main_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellorvane {

namespace {

// Top and bottom stops of the vertical background gradient.
const QColor kSkyTop(18, 52, 92);
const QColor kSkyBottom(36, 98, 150);
// Fill and outline of the white cards. The edge colour also serves as the outline pen of most
// other drawings.
const QColor kCard(246, 248, 250);
const QColor kCardEdge(20, 34, 52);
const QColor kInk(30, 36, 44);
// Used for every caption and for the main title.
const QColor kCaption(236, 242, 248);
// Accent for the subtitle, the meter's model label, the monitor's trace and the door knob.
const QColor kAccent(236, 178, 44);
const QColor kBody(46, 58, 72);
const QColor kLcd(200, 210, 190);

// Centres the text in a 16-pixel band that starts 2 px below the area. For kPanel {24, 64, 89,
// 241}, bottom() is 304, so the band spans y 306..321 and x 14..122.
void caption(QPainter& p, const QRect& area, const QString& text)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kCaption);
    p.drawText(QRect(area.left() - 10, area.bottom() + 2, area.width() + 20, 16), Qt::AlignHCenter | Qt::AlignTop,
               text);
}

// Background card shared by the graph and the table: white, rounded by 6 px, with a thin dark
// edge.
void card(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kCardEdge, 1.2));
    p.setBrush(kCard);
    p.drawRoundedRect(r, 6, 6);
}

// The body is inset 6 px at the sides, starts 22 px down to leave room for the cable above it, and
// ends 18 px above the area's bottom.
void drawMeter(QPainter& p, const QRect& a)
{
    const QRectF body(a.left() + 6, a.top() + 22, a.width() - 12, a.height() - 40);
    // Probe cable from the top sockets.
    p.setPen(QPen(QColor(230, 120, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The cable leaves the top centre of the body and ends 4 px right of the area's top-right
    // corner. That is the point where paintMainPicture starts the long serial line, so the two
    // curves join.
    QPainterPath cable(QPointF(a.center().x(), a.top() + 22));
    cable.cubicTo(QPointF(a.center().x(), a.top() + 4), QPointF(a.right() - 4, a.top() + 12), QPointF(a.right() + 4, a.top()));
    p.drawPath(cable);
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, kBody.lighter(125));
    shade.setColorAt(1, kBody.darker(120));
    p.setPen(QPen(kCardEdge, 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(body, 12, 12);
    p.setBrush(kLcd);
    // The LCD is a 46-pixel band 18 px into the body. The reading drawn on it is a fixed "25.0".
    p.drawRoundedRect(QRectF(body.left() + 8, body.top() + 18, body.width() - 16, 46), 3, 3);
    QFont digits(QStringLiteral("Courier"));
    digits.setPixelSize(22);
    digits.setBold(true);
    p.setFont(digits);
    p.setPen(kInk);
    p.drawText(QRectF(body.left() + 8, body.top() + 18, body.width() - 16, 46), Qt::AlignCenter,
               QStringLiteral("25.0"));
    p.setPen(QPen(kCardEdge, 1));
    p.setBrush(QColor(216, 220, 224));
    // A 2-column by 3-row grid of 24x18 keys on a 30-pixel pitch, starting 80 px into the body.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRoundedRect(QRectF(body.left() + 10 + col * 30, body.top() + 80 + row * 30, 24, 18), 4, 4);
    QFont label(QStringLiteral("Arial"));
    label.setPixelSize(9);
    label.setBold(true);
    p.setFont(label);
    p.setPen(kAccent);
    // The model range is written in the strip above the LCD, 3 px from the body's top.
    p.drawText(QRectF(body.left(), body.top() + 3, body.width(), 12), Qt::AlignCenter, QStringLiteral("520-523"));
}

// A mock chart on a card: three dotted guide lines, two axes and two curves.
void drawGraph(QPainter& p, const QRect& a)
{
    // The card is one pixel smaller on the right and bottom than the area.
    card(p, a.adjusted(0, 0, -1, -1));
    const QRectF plot(a.left() + 14, a.top() + 10, a.width() - 24, a.height() - 22);
    p.setPen(QPen(QColor(200, 206, 214), 1, Qt::DotLine));
    // i = 1..3 gives the lines at one, two and three quarters of the plot height. The top and
    // bottom edges get no guide line.
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(plot.left(), plot.top() + i * plot.height() / 4),
                   QPointF(plot.right(), plot.top() + i * plot.height() / 4));
    p.setPen(QPen(kInk, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    QPainterPath first;
    QPainterPath second;
    // 41 samples (i = 0..40) span the full plot width. The first sample starts each path with
    // moveTo, and the rest extend it with lineTo.
    for (int i = 0; i <= 40; ++i) {
        const double x = plot.left() + i * plot.width() / 40;
        // The first curve is a sine around the plot's centre with 30 % of its height as amplitude.
        // The second is a cosine 8 px lower with 20 % amplitude.
        const double y1 = plot.center().y() + std::sin(i / 6.0) * plot.height() * 0.3;
        const double y2 = plot.center().y() + 8 + std::cos(i / 5.0) * plot.height() * 0.2;
        if (i == 0) {
            first.moveTo(x, y1);
            second.moveTo(x, y2);
        } else {
            first.lineTo(x, y1);
            second.lineTo(x, y2);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawPath(first);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawPath(second);
}

void drawTable(QPainter& p, const QRect& a)
{
    card(p, a.adjusted(0, 0, -1, -1));
    const int rows = 5;
    // Five equal rows in a 5-pixel inset. For kTabular, which is 81 high, each row is (81 - 10) /
    // 5 = 14.2 px.
    const double rowHeight = (a.height() - 10) / double(rows);
    p.fillRect(QRectF(a.left() + 5, a.top() + 5, a.width() - 10, rowHeight), QColor(210, 216, 224));
    p.setPen(QPen(QColor(150, 160, 172), 1));
    for (int r = 0; r <= rows; ++r)
        p.drawLine(QPointF(a.left() + 5, a.top() + 5 + r * rowHeight), QPointF(a.right() - 5, a.top() + 5 + r * rowHeight));
    // Offsets from the area's left edge. The six lines bound five cells, so the array has one
    // entry more than heads, which the columns[c + 1] lookup needs.
    const int columns[] = {5, 28, 78, 122, 160, 196};
    for (int c : columns)
        p.drawLine(QPointF(a.left() + c, a.top() + 5), QPointF(a.left() + c, a.bottom() - 5));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    const char* heads[] = {"NO", "DATE", "TIME", "T1", "T3"};
    for (int c = 0; c < 5; ++c)
        p.drawText(QRectF(a.left() + columns[c], a.top() + 5, columns[c + 1] - columns[c], rowHeight), Qt::AlignCenter,
                   QString::fromLatin1(heads[c]));
}

// The screen is 78 px high. Below it come a 14-pixel stand and a keyboard strip 16 px under the
// screen.
void drawComputer(QPainter& p, const QRect& a)
{
    // Monitor, stand, keyboard and the serial cable coming in.
    const QRectF screen(a.left() + 6, a.top() + 8, a.width() - 12, 78);
    p.setPen(QPen(kCardEdge, 1.5));
    p.setBrush(QColor(220, 226, 232));
    p.drawRoundedRect(screen, 6, 6);
    p.setBrush(QColor(70, 120, 180));
    p.drawRect(screen.adjusted(7, 7, -7, -7));
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(screen.left() + 14, screen.bottom() - 18), QPointF(screen.right() - 14, screen.top() + 18));
    p.setPen(QPen(kCardEdge, 1.5));
    p.setBrush(QColor(190, 196, 202));
    p.drawRect(QRectF(a.center().x() - 10, screen.bottom(), 20, 14));
    p.drawRoundedRect(QRectF(a.left() + 4, screen.bottom() + 16, a.width() - 8, 14), 3, 3);
    // The connector and its cable.
    p.setBrush(QColor(120, 130, 140));
    // The connector sits 126 px into the area. The cable runs straight down from it to 2 px above
    // the bottom, where the long serial line from the meter ends.
    p.drawRoundedRect(QRectF(a.center().x() - 14, a.top() + 126, 28, 14), 3, 3);
    p.setPen(QPen(QColor(230, 120, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(a.center().x(), a.top() + 140), QPointF(a.center().x(), a.bottom() - 2));
}

// A green book inset 10 px, with a white page strip on its right edge.
void drawHelp(QPainter& p, const QRect& a)
{
    const QRectF book(a.left() + 10, a.top() + 10, a.width() - 20, a.height() - 20);
    p.setPen(QPen(kCardEdge, 1.5));
    p.setBrush(QColor(40, 110, 60));
    p.drawRoundedRect(book, 4, 4);
    p.setBrush(kCard);
    p.drawRect(QRectF(book.right() - 8, book.top() + 4, 6, book.height() - 8));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(52);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kCard);
    // The question mark is centred on the cover without the 8-pixel page strip.
    p.drawText(book.adjusted(0, 0, -8, 0), Qt::AlignCenter, QStringLiteral("?"));
}

void drawExit(QPainter& p, const QRect& a)
{
    // A 30-pixel door at the left of the area, with its knob 6 px in from the door's right edge.
    const QRectF door(a.left() + 8, a.top() + 6, 30, a.height() - 12);
    p.setPen(QPen(kCardEdge, 1.5));
    p.setBrush(QColor(150, 90, 50));
    p.drawRect(door);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(door.right() - 6, door.center().y()), 2.5, 2.5);
    p.setPen(QPen(kCard, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double y = a.center().y();
    // An arrow from 50 px in to 12 px before the right edge. Its two heads reach 12 px back and 12
    // px up and down.
    p.drawLine(QPointF(a.left() + 50, y), QPointF(a.right() - 12, y));
    p.drawLine(QPointF(a.right() - 24, y - 12), QPointF(a.right() - 12, y));
    p.drawLine(QPointF(a.right() - 24, y + 12), QPointF(a.right() - 12, y));
}

void drawArrange(QPainter& p, const QRect& a)
{
    // Three windows side by side, as auto arrange leaves them.
    p.setPen(QPen(kCardEdge, 1.2));
    p.setBrush(kBody);
    p.drawRect(QRectF(a.left() + 6, a.top() + 6, 18, a.height() - 12));
    p.setBrush(kCard);
    // Two cards stacked with a 2-pixel gap. For kArrange, which is 65 high, h = (65 - 14) / 2 =
    // 25.5, so the cards start at top + 6 and top + 33.5.
    const double h = (a.height() - 14) / 2.0;
    p.drawRect(QRectF(a.left() + 28, a.top() + 6, a.width() - 34, h));
    p.drawRect(QRectF(a.left() + 28, a.top() + 8 + h, a.width() - 34, h));
    p.setPen(QPen(QColor(0, 0, 160), 1.5));
    p.drawLine(QPointF(a.left() + 32, a.top() + 6 + h * 0.7), QPointF(a.right() - 8, a.top() + 10));
}

} // namespace

// The pixmap is kSize times dpr in device pixels, and setting the ratio lets every coordinate
// below stay logical. With dpr 2 the pixmap is 1200 x 800, and all drawing still uses 600 x 400.
QPixmap paintMainPicture(qreal dpr)
{
    QPixmap pixmap(picture::kSize * dpr);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture::kSize.height());
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    p.fillRect(QRect(QPoint(0, 0), picture::kSize), sky);

    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kCaption);
    p.drawText(QRect(24, 8, 400, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PELLORVANE"));
    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(12);
    p.setFont(subtitle);
    p.setPen(kAccent);
    p.drawText(QRect(26, 36, 500, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Thermocouple thermometers 520 \u2013 523 on the PC"));

    // The serial line from the meter to the computer, behind the windows.
    p.setPen(QPen(QColor(230, 120, 30, 180), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Starts at the meter cable's end and finishes at the bottom centre of kLinkTest, where
    // drawComputer's vertical cable ends. The alpha of 180 lets the sky show through.
    QPainterPath line(QPointF(picture::kPanel.right() + 4, picture::kPanel.top()));
    line.cubicTo(QPointF(250, 46), QPointF(380, 300), QPointF(picture::kLinkTest.center().x(), picture::kLinkTest.bottom()));
    p.drawPath(line);

    // The drawings are painted after the line, so they hide the parts of it that pass behind them.
    drawMeter(p, picture::kPanel);
    drawGraph(p, picture::kGraph);
    drawTable(p, picture::kTabular);
    drawComputer(p, picture::kLinkTest);
    drawHelp(p, picture::kHelp);
    drawExit(p, picture::kExit);
    drawArrange(p, picture::kArrange);

    caption(p, picture::kPanel, QStringLiteral("Control Panel"));
    caption(p, picture::kGraph, QStringLiteral("Real Time Graph"));
    caption(p, picture::kTabular, QStringLiteral("Tabular"));
    caption(p, picture::kLinkTest, QStringLiteral("Link Test"));
    caption(p, picture::kHelp, QStringLiteral("Help"));
    caption(p, picture::kArrange, QStringLiteral("Arrange"));
    // Exit gets its own caption inside the top of its area, beside the door, instead of the band
    // below that caption() would use.
    QFont exitFont(QStringLiteral("Arial"));
    exitFont.setPixelSize(12);
    exitFont.setBold(true);
    p.setFont(exitFont);
    p.setPen(kCaption);
    p.drawText(QRect(picture::kExit.left() + 46, picture::kExit.top() + 2, 60, 14), Qt::AlignCenter,
               QStringLiteral("Exit"));
    return pixmap;
}

} // namespace pellorvane
