#pragma once
// What the link and recording logic asks of Pellorvane's windows.  The windows
// implement these; the logic never touches a widget.  Every call comes on the
// GUI thread.

#include "meter_thermocouple/panel_state.h"

#include <QString>

#include <array>

namespace pellorvane {

// Columns of the tabular window: "NO", "DATE", "TIME", "T1", "T2", "T3", "T4",
// "UNIT" and the annunciator words under an empty header.
inline constexpr int kTableColumns = 9;
enum TableColumn {
    ColNo = 0,
    ColDate,
    ColTime,
    ColT1,
    ColUnit,
    ColSub,
    ColSubUnit,
    ColType,
    ColStatus,
};
using SampleRow = std::array<QString, kTableColumns>;

// TfrmPanel: paints the display state the decoder computed.
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual void showPanelState(const thermo::PanelState& state) = 0;
};

// TfrmGraph: two channels of point slots with OLE day counts as X.  The slot
// bookkeeping (PointIndex, the time window) is the logic's; the window stores
// and draws.
class GraphView {
public:
    virtual ~GraphView() = default;
    // PrepareGraph's look: channels lines (legend "Main"/"Second" and a red
    // second line for two), titles, axis labels, marks off, thick lines, the
    // value axis lower..upper.
    virtual void prepareChart(int channels, const QString& mainTitle, const QString& subTitle, double lower,
                              double upper) = 0;
    // Slots 0..count-1 of every channel hold no point afterwards.
    virtual void clearSlots(int count) = 0;
    // Every slot of every channel holds no point afterwards (Clear).
    virtual void resetPoints() = 0;
    virtual void setPoint(int channel, int slot, double x, double y) = 0;
    virtual void clearPoint(int channel, int slot) = 0;
    // X of a slot that holds a point, 0 for one that does not.
    virtual double pointX(int channel, int slot) const = 0;
    // Every channel drops its count oldest slots; the last count become empty.
    virtual void dropOldestPoints(int count) = 0;
    virtual void setTimeWindow(double left, double right) = 0;
    virtual void setValueRange(double lower, double upper) = 0;
    virtual void setRateText(const QString& text) = 0;
    virtual void setRunPauseEnabled(bool runEnabled, bool pauseEnabled) = 0;
    virtual void redraw() = 0;
};

// TfrmList: the recorded rows.
class ListView {
public:
    virtual ~ListView() = default;
    // Data rows that hold a recorded row (0 for the fresh or cleared table,
    // whose one data row is empty).
    virtual int recordedRows() const = 0;
    // Fills row 1 when it is empty, otherwise appends; the newest row stays in view.
    virtual void appendRow(const SampleRow& row) = 0;
    // Back to the header and one empty data row.
    virtual void clearRows() = 0;
    // False while the table is being replaced by a file: a row recorded then would be lost.
    virtual bool acceptsRows() const { return true; }
    virtual void setRateText(const QString& text) = 0;
    virtual void setRunPauseEnabled(bool runEnabled, bool pauseEnabled) = 0;
};

// TfrmLinkTest, as the search drives it.
class LinkTestView {
public:
    virtual ~LinkTestView() = default;
    virtual void clearResult() = 0;
    // Hides imgNoLink and Memo1, shows lblSearch and the busy pointer.
    virtual void searchStarted() = 0;
    virtual void setNoLinkShown(bool shown) = 0;
    virtual void addResultLine(const QString& line) = 0;
    // What is known of the ports the search could try (description, maker,
    // by-id names), for a tooltip.
    virtual void setPortDetails(const QString& text) { Q_UNUSED(text); }
    // Shows Memo1, hides lblSearch, gives the pointer back.
    virtual void searchEnded() = 0;
    virtual void closeLinkTest() = 0;
};

// TfrmMain's part: the link status field and message boxes.
class MainView {
public:
    virtual ~MainView() = default;
    virtual void setStatusText(const QString& text) = 0;
    // A message box the caller does not wait for ("No Link").
    virtual void showMessage(const QString& text) = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // Why the port cannot be used now, and which ports the search had to skip
    // and why; empty when all is well.
    virtual void setPortAdvice(const QString& text) { Q_UNUSED(text); }
};

} // namespace pellorvane
