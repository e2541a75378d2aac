#pragma once

// TfrmMain ("Main Menu"): a picture of the product with hot areas.  Pointing
// at an area names its action in the status bar; clicking it opens a window,
// the link test or the help, arranges the recording windows, or ends the
// program.  It also holds the link status field.

#include "pellorvane/logic/views.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;

namespace pellorvane {

class LinkController;
class TfrmGraph;
class TfrmLinkTest;
class TfrmList;
class TfrmPanel;

// Where auto arrange puts the windows (frame rectangles): the panel at the
// top left, the graph right of it in the upper half, the table below.
struct Arrangement {
    QRect graph;
    QRect tabular;
};
Arrangement AutoArrange(const QRect& screen, int panelFrameWidth);

// Where a recording window opens beside the panel, shrunk to fit the screen
// right of the panel and half its height; lowerHalf puts it at half the height.
QRect BesidePanel(const QRect& screen, int panelFrameWidth, QSize frameSize, bool lowerHalf);

// An invisible rectangle over the picture with a hand pointer.
class HotArea : public QWidget {
    Q_OBJECT
public:
    HotArea(const QRect& geometry, const QString& text, const char* name, QWidget* parent);
    QString text() const { return m_text; }

signals:
    void hovered(const QString& text);
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
};

class TfrmMain : public QWidget, public MainView {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    struct Windows {
        LinkController* link = nullptr;
        TfrmPanel* panel = nullptr;
        TfrmGraph* graph = nullptr;
        TfrmList* list = nullptr;
        TfrmLinkTest* linkTest = nullptr;
        // Without a notification area a hidden main window could not come back.
        std::function<bool()> trayAvailable;
    };
    void setWindows(const Windows& windows) { m_windows = windows; }

    // MainView
    void setStatusText(const QString& text) override;
    void setPortAdvice(const QString& text) override;
    void showMessage(const QString& text) override;
    void setBusyCursor(bool busy) override;

    // --- handlers ---
    void Image2Click();   // the panel
    void Image4Click();   // the graph
    void Image5Click();   // the tabular window
    void Image6Click();   // the link test
    void Image7Click();   // the HTML help
    void Image8Click();   // exit
    void Image9Click();   // auto arrange
    void Image1MouseMove();

    QLabel* Image1 = nullptr;
    HotArea* Image2 = nullptr;
    HotArea* Image4 = nullptr;
    HotArea* Image5 = nullptr;
    HotArea* Image6 = nullptr;
    HotArea* Image7 = nullptr;
    HotArea* Image8 = nullptr;
    HotArea* Image9 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* StatusBar1Panel0 = nullptr;
    QLabel* StatusBar1Panel1 = nullptr;
    QLabel* lblComStatus = nullptr;

signals:
    // ExitProgram: from the exit area and the close button.
    void exitRequested();
    void statusChanged(const QString& text);
    void portAdviceChanged(const QString& text);
    void messageShown(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HotArea* addArea(const QRect& rect, const char* text, const char* name, void (TfrmMain::*handler)());
    QMargins frameMargins() const;
    int panelFrameWidth() const;

    Windows m_windows;
    int m_busy = 0;
    bool m_exiting = false;
};

// Restores a window to its normal size, shows it and brings it to the front.
void restoreAndShow(QWidget* window);
// The frame around a top-level window's client area, as far as the window system has told it.
QMargins frameMarginsOf(const QWidget* window);
// Moves and sizes a top-level window so that its frame covers rect (its size
// at least the window's minimum); frame stands for the window's own margins
// while it has never been shown.
void setFrameRect(QWidget* window, const QRect& rect, const QMargins& frame);
// Moves a top-level window so that its frame's corner is at point.
void setFramePosition(QWidget* window, const QPoint& point, const QMargins& frame);

} // namespace pellorvane
