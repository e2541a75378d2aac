/*
 * Shows the port search window and passes its start-up and buttons to a LinkController, which
 * drives it back through the LinkTestView calls. Each showing centres the dialog and queues
 * FormActivate, so the controller's search starts once the window is up. searchStarted and
 * searchEnded swap the searching label for the result memo and hold a wait cursor in between. The
 * dialog ends only after closeLinkTest or forceClose set m_closing; Escape and close requests are
 * refused before that. paintNoLinkPicture draws the picture that setNoLinkShown reveals.
 */
#include "pellorvane/windows/frm_link_test.h"

#include "pellorvane/windows/help.h"
#include "pellorvane/logic/link_controller.h"
#include "ui_common/dialog_common.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace pellorvane {

namespace {

// Fixed pixel geometry of the frameless dialog: the picture, the search label and the memo stack
// from top to bottom, with the buttons below them at y 272.
constexpr QSize kClientSize{345, 346};
constexpr QRect kNoLinkRect{20, 8, 305, 100};
constexpr QRect kSearchRect{24, 112, 295, 20};
constexpr QRect kMemoRect{20, 140, 305, 120};

// Makes a named button at a fixed position; the parent widget owns it.
QPushButton* button(QWidget* parent, const QString& text, const QRect& rect, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    return b;
}

} // namespace

// Draws at dpr times the logical size so the picture stays sharp on dense screens: at dpr 2 the
// 305x100 area becomes a 610x200 pixmap, while the painting below still uses 305x100 coordinates.
QPixmap paintNoLinkPicture(qreal dpr)
{
    QPixmap pixmap(kNoLinkRect.size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // The transparent fill lets the dialog's background show around the shapes.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 48, 60);

    // The meter on the left.
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(46, 58, 72));
    p.drawRoundedRect(QRectF(14, 14, 44, 76), 8, 8);
    p.setBrush(QColor(200, 210, 190));
    p.drawRect(QRectF(20, 22, 32, 18));
    p.setBrush(QColor(216, 220, 224));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRoundedRect(QRectF(20 + col * 18, 50 + row * 16, 14, 10), 2, 2);

    // The computer on the right.
    p.setBrush(QColor(220, 226, 232));
    p.drawRoundedRect(QRectF(226, 12, 64, 50), 4, 4);
    p.setBrush(QColor(80, 120, 180));
    p.drawRect(QRectF(232, 18, 52, 36));
    p.setBrush(QColor(190, 196, 202));
    p.drawRect(QRectF(250, 62, 16, 10));
    p.drawRoundedRect(QRectF(232, 72, 52, 8), 2, 2);

    // The cable, cut in the middle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath left(QPointF(58, 52));
    left.cubicTo(QPointF(90, 52), QPointF(100, 80), QPointF(132, 70));
    p.drawPath(left);
    QPainterPath right(QPointF(170, 62));
    right.cubicTo(QPointF(195, 55), QPointF(205, 80), QPointF(250, 76));
    p.drawPath(right);

    // And the red cross over the gap.
    p.setPen(QPen(QColor(220, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(136, 46), QPointF(166, 86));
    p.drawLine(QPointF(166, 46), QPointF(136, 86));
    return pixmap;
}

// Frameless and kept on top: there is no title bar or close button, and the window stays above
// other windows during the search.
TfrmLinkTest::TfrmLinkTest(LinkController& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_link(link)
{
    setObjectName(QStringLiteral("frmLinkTest"));
    setWindowTitle(QStringLiteral("Link Test"));
    setFixedSize(kClientSize);

    imgNoLink = new QLabel(this);
    imgNoLink->setObjectName(QStringLiteral("imgNoLink"));
    imgNoLink->setGeometry(kNoLinkRect);
    // Painted once, with the dialog's pixel ratio at construction time.
    imgNoLink->setPixmap(paintNoLinkPicture(devicePixelRatioF()));
    imgNoLink->hide();

    lblSearch = new QLabel(QStringLiteral("Searching Connected ThermoMeter"), this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->setGeometry(kSearchRect);
    QFont searchFont = lblSearch->font();
    searchFont.setPixelSize(16);
    searchFont.setBold(true);
    // Where the designed face is missing its substitute may run wider; the text must fit whole.
    while (searchFont.pixelSize() > 9
           && QFontMetrics(searchFont).horizontalAdvance(lblSearch->text()) > kSearchRect.width())
        searchFont.setPixelSize(searchFont.pixelSize() - 1);
    // For example, if the text measures 310 pixels at size 16, the size drops one pixel at a time
    // until the text fits the 295-pixel width, but never below 9 pixels, even if it is still too
    // wide.
    lblSearch->setFont(searchFont);
    QPalette blue = lblSearch->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblSearch->setPalette(blue);
    lblSearch->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(kMemoRect);
    Memo1->setReadOnly(true);
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(13);
    memoFont.setBold(true);
    Memo1->setFont(memoFont);
    Memo1->hide();

    // OK is the default button, so Enter reaches the controller's OK handler.
    Button1 = button(this, QStringLiteral("OK"), QRect(32, 272, 75, 25), "Button1");
    Button2 = button(this, QStringLiteral("Retry"), QRect(136, 272, 75, 25), "Button2");
    Button3 = button(this, QStringLiteral("Help"), QRect(240, 272, 75, 25), "Button3");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TfrmLinkTest::VaziButton11Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmLinkTest::btnReLinkClick);
    connect(Button3, &QPushButton::clicked, this, &TfrmLinkTest::btnHelpClick);
}

TfrmLinkTest::~TfrmLinkTest()
{
    // If the window is destroyed mid-search, this pops the wait cursor that searchStarted pushed.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void TfrmLinkTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui::centreOnScreen(this);
    // Each new showing can again be closed only through the controller.
    m_closing = false;
    // After the window is on screen: the search waits while events flow.
    QTimer::singleShot(0, this, &TfrmLinkTest::FormActivate);
}

void TfrmLinkTest::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a window frame the dialog still needs an edge against what lies behind it.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmLinkTest::FormActivate()
{
    // The queued call may arrive after the window was hidden; in that case no search starts.
    if (isVisible())
        m_link.FormActivate();
}

void TfrmLinkTest::VaziButton11Click()
{
    m_link.VaziButton11Click();
}

void TfrmLinkTest::btnReLinkClick()
{
    m_link.btnReLinkClick();
}

void TfrmLinkTest::btnHelpClick()
{
    // Help opens only when the controller allows it.
    if (m_link.helpAllowed())
        openHelp(QString::fromLatin1(kTopicLinkTest));
}

void TfrmLinkTest::clearResult()
{
    Memo1->clear();
}

void TfrmLinkTest::searchStarted()
{
    imgNoLink->hide();
    Memo1->hide();
    lblSearch->show();
    // The flag keeps pushes and pops paired: repeated starts push the override cursor only once,
    // so a single searchEnded restores it.
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
}

void TfrmLinkTest::setNoLinkShown(bool shown)
{
    imgNoLink->setVisible(shown);
}

void TfrmLinkTest::addResultLine(const QString& line)
{
    Memo1->appendPlainText(line);
}

void TfrmLinkTest::setPortDetails(const QString& text)
{
    Memo1->setToolTip(text);
}

void TfrmLinkTest::searchEnded()
{
    Memo1->show();
    lblSearch->hide();
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}

void TfrmLinkTest::closeLinkTest()
{
    // Set before accept; reject and closeEvent refuse to end the dialog while m_closing is false.
    m_closing = true;
    accept();
}

void TfrmLinkTest::forceClose()
{
    m_closing = true;
    // A hidden window needs no done call, but m_closing still stays set.
    if (isVisible())
        done(QDialog::Rejected);
}

void TfrmLinkTest::reject()
{
    // Escape and the window system's close request leave it open: OK is the way out.
    if (m_closing)
        QDialog::reject();
}

void TfrmLinkTest::closeEvent(QCloseEvent* event)
{
    // A window-system close request is ignored unless a closing call set m_closing first.
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

} // namespace pellorvane
