/*
 * Builds the main menu window: a fixed-size picture with HotArea rectangles laid over it, a status
 * bar and a red link status field. Moving the pointer over an area puts that area's text in the
 * first status panel, and a click runs that area's handler. The handlers work on the windows
 * passed to setWindows. Each handler places a hidden recording window with the free geometry
 * helpers before showing it, and returns early while its pointers are still null. The close button
 * and the exit area both only raise exitRequested. A close that arrives after m_exiting is set is
 * accepted.
 */
#include "pellorvane/windows/frm_main.h"

#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/frm_link_test.h"
#include "pellorvane/windows/frm_list.h"
#include "pellorvane/windows/frm_panel.h"
#include "pellorvane/windows/help.h"
#include "pellorvane/logic/link_controller.h"
#include "pellorvane/windows/main_picture.h"
#include "ui_common/dialog_common.h"
#include "ui_common/program_icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include <algorithm>

namespace pellorvane {

namespace {

// The status bar runs from y 402 to 426, inside the 428-pixel client height.
constexpr QSize kClientSize{601, 428};
constexpr int kStatusTop = 402;
constexpr int kStatusHeight = 24;
// The com status field takes 345 pixels at the right. The other two panels share what is left: 601
// - 345 - 4 = 252.
constexpr int kComStatusWidth = 345;
constexpr int kComStatusHeight = 20;
// Both margins are subtracted in AutoArrange, one from the width and one from the height.
constexpr int kArrangeMargin = 40;
constexpr int kArrangeHeightMargin = 100;

// Uses the window's own screen, then the primary screen, then a fixed fallback rectangle when no
// screen is known at all.
QRect screenArea(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Worked example: screen (0,0,1920x1080) and panel width 300 give width 1920-300-40 = 1580 and
// height (1080-100)/2 = 490. That puts the graph at (300,0,1580x490) and the table at
// (300,490,1580x490).
Arrangement AutoArrange(const QRect& screen, int panelFrameWidth)
{
    const int width = screen.width() - panelFrameWidth - kArrangeMargin;
    const int height = (screen.height() - kArrangeHeightMargin) / 2;
    const int left = screen.left() + panelFrameWidth;
    return {QRect(left, screen.top(), width, height), QRect(left, screen.top() + height, width, height)};
}

// Worked example: screen 1920x1080, panel 300 and frame 800x600 give room 1620 and half 540. The
// result is 800x540 at x 300, at y 0, or at y 540 for the lower half.
QRect BesidePanel(const QRect& screen, int panelFrameWidth, QSize frameSize, bool lowerHalf)
{
    const int room = screen.width() - panelFrameWidth;
    const int half = screen.height() / 2;
    const int width = room < frameSize.width() ? room : frameSize.width();
    const int height = half < frameSize.height() ? half : frameSize.height();
    return QRect(screen.left() + panelFrameWidth, screen.top() + (lowerHalf ? half : 0), width, height);
}

// A null window is ignored. Only the minimized and maximized bits are cleared, so other state
// flags survive.
void restoreAndShow(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->show();
    window->raise();
    window->activateWindow();
}

// Zero margins on all sides come back while frameGeometry and geometry still coincide, which
// callers treat as a frame not known yet.
QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // right() and bottom() are both inclusive edges, so their differences give the true right and
    // bottom margins.
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Falls back to the given margins while the window has none of its own. The window's size is kept.
void setFramePosition(QWidget* window, const QPoint& point, const QMargins& frame)
{
    QMargins m = frameMarginsOf(window);
    if (m.isNull())
        m = frame;
    // Client geometry: the window system puts the client exactly there, wherever its frame
    // ends up, so the frame's corner follows from the margins.
    window->setGeometry(QRect(point + QPoint(m.left(), m.top()), window->size()));
}

// Worked example: rect (300,0,800x540) with margins 8,31,8,8 gives the client rectangle
// (308,31,784x501).
void setFrameRect(QWidget* window, const QRect& rect, const QMargins& frame)
{
    QMargins m = frameMarginsOf(window);
    if (m.isNull())
        m = frame;
    window->setGeometry(rect.marginsRemoved(m));
}

// --- hot areas ----------------------------------------------------------------------

HotArea::HotArea(const QRect& geometry, const QString& text, const char* name, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(geometry);
    // Mouse tracking makes mouseMoveEvent arrive with no button held, which is what drives the
    // hover text.
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // No background is painted, so the picture under the area shows through.
    setAttribute(Qt::WA_NoSystemBackground);
}

void HotArea::mouseMoveEvent(QMouseEvent* event)
{
    // The text is re-sent on every move, so returning from the bare picture, which clears the
    // panel, restores it.
    emit hovered(m_text);
    event->accept();
}

void HotArea::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // The release must be the left button and inside the area; dragging off the area before
    // releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// --- window ---------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Main Menu"));
    setWindowIcon(ui::programIcon(ui::ProgramIcon::Pellorvane));
    // The window is not resizable; every child below is placed at fixed coordinates in this client
    // size.
    setFixedSize(kClientSize);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(0, 0), picture::kSize));
    Image1->setPixmap(paintMainPicture(devicePixelRatioF()));
    Image1->setMouseTracking(true);
    // The filter sees moves over the bare picture. The hot areas are created later, so they sit
    // above it and take the moves over themselves.
    Image1->installEventFilter(this);

    Label1 = new QLabel(QStringLiteral("V4.3"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(picture::kVersion);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);
    // Moves over the version label pass through to the picture below, so they still clear the
    // status text.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Each area's rectangle comes from the picture layout, and each area gets its own handler.
    Image2 = addArea(picture::kPanel, "Open Control Window", "Image2", &TfrmMain::Image2Click);
    Image4 = addArea(picture::kGraph, "Open Graph Window", "Image4", &TfrmMain::Image4Click);
    Image5 = addArea(picture::kTabular, "Open Tabular Window", "Image5", &TfrmMain::Image5Click);
    Image6 = addArea(picture::kLinkTest, "Test linking with THERMOMETER", "Image6", &TfrmMain::Image6Click);
    Image7 = addArea(picture::kHelp, "On Line Help Information", "Image7", &TfrmMain::Image7Click);
    Image8 = addArea(picture::kExit, "Exit PELLORVANE", "Image8", &TfrmMain::Image8Click);
    Image9 = addArea(picture::kArrange, "auto arrange Panel,Graph,Tabular", "Image9", &TfrmMain::Image9Click);

    // The status bar: the pointer texts, a second panel, and the link status field.
    const int statusWidth = kClientSize.width() - kComStatusWidth - 4;
    StatusBar1Panel0 = new QLabel(this);
    StatusBar1Panel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    // With statusWidth 252, the first panel is 168 wide and the second starts at 170 and is 83
    // wide.
    StatusBar1Panel0->setGeometry(1, kStatusTop, statusWidth * 2 / 3, kStatusHeight);
    StatusBar1Panel1 = new QLabel(this);
    StatusBar1Panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBar1Panel1->setGeometry(statusWidth * 2 / 3 + 2, kStatusTop, statusWidth - statusWidth * 2 / 3 - 1,
                                  kStatusHeight);
    for (QLabel* panel : {StatusBar1Panel0, StatusBar1Panel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
    }
    lblComStatus = new QLabel(this);
    lblComStatus->setObjectName(QStringLiteral("lblComStatus"));
    // Worked example: x = 601-345-2 = 254 and y = 402 + (24-20)/2 = 404, which centres the field
    // vertically in the bar.
    lblComStatus->setGeometry(kClientSize.width() - kComStatusWidth - 2,
                              kStatusTop + (kStatusHeight - kComStatusHeight) / 2, kComStatusWidth, kComStatusHeight);
    lblComStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblComStatus->setIndent(3);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    lblComStatus->setFont(arial);
    QPalette red = lblComStatus->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblComStatus->setPalette(red);
}

// The null check in the lambda covers the stretch of construction where areas exist but the status
// panels do not yet.
HotArea* TfrmMain::addArea(const QRect& rect, const char* text, const char* name, void (TfrmMain::*handler)())
{
    auto* area = new HotArea(rect, QString::fromLatin1(text), name, this);
    connect(area, &HotArea::hovered, this, [this](const QString& t) {
        if (StatusBar1Panel0)
            StatusBar1Panel0->setText(t);
    });
    connect(area, &HotArea::clicked, this, handler);
    return area;
}

// Returns the base result, so Image1 still handles the event itself.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseMove)
        Image1MouseMove();
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::Image1MouseMove()
{
    StatusBar1Panel0->clear();
}

// --- MainView ----------------------------------------------------------------------------

void TfrmMain::setStatusText(const QString& text)
{
    // Text and signal change only on a real change, so repeated identical updates emit nothing.
    if (lblComStatus->text() == text)
        return;
    lblComStatus->setText(text);
    emit statusChanged(text);
}

void TfrmMain::setPortAdvice(const QString& text)
{
    if (lblComStatus->toolTip() == text)
        return;
    lblComStatus->setToolTip(text);
    emit portAdviceChanged(text);
}

// open() returns at once, unlike exec(). messageShown is therefore emitted before the user
// dismisses the box, and WA_DeleteOnClose frees it afterwards.
void TfrmMain::showMessage(const QString& text)
{
    // Modal for the user, but the caller goes on: the link keeps running while the box is up.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Pellorvane"), text, QMessageBox::Ok,
                                isVisible() ? this : nullptr);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
    emit messageShown(text);
}

// Qt stacks override cursors. m_busy counts this window's pushes, so an unmatched false never pops
// a cursor pushed elsewhere.
void TfrmMain::setBusyCursor(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

// --- start and end ---------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow: centred every time it is shown.
    ui::centreOnScreen(this);
}

// The first close is ignored and turned into an exit request. Only once m_exiting is set does a
// close go through.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close button ends the whole program through ExitProgram, which
    // closes this window itself once the settings are written.
    if (m_exiting) {
        event->accept();
        return;
    }
    event->ignore();
    Image8Click();
}

void TfrmMain::Image8Click()
{
    // Repeated requests are dropped, so exitRequested fires at most once.
    if (m_exiting)
        return;
    m_exiting = true;
    emit exitRequested();
}

// --- hot areas -----------------------------------------------------------------------------

QMargins TfrmMain::frameMargins() const
{
    // Windows of the program share their decorations: this window's stand for one not shown yet.
    return frameMarginsOf(this);
}

// The panel's own frame width is used when its frame is known. Otherwise this window's margins are
// added, for example 300 + 8 + 8 = 316.
int TfrmMain::panelFrameWidth() const
{
    const QWidget* panel = m_windows.panel;
    if (!panel)
        return 0;
    const int own = panel->frameGeometry().width();
    return own > panel->width() ? own : panel->width() + frameMargins().left() + frameMargins().right();
}

void TfrmMain::Image2Click()
{
    QWidget* panel = static_cast<QWidget*>(m_windows.panel);
    if (!panel)
        return;
    // Only hidden windows are placed; a visible one stays where the user left it.
    if (panel->isHidden())
        setFramePosition(panel, screenArea(this).topLeft(), frameMargins());
    restoreAndShow(panel);
}

void TfrmMain::Image4Click()
{
    QWidget* graph = static_cast<QWidget*>(m_windows.graph);
    if (!graph)
        return;
    if (graph->isHidden()) {
        const int panelWidth = panelFrameWidth();
        // The frame size is estimated from the client size plus this window's margins.
        const QSize frameSize = graph->size().grownBy(frameMargins());
        setFrameRect(graph, BesidePanel(screenArea(this), panelWidth, frameSize, false), frameMargins());
    }
    restoreAndShow(graph);
}

void TfrmMain::Image5Click()
{
    QWidget* list = static_cast<QWidget*>(m_windows.list);
    if (!list)
        return;
    if (list->isHidden()) {
        const int panelWidth = panelFrameWidth();
        const QSize frameSize = list->size().grownBy(frameMargins());
        setFrameRect(list, BesidePanel(screenArea(this), panelWidth, frameSize, true), frameMargins());
    }
    restoreAndShow(list);
}

void TfrmMain::Image6Click()
{
    // Nothing happens without a controller or dialog, or while the test dialog is already open.
    if (!m_windows.link || !m_windows.linkTest || m_windows.linkTest->isVisible())
        return;
    setBusyCursor(true);
    m_windows.link->waitWhilePortBusy();
    setBusyCursor(false);
    // Checked again after the wait, so no dialog opens once exit has been requested.
    if (m_exiting)
        return;
    m_windows.linkTest->exec();
}

void TfrmMain::Image7Click()
{
    openHelp();
}

// All three windows are needed. The panel is placed and shown first, so panelFrameWidth can read
// its frame before the other two are laid out. Afterwards the main window hides when no tray check
// is set or the check returns true, and otherwise it minimizes.
void TfrmMain::Image9Click()
{
    QWidget* panel = static_cast<QWidget*>(m_windows.panel);
    QWidget* graph = static_cast<QWidget*>(m_windows.graph);
    QWidget* list = static_cast<QWidget*>(m_windows.list);
    if (!panel || !graph || !list)
        return;
    const QRect screen = screenArea(this);
    setFramePosition(panel, screen.topLeft(), frameMargins());
    restoreAndShow(panel);
    const Arrangement at = AutoArrange(screen, panelFrameWidth());
    setFrameRect(graph, at.graph, frameMargins());
    restoreAndShow(graph);
    setFrameRect(list, at.tabular, frameMargins());
    restoreAndShow(list);
    // The tray menu brings the main window back; without a tray it stays within reach.
    if (!m_windows.trayAvailable || m_windows.trayAvailable())
        hide();
    else
        showMinimized();
}

} // namespace pellorvane
