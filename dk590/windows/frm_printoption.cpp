/*
 * Builds a modal dialog that asks whether to print a chart or a table. At construction it paints
 * two 64-pixel pictures, places each above its button, and wires each of the three buttons to end
 * the dialog with its Result value. choose() runs exec(), so the caller receives that value as the
 * dialog's result code.
 */
#include "dk590/windows/frm_printoption.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace dk590 {

namespace {

// Side of both square pictures in pixels; each frame is inset 6 pixels, so it spans 6 to 58.
constexpr int kPicture = 64;

// Antialiased grey frame with a 2-pixel black polyline through six fixed points inside it.
QPixmap chartPicture()
{
    QPixmap pixmap(kPicture, kPicture);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1));
    p.drawRect(6, 6, kPicture - 12, kPicture - 12);
    p.setPen(QPen(Qt::black, 2));
    // Smaller y is higher in the picture, so the line rises overall from left to right.
    const QPointF line[] = {{8, 44}, {18, 30}, {28, 36}, {38, 18}, {48, 26}, {56, 14}};
    p.drawPolyline(line, 6);
    return pixmap;
}

QPixmap tablePicture()
{
    QPixmap pixmap(kPicture, kPicture);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(6, 6, kPicture - 12, kPicture - 12);
    // Horizontal rules every 8 pixels at y = 16, 24, 32, 40, 48 and 56, six in all, each across
    // the frame's width.
    for (int y = 16; y < kPicture - 6; y += 8)
        p.drawLine(6, y, kPicture - 6, y);
    // Three fixed column rules split the frame into four columns of unequal width.
    for (int x : {18, 34, 46})
        p.drawLine(x, 6, x, kPicture - 6);
    return pixmap;
}

} // namespace

TfrmPrintOption::TfrmPrintOption(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintOption"));
    setWindowTitle(QStringLiteral("Print Option"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The layout and every widget are parented to the dialog, so Qt deletes them along with it.
    auto* layout = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setPixmap(chartPicture());
    Image2 = new QLabel(this);
    Image2->setPixmap(tablePicture());
    btnGraph = new QPushButton(QStringLiteral("Print Graph"), this);
    btnGraph->setObjectName(QStringLiteral("btnGraph"));
    btnText = new QPushButton(QStringLiteral("Print Text"), this);
    btnText->setObjectName(QStringLiteral("btnText"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(Image1, 0, 0, Qt::AlignCenter);
    layout->addWidget(Image2, 0, 1, Qt::AlignCenter);
    layout->addWidget(btnGraph, 1, 0);
    layout->addWidget(btnText, 1, 1);
    // Cancel spans both columns of row 2 and sits centred under the two print buttons.
    layout->addWidget(btnCancel, 2, 0, 1, 2, Qt::AlignHCenter);
    // done(code) closes the dialog and makes exec() return code, so the enum values double as
    // result codes.
    connect(btnGraph, &QPushButton::clicked, this, [this] { done(Graph); });
    connect(btnText, &QPushButton::clicked, this, [this] { done(Text); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(Cancel); });
    // Enter presses Print Graph.
    btnGraph->setDefault(true);
}

// Closing the window without a button rejects the dialog, which returns 0; that value equals
// Cancel.
int TfrmPrintOption::choose()
{
    return exec();
}

} // namespace dk590
