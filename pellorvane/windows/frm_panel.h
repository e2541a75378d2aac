#pragma once

// TfrmPanel ("PANEL"): the picture of the meter.  It paints the display state
// the decoder computed and reports the keys the user touches; what a key does
// is the link logic's business.

#include "meter_thermocouple/panel_state.h"
#include "pellorvane/logic/views.h"
#include "ui_common/lcd_glyphs.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;

namespace pellorvane {

// The two glyph sets of the thermocouple display, painted once for the program's run.
struct PanelGlyphs {
    explicit PanelGlyphs(qreal devicePixelRatio = 1.0);
    ui::LcdGlyphs main;   // "LCDM"
    ui::LcdGlyphs sub;    // "LCDS"
};

// A transparent key area over a key drawn on the meter.
class PanelKey : public QWidget {
    Q_OBJECT
public:
    PanelKey(const QRect& geometry, const char* name, const QString& hint, QWidget* parent);

signals:
    void clicked();         // left button pressed and released over the key
    void doubleClicked();   // the second press of a double click

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_leftDown = false;
};

class TfrmPanel : public QWidget, public PanelView {
    Q_OBJECT
public:
    TfrmPanel(const PanelGlyphs& glyphs, QWidget* parent = nullptr);

    // PanelView: shows exactly this state; unchanged parts are left alone.
    void showPanelState(const thermo::PanelState& state) override;
    const std::optional<thermo::PanelState>& shownState() const { return m_shown; }
    // The strip under the meter: what rings ("ALARM T1 high"), empty when
    // nothing does; sounding: not yet acknowledged.
    void showAlarm(const QString& text, bool sounding);
    // The strip is there only while some alarm is set: without alarms the
    // window is exactly the meter.
    void setAlarmStripShown(bool shown);

    QLabel* Image1 = nullptr;
    std::array<QLabel*, 4> MainD{};
    std::array<QLabel*, 6> SubD{};
    QLabel* imgPoint = nullptr;
    QLabel* MainMinus = nullptr;
    QLabel* imgCOL = nullptr;
    QLabel* imgSubPoint = nullptr;
    QLabel* imgMIN = nullptr;
    QLabel* imgAVG = nullptr;
    QLabel* imgMAX = nullptr;
    QLabel* imgHOLD = nullptr;
    QLabel* imgT1 = nullptr;
    QLabel* imgT2 = nullptr;
    QLabel* imgT1_T2 = nullptr;
    QLabel* imgREL = nullptr;
    QLabel* imglbt = nullptr;
    QLabel* imgK = nullptr;
    QLabel* imgJ = nullptr;
    QLabel* imgdT1 = nullptr;
    QLabel* imgdT2 = nullptr;
    QLabel* imguC = nullptr;
    QLabel* imguF = nullptr;
    QLabel* imgdC = nullptr;
    QLabel* imgdF = nullptr;
    QLabel* lblnolink = nullptr;
    QLabel* lblt1 = nullptr;
    QLabel* lblt2 = nullptr;
    QLabel* lblAlarm = nullptr;   // below the meter's face, which stays as the meter looks
    std::array<QLabel*, 4> imgSpec{};   // imgSpec520 .. imgSpec523
    QLabel* imgtk = nullptr;
    QLabel* imgtkj = nullptr;
    PanelKey* btnClose = nullptr;
    PanelKey* btnREL = nullptr;
    PanelKey* btnHOLD = nullptr;
    PanelKey* btnMMA = nullptr;
    PanelKey* btnTT = nullptr;
    PanelKey* btnCF = nullptr;

signals:
    void relClicked();
    void holdClicked();
    void mmaClicked();
    void mmaDoubleClicked();
    void ttClicked();
    void cfClicked();

private:
    QLabel* addPicture(const QRect& rect, const QPixmap& picture, const char* name);
    QLabel* addText(const QRect& rect, const QString& text, const QColor& colour, const char* name);

    const PanelGlyphs& m_glyphs;
    std::optional<thermo::PanelState> m_shown;
};

} // namespace pellorvane
