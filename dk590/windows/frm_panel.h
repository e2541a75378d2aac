#pragma once

// TfrmPanel: the picture of the meter's face. It paints a logger::PanelDisplay
// and reports the keys the user touches; what a key does is decided elsewhere.

#include "dk590/logic/views.h"
#include "meter_logger/display.h"
#include "ui_common/lcd_glyphs.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <array>
#include <optional>

class QAction;
class QLabel;
class QMenu;

namespace dk590 {

// The three glyph sets, painted once and kept for the program's run.
struct PanelGlyphs {
    explicit PanelGlyphs(qreal devicePixelRatio = 1.0);
    const ui::LcdGlyphs& secondary(logger::GlyphSet set) const;

    ui::LcdGlyphs main;      // "LCDM"
    ui::LcdGlyphs sub590;    // "LCDSS"
    ui::LcdGlyphs sub589;    // "LCDS"
};

// A transparent key area over a key drawn on the face.
class TPanelKey : public QWidget {
    Q_OBJECT
public:
    explicit TPanelKey(const QRect& geometry, QWidget* parent);

signals:
    void pressed();    // any mouse button went down
    void released();   // that button came up, wherever the pointer is
    void clicked();    // left button pressed and released over the key

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_leftDown = false;
};

class TfrmPanel : public QWidget, public PanelView {
    Q_OBJECT
public:
    TfrmPanel(const PanelGlyphs& glyphs, QWidget* parent = nullptr);
    ~TfrmPanel() override;

    // PanelView
    void SetNoConnection(bool noConnection) override;
    void readingStepDecoded(logger::DecodeStep step, const logger::MeterReading& reading,
                            int meterModel) override;

    // Ticks of the main window's FlashTimer and MaxMinTimer.
    void FlashTimerTick(const logger::MeterReading& reading);
    void MaxMinTimerTick();

    // The program's alarm mark ("ALARM high"); empty text hides it.  An
    // acknowledged alarm stays shown, in a quieter style.
    void setAlarm(const QString& text, bool acknowledged);

    const logger::PanelDisplay& display() const { return m_display; }
    // Shows exactly this state; unchanged positions are left alone.
    void render(const logger::PanelDisplay& display);

    // The window that moves and closes: the MDI sub-window holding the panel,
    // or the panel itself once it is a free window.
    QWidget* frameWindow();
    bool isFreeWindow() const;

    QLabel* lblnolink = nullptr;
    QLabel* lblAlarm = nullptr;
    QLabel* imglbt = nullptr;
    QLabel* imgMIN = nullptr;
    QLabel* imgMAX = nullptr;
    QLabel* imgHOLD = nullptr;
    QLabel* imgAutoOff = nullptr;
    QLabel* imgREC = nullptr;
    QLabel* imgREL = nullptr;
    QLabel* imguF = nullptr;
    QLabel* imguC = nullptr;
    QLabel* imgPoint = nullptr;
    QLabel* imgPoint2 = nullptr;
    std::array<QLabel*, 5> MainD{};   // MainD1..MainD5
    std::array<QLabel*, 4> SubD{};    // SubD1..SubD4
    TPanelKey* btnClose = nullptr;
    TPanelKey* btnMMA = nullptr;
    TPanelKey* btnREL = nullptr;
    TPanelKey* btnHOLD = nullptr;
    TPanelKey* btnTT = nullptr;
    TPanelKey* btnCF = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* StayOnTop1 = nullptr;

signals:
    void relClicked();
    void holdClicked();
    void ttClicked();
    void cfClicked();
    void maxMinPressed();
    void maxMinReleased();
    // After the annunciators of a frame: whether FlashTimer and MaxMinTimer should run.
    void timersWanted(bool flashTimer, bool maxMinTimer);

public slots:
    void StayOnTop1Click();
    void btnCloseClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* addMark(const QRect& rect, const QPixmap& picture, const char* name);

    const PanelGlyphs& m_glyphs;
    QPixmap m_face;
    logger::PanelDisplay m_display;
    std::optional<logger::PanelDisplay> m_shown;
    std::optional<QPoint> m_dragOffset;   // pointer position within the moving window
};

} // namespace dk590
