#pragma once

// Chart widget of both programs: subsets of point slots with date-time X
// (OLE days) and single-precision Y, drawn with QCustomPlot.
//
// Writing points only marks the chart dirty; one coalescing timer replots it
// (or call redraw() to replot at once). A slot that was not written since the
// last reset, and a point whose Y is kNullValue, is not drawn and breaks the line.

#include "ui_common/chart_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPixmap>
#include <QWidget>

class QCustomPlot;
class QCPGraph;
class QCPItemText;
class QCPItemStraightLine;
class QCPLayoutGrid;
class QCPTextElement;
class QCPLegend;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTimer;
class QMouseEvent;

namespace ui {

// OLE day count (files/ole_time.h) to the key of the chart's time axis and
// back. The axis shows keys as UTC, so the wall-clock time of the day count is
// shown unchanged, whatever the time zone.
double oleToAxisKey(double oleDays);
double axisKeyToOle(double key);

// A horizontal line at a value (an alarm limit), with its label at the right.
struct LimitLine {
    double value = 0;
    QString label; // "High 30 °C"
    bool operator==(const LimitLine&) const = default;
};

class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    // --- subsets and point slots ---------------------------------------
    void setSubsetCount(int count);
    int subsetCount() const;
    // Slots per subset; growing adds empty slots, shrinking cuts the last ones.
    void setPointCount(int count);
    int pointCount() const;

    // False (and nothing written) for an index out of range.
    bool setPoint(int subset, int slot, double xOle, float y);
    void clearPoint(int subset, int slot);
    bool hasPoint(int subset, int slot) const;
    double pointX(int subset, int slot) const;   // 0 for an empty slot
    float pointY(int subset, int slot) const;    // 0 for an empty slot

    // Every slot of the subset becomes empty: nothing of an earlier recording stays visible.
    void resetSubset(int subset);
    void resetSubsets();
    // Every subset: slots move `count` places towards slot 0, the last `count` become empty.
    void dropOldest(int count = 100);

    void setSubsetLabel(int subset, const QString& label);
    QString subsetLabel(int subset) const;
    void setSubsetColor(int subset, const QColor& color);
    QColor subsetColor(int subset) const;
    void setSubsetLineType(int subset, LineType type);
    LineType subsetLineType(int subset) const;
    void setAllLineTypes(LineType type);

    // --- look -----------------------------------------------------------
    void setMainTitle(const QString& text);
    QString mainTitle() const;
    void setSubTitle(const QString& text);
    QString subTitle() const;
    void setXAxisLabel(const QString& text);
    QString xAxisLabel() const;
    void setYAxisLabel(const QString& text);
    QString yAxisLabel() const;

    void setPlottingMethod(PlottingMethod method);
    PlottingMethod plottingMethod() const;
    void setMarkPoints(bool on);
    bool markPoints() const;
    void setGrid(bool xAxis, bool yAxis);
    bool gridX() const;
    bool gridY() const;
    void setShowLegend(bool on);
    bool showLegend() const;
    void setYAxisColor(const QColor& color);
    QColor yAxisColor() const;

    // --- scaling (X in OLE days) -----------------------------------------
    void setManualScaleX(bool manual);
    void setManualMinX(double v);
    void setManualMaxX(double v);
    void setManualRangeX(double min, double max); // also switches X to manual
    bool manualScaleX() const;
    double manualMinX() const;
    double manualMaxX() const;
    void setManualScaleY(bool manual);
    void setManualMinY(double v);
    void setManualMaxY(double v);
    void setManualRangeY(double min, double max);
    bool manualScaleY() const;
    double manualMinY() const;
    double manualMaxY() const;
    // Range currently shown (after zoom), X in OLE days.
    double visibleMinX() const;
    double visibleMaxX() const;
    double visibleMinY() const;
    double visibleMaxY() const;

    // --- zoom ---------------------------------------------------------------
    void setZoomMode(ZoomMode mode);
    ZoomMode zoomMode() const;
    // Zoom to a rectangle in widget pixels, as a mouse drag does; emits zoomedIn.
    void zoomToPixelRect(const QRect& rect);
    bool isZoomed() const;
    void undoZoom();

    // --- annotations ------------------------------------------------------
    void setAnnotation(int index, const VertLineAnnotation& annotation);
    VertLineAnnotation annotation(int index) const; // default for an unknown index
    int annotationCount() const;
    void clearAnnotations();
    void setShowAnnotations(bool on);
    bool showAnnotations() const;

    // --- alarms -------------------------------------------------------------
    // Dashed lines across the plot, in the Y unit the chart shows; not data,
    // not in the saved state.  Automatic Y scaling takes in a limit that lies
    // near the data (no farther from it than the data's own span, at least
    // one degree), so the user sees how close the value is; a far one would
    // squeeze the data to a flat line and stays outside until the value comes near.
    void setLimitLines(const QList<LimitLine>& lines);
    QList<LimitLine> limitLines() const { return m_limitLines; }
    // While ringing, the subset's line and marks are drawn in the alarm
    // colour, one pixel wider; its own colour comes back after.
    void setSubsetAlarm(int subset, bool ringing);
    bool subsetAlarm(int subset) const;
    static QColor alarmColor();
    static QColor limitLineColor();

    // --- cursor prompt ----------------------------------------------------
    void setCursorPromptTracking(bool on);
    bool cursorPromptTracking() const;
    // Prompt for a position in axis coordinates (key, value); uses locale().
    QString cursorPromptText(double axisKey, double value) const;
    bool cursorPromptVisible() const;

    // --- customization ----------------------------------------------------
    void setAllowCustomization(bool on);
    bool allowCustomization() const;
    // Modal dialog; applies the values on OK. Emits customizeDialogClosed.
    bool customize();

    // --- printing (landscape) ------------------------------------------------
    bool printDialog();                       // false when the user cancelled
    bool printNow();                          // default printer, no dialog
    bool printTo(QPagedPaintDevice& device);  // also QPrinter, QPdfWriter

    // --- state --------------------------------------------------------------
    QByteArray saveState() const;
    // On failure the chart stays as it was and `error` says why.
    bool restoreState(const QByteArray& bytes, QString* error = nullptr);

    // --- redraw ---------------------------------------------------------------
    bool isDirty() const;
    void redraw();          // rebuild and replot now
    void scheduleRedraw();  // rebuild and replot once, soon
    QPixmap toPixmap(int width, int height);

    const ChartModel& model() const { return m_model; }
    QCustomPlot* plot() const { return m_plot; }

signals:
    void zoomedIn();
    void customizeDialogClosed(bool accepted);
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markDirty();
    void markLookDirty();
    void applyLook();
    void rebuildGraphs();
    void applyFullView();
    void updateMarkSpacing();
    void rebuildAnnotations();
    void rebuildLimitLines();
    void layoutHeader();
    void onSelectionAccepted(const QRect& rect);
    void onMouseMove(QMouseEvent* event);
    void hidePrompt();
    void paintForPrint(QPainter& painter, const QRect& target);

    ChartModel m_model;
    QCustomPlot* m_plot = nullptr;
    QCPLayoutGrid* m_header = nullptr;
    QCPTextElement* m_mainTitle = nullptr;
    QCPTextElement* m_subTitle = nullptr;
    QCPLegend* m_legend = nullptr;
    QCPLayoutGrid* m_legendRow = nullptr; // centres the legend between two spacers
    QCPItemText* m_prompt = nullptr;
    std::vector<QCPGraph*> m_graphs;
    std::vector<QCPItemStraightLine*> m_annotationLines;
    std::vector<QCPItemText*> m_annotationTexts;
    QList<LimitLine> m_limitLines;
    std::vector<QCPItemStraightLine*> m_limitItems;
    std::vector<QCPItemText*> m_limitTexts;
    std::vector<bool> m_alarmSubsets;
    QTimer* m_redrawTimer = nullptr;
    bool m_dataDirty = true;
    bool m_lookDirty = true;
    bool m_zoomed = false;
};

} // namespace ui
