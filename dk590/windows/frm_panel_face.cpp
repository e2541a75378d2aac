/*
 * Paints the panel's background and its annunciator marks into pixmaps for one device pixel ratio,
 * at the positions listed in the face namespace. paintPanelFace draws the body, display glass,
 * fixed legends, keys and name plate in that order, each over the last. paintPanelMark draws one
 * mark on a transparent pixmap the size of its element. Text in both is sized to its rectangle
 * through drawFitted.
 */
#include "dk590/windows/frm_panel_face.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace dk590 {

namespace {

const QColor kInk(20, 20, 20);
const QColor kLcd(196, 206, 186);
const QColor kBody(52, 62, 74);
const QColor kBodyEdge(30, 36, 44);
const QColor kBezel(88, 98, 110);
const QColor kKeyFace(214, 218, 222);
const QColor kKeyText(30, 30, 30);
const QColor kLegend(232, 236, 240);

QPixmap blankPixmap(QSize size, qreal dpr, const QColor& fill)
{
    // The pixmap is allocated in device pixels and tagged with the ratio, so painting uses logical
    // pixels. For example, the 189×528 face at ratio 2 is 378×1056 device pixels.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(fill);
    return pixmap;
}

// Text squeezed into rect: as high as the rect allows, narrowed when too wide.
void drawFitted(QPainter& p, const QRectF& rect, const QString& text, bool bold = true, qreal heightShare = 1.0)
{
    QFont font = p.font();
    font.setBold(bold);
    // The font starts 30% above the allowed height, so the loop below only ever shrinks it, never
    // below 4 px. For example, an 11 px rect starts at 14 px and drops until the cap height is at
    // most 11.
    font.setPixelSize(std::max(4, static_cast<int>(rect.height() * heightShare * 1.3)));
    QFontMetricsF metrics(font);
    // Cap height is what an upper-case word actually covers.
    while (font.pixelSize() > 4 && metrics.capHeight() > rect.height() * heightShare) {
        font.setPixelSize(font.pixelSize() - 1);
        metrics = QFontMetricsF(font);
    }
    const qreal width = metrics.horizontalAdvance(text);
    p.save();
    p.setFont(font);
    // Text that is too wide is squeezed horizontally only. For example, 150 px of text in a 109 px
    // rect gets a scale of about 0.73, with its height kept.
    const qreal sx = width > rect.width() ? rect.width() / width : 1.0;
    const qreal textWidth = width * sx;
    // The baseline sits half a cap height below the rect's centre, so capitals stand vertically
    // centred.
    const qreal baseline = rect.center().y() + metrics.capHeight() / 2.0;
    // Translating before scaling keeps the centred start point unscaled; only the glyphs narrow.
    p.translate(rect.left() + (rect.width() - textWidth) / 2.0, baseline);
    p.scale(sx, 1.0);
    p.drawText(QPointF(0, 0), text);
    // restore gives the caller back its font and transform.
    p.restore();
}

void drawKey(QPainter& p, const QRect& r, const QString& label)
{
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0.0, kKeyFace.lighter(108));
    shade.setColorAt(1.0, kKeyFace.darker(115));
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(shade);
    // The half-pixel inset keeps the 1 px outline inside the key rectangle.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(kKeyText);
    if (!label.isEmpty())
        drawFitted(p, QRectF(r).adjusted(4, 8, -4, -8), label);
}

// The power symbol of the key that closes the panel.
void drawPowerSymbol(QPainter& p, const QRect& key)
{
    const QPointF c = QRectF(key).center();
    const qreal radius = 7.0;
    p.setPen(QPen(kKeyText, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. Starting at 120° and sweeping 300° anticlockwise
    // ends at 60°, which leaves a 60° gap centred on the top for the vertical stroke.
    p.drawArc(QRectF(c.x() - radius, c.y() - radius + 1, 2 * radius, 2 * radius), 120 * 16, 300 * 16);
    p.drawLine(QPointF(c.x(), c.y() - radius - 1), QPointF(c.x(), c.y() + 1));
}

void drawLegends(QPainter& p)
{
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    drawFitted(p, face::kPt100, QStringLiteral("Pt100"));
    // Lower-case h and m: drawn as glyph shapes, their cap height does not apply.
    {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(14);
        p.save();
        p.setFont(font);
        p.drawText(QRectF(face::kLabelH), Qt::AlignCenter, QStringLiteral("h"));
        font.setPixelSize(13);
        p.setFont(font);
        p.drawText(QRectF(face::kLabelM).adjusted(0, -3, 0, 0), Qt::AlignCenter, QStringLiteral("m"));
        p.restore();
    }
    // Colon between the second and third secondary digit.
    const QRect& colon = face::kSubColon;
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // Example with the 5×25 colon area: the dot is 4 px, x is 113, and the dots start at y 176 and
    // 184.
    const int dot = std::min(colon.width(), 4);
    const int x = colon.left() + (colon.width() - dot) / 2;
    p.drawRect(x, colon.top() + colon.height() / 4, dot, dot);
    p.drawRect(x, colon.top() + (colon.height() * 3) / 4 - dot, dot, dot);
}

} // namespace

QPixmap paintPanelFace(qreal dpr)
{
    // The white ground stays visible wherever the rounded body does not reach, so every pixel of
    // the widget is covered.
    QPixmap pixmap = blankPixmap(face::kClientSize, dpr, Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Body with a darker rim.
    const QRectF body(6.5, 27.5, 176, 495);
    QLinearGradient bodyShade(body.topLeft(), body.topRight());
    bodyShade.setColorAt(0.0, kBody.lighter(115));
    bodyShade.setColorAt(0.5, kBody);
    bodyShade.setColorAt(1.0, kBody.darker(120));
    p.setPen(QPen(kBodyEdge, 2.0));
    p.setBrush(bodyShade);
    p.drawRoundedRect(body, 22, 22);

    // Display bezel and the LCD glass behind every mark and digit.
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(kBezel);
    p.drawRoundedRect(QRectF(16.5, 50.5, 156, 162), 8, 8);
    p.setBrush(kLcd);
    p.drawRoundedRect(QRectF(23.5, 58.5, 142, 147), 4, 4);

    // The legends are drawn after the glass so they sit on it rather than under it.
    drawLegends(p);

    // Model line above the display.
    p.setPen(kLegend);
    // The light legend colour is for text on the dark body.
    drawFitted(p, QRectF(40, 33, 109, 11), QStringLiteral("Pt100 LOGGER"));

    // Keys, with the legends that sit on them.
    p.setRenderHint(QPainter::Antialiasing);
    drawKey(p, face::kKeyClose, QString());
    drawPowerSymbol(p, face::kKeyClose);
    drawKey(p, face::kKeyMaxMin, QStringLiteral("MAX MIN"));
    drawKey(p, face::kKeyRel, QStringLiteral("REL"));
    drawKey(p, face::kKeyHold, QStringLiteral("HOLD"));
    drawKey(p, face::kKeyTT, QStringLiteral("TT"));
    drawKey(p, face::kKeyCF, QStringLiteral("\u00B0C/\u00B0F"));

    // Lower body: name plate and the probe socket.
    p.setPen(kLegend);
    drawFitted(p, QRectF(30, 392, 129, 12), QStringLiteral("DIGITAL THERMOMETER"));
    drawFitted(p, QRectF(30, 410, 129, 9), QStringLiteral("RS-232  DATA LOGGER"), false);
    p.setPen(QPen(kBodyEdge, 1.0));
    p.setBrush(kBody.darker(140));
    p.drawRoundedRect(QRectF(64.5, 470.5, 60, 30), 5, 5);
    p.setBrush(QColor(170, 150, 90));
    p.drawEllipse(QPointF(80, 485.5), 4, 4);
    p.drawEllipse(QPointF(109, 485.5), 4, 4);
    return pixmap;
}

QPixmap paintPanelMark(PanelMark mark, qreal dpr)
{
    // The mark's element rectangle on the face decides the size of its pixmap.
    QRect rect;
    switch (mark) {
    case PanelMark::LowBattery: rect = face::kLowBattery; break;
    case PanelMark::Min: rect = face::kMin; break;
    case PanelMark::Max: rect = face::kMax; break;
    case PanelMark::Hold: rect = face::kHold; break;
    case PanelMark::AutoOff: rect = face::kAutoOff; break;
    case PanelMark::Rec: rect = face::kRec; break;
    case PanelMark::Rel: rect = face::kRel; break;
    case PanelMark::Fahrenheit: rect = face::kFahrenheit; break;
    case PanelMark::Celsius: rect = face::kCelsius; break;
    case PanelMark::Point: rect = face::kPoint; break;
    }
    // A transparent ground lets the LCD glass of the face show around the mark.
    QPixmap pixmap = blankPixmap(rect.size(), dpr, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kInk);
    // Marks are drawn in their own coordinates from 0,0; placing them on the face is left to the
    // label that shows them.
    const QRectF area(0, 0, rect.width(), rect.height());
    switch (mark) {
    case PanelMark::LowBattery: {
        // Battery outline with one cell left.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        // Example for the 21×12 mark: the outline is 16×9 at (1.5,1.5), the terminal stands at x
        // 17.5, and the single cell is 4 px wide.
        p.drawRect(QRectF(1.5, 1.5, area.width() - 5, area.height() - 3));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(area.width() - 3.5, area.height() / 2 - 2.5, 2.5, 5));
        p.drawRect(QRectF(3.5, 3.5, 4, area.height() - 7));
        break;
    }
    case PanelMark::AutoOff: {
        // A clock face: the meter switches itself off after a while.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(area.adjusted(1, 1, -1, -1));
        const QPointF c = area.center();
        // The hands run from the centre up to the top and out to the right.
        p.drawLine(c, QPointF(c.x(), 3));
        p.drawLine(c, QPointF(area.width() - 3.5, c.y()));
        break;
    }
    case PanelMark::Point:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // A 4×4 square sits in the lower left of the 6×7 area, at y 2.
        p.drawRect(QRectF(1, area.height() - 5, 4, 4));
        break;
    case PanelMark::Min: drawFitted(p, area, QStringLiteral("MIN")); break;
    case PanelMark::Max: drawFitted(p, area, QStringLiteral("MAX")); break;
    case PanelMark::Hold: drawFitted(p, area, QStringLiteral("HOLD")); break;
    case PanelMark::Rec: drawFitted(p, area, QStringLiteral("REC")); break;
    case PanelMark::Rel: drawFitted(p, area, QStringLiteral("REL")); break;
    case PanelMark::Fahrenheit: drawFitted(p, area, QStringLiteral("\u00B0F")); break;
    case PanelMark::Celsius: drawFitted(p, area, QStringLiteral("\u00B0C")); break;
    }
    return pixmap;
}

} // namespace dk590
