/*
 * Implements the shared graph window and the Range command's reading of the scale dialog.
 * askValueRange fills the dialog with the current limits, shows it, and passes the typed texts to
 * readDecimal or readWhole, which build the ValueRange the caller applies. ChartWindow puts the
 * chart in a vertical layout and creates the button row on the first tool button. It keeps the
 * optional menu actions and the Undo Zoom button in step with the chart's line type, point marks
 * and zoom state.
 */
#include "ui_common/chart_window.h"

#include "files/number_text.h"
#include "ui_common/chart.h"
#include "ui_common/dialog_common.h"
#include "ui_common/edit_title_dialog.h"
#include "ui_common/range_rule.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace ui {

namespace {

// Truncated towards zero; a limit beyond 64 bits is still written, not wrapped.
QString wholeText(double v)
{
    // The 9.0e18 bound keeps the cast inside long long, whose largest value is about 9.22e18; -3.7
    // gives "-3", while 1.0e19 takes the 'f' path and prints its digits with no decimal point.
    const double t = std::trunc(v);
    if (std::fabs(t) < 9.0e18)
        return QString::number(static_cast<long long>(t));
    return QString::number(t, 'f', 0);
}

// General format without trailing zeros: 1370, 12.5.
QString generalText(double v)
{
    // Fifteen significant digits: 1370.0 prints as "1370" and 12.5 as "12.5".
    return QString::number(v, 'g', 15);
}

// The maximum is read first, and a failure stops there: the error names the maximum's text and
// lower stays empty. A failing minimum still leaves upper set. An empty fits accepts every parsed
// number.
ValueRange readDecimal(const ScaleValues& values, const std::function<bool(double)>& fits)
{
    ValueRange range;
    range.answered = true;
    // A number refused by fits is treated like unreadable text, so both get the same message.
    const auto read = [&fits](const QString& text) -> std::optional<double> {
        const std::optional<double> value = files::parseTypedNumber(text);
        if (value && fits && !fits(*value))
            return std::nullopt;
        return value;
    };
    const auto failed = [](const QString& text) {
        return QStringLiteral("'%1' is not a valid floating point value").arg(text);
    };
    range.upper = read(values.maximum);
    if (!range.upper) {
        range.error = failed(values.maximum);
        return range;
    }
    range.lower = read(values.minimum);
    if (!range.lower)
        range.error = failed(values.minimum);
    return range;
}

// Either both limits come back or neither, and the maximum is parsed first. Limits typed backwards
// are reordered: maximum 10 and minimum 50 give upper 50 and lower 10.
ValueRange readWhole(const ScaleValues& values)
{
    ValueRange range;
    range.answered = true;
    int upper = 0;
    int lower = 0;
    for (const auto& [text, value] : {std::pair{&values.maximum, &upper}, std::pair{&values.minimum, &lower}}) {
        if (!parseWholeNumber(*text, value)) {
            range.error = QStringLiteral("'%1' is not a valid integer value").arg(*text);
            return range;
        }
    }
    if (lower > upper)
        std::swap(lower, upper);
    range.upper = upper;
    range.lower = lower;
    return range;
}

} // namespace

// Decimal entry fills the boxes truncated, so 12.9 shows as "12". A dialog closed without OK
// returns a default ValueRange, with answered false.
ValueRange askValueRange(TfrmSetupScale& dialog, double upper, double lower, RangeEntry entry,
                         const std::function<bool(double)>& fits)
{
    const bool decimal = entry == RangeEntry::Decimal;
    const ScaleValues values = decimal ? dialog.askScale(wholeText(upper), wholeText(lower))
                                       : dialog.askScale(generalText(upper), generalText(lower));
    if (values.result != DialogResult::Ok)
        return {};
    return decimal ? readDecimal(values, fits) : readWhole(values);
}

ChartWindow::ChartWindow(QWidget* parent)
    : QMainWindow(parent)
{
    auto* central = new QWidget(this);
    m_layout = new QVBoxLayout(central);
    m_layout->setContentsMargins(0, 0, 0, 0);
    PESGraph1 = new Chart(central);
    PESGraph1->setObjectName(QStringLiteral("PESGraph1"));
    m_layout->addWidget(PESGraph1, 1);
    setCentralWidget(central);
    // A zoom by the user enables Undo Zoom and is passed on as the window's own zoomedIn.
    connect(PESGraph1, &Chart::zoomedIn, this, [this] {
        setUndoZoomEnabled(true);
        emit zoomedIn();
    });
}

void ChartWindow::setDialogs(TfrmSetupScale* scaleDialog, TfrmEditTitle* titleDialog)
{
    m_scaleDialog = scaleDialog;
    m_titleDialog = titleDialog;
}

// Made on first use and inserted at index 0, so the row sits above the chart even though the chart
// was added first.
QHBoxLayout* ChartWindow::toolRow()
{
    if (!m_tools) {
        m_tools = new QHBoxLayout;
        // Buttons keep a little room from the window's edges; a bare chart fills the window.
        m_layout->setContentsMargins(2, 2, 2, 2);
        m_layout->insertLayout(0, m_tools);
    }
    return m_tools;
}

QPushButton* ChartWindow::addToolButton(const QString& text, const QString& hint, const char* name)
{
    return ui::addToolButton(centralWidget(), toolRow(), text, hint, name);
}

void ChartWindow::addPrintMenu(bool atOnce)
{
    QMenu* print = menuBar()->addMenu(QStringLiteral("&Print"));
    mnuPrint = print->addAction(QStringLiteral("&Print"), this,
                                atOnce ? &ChartWindow::printAtOnce : &ChartWindow::printWithDialog);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setStatusTip(QStringLiteral("PRINT"));
}

// Exactly one of Thin and Thick starts checked; any type other than ThickSolid counts as thin.
void ChartWindow::addOptionMenu(LineType line, bool marks)
{
    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    QMenu* lines = option->addMenu(QStringLiteral("&Line"));
    mnuThin = lines->addAction(QStringLiteral("&Thin"), this, &ChartWindow::mnuThinClick);
    mnuThick = lines->addAction(QStringLiteral("Thick"), this, &ChartWindow::mnuThickClick);
    mnuThin->setObjectName(QStringLiteral("mnuThin"));
    mnuThick->setObjectName(QStringLiteral("mnuThick"));
    mnuThin->setCheckable(true);
    mnuThick->setCheckable(true);
    mnuThick->setChecked(line == LineType::ThickSolid);
    mnuThin->setChecked(line != LineType::ThickSolid);
    mnuMarkData = option->addAction(QStringLiteral("&Mark Data"), this, &ChartWindow::mnuMarkDataClick);
    mnuMarkData->setObjectName(QStringLiteral("mnuMarkData"));
    mnuMarkData->setStatusTip(QStringLiteral("mark data-points with a small circle"));
    mnuMarkData->setCheckable(true);
    mnuMarkData->setChecked(marks);
}

// The menu entry and the button share UndoZoomClick, and both start enabled only if the chart is
// already zoomed.
void ChartWindow::addUndoZoom(QPushButton* button)
{
    UndoZoom1 = menuBar()->addAction(QStringLiteral("&Undo Zoom"), this, &ChartWindow::UndoZoomClick);
    UndoZoom1->setObjectName(QStringLiteral("UndoZoom1"));
    m_undoZoomButton = button;
    connect(button, &QPushButton::clicked, this, &ChartWindow::UndoZoomClick);
    setUndoZoomEnabled(PESGraph1->isZoomed());
}

void ChartWindow::addTitleCommand(const char* objectName)
{
    mnuTitle = menuBar()->addAction(QStringLiteral("&Title"), this, &ChartWindow::mnuTitleClick);
    mnuTitle->setObjectName(QString::fromLatin1(objectName));
}

// Either control may be null, so a window without Undo Zoom is left untouched.
void ChartWindow::setUndoZoomEnabled(bool enabled)
{
    if (UndoZoom1)
        UndoZoom1->setEnabled(enabled);
    if (m_undoZoomButton)
        m_undoZoomButton->setEnabled(enabled);
}

// Sets every line and the check marks but does not redraw; the menu handlers redraw after calling
// it.
void ChartWindow::setLineStyle(LineType type)
{
    PESGraph1->setAllLineTypes(type);
    const bool thick = type == LineType::ThickSolid;
    if (mnuThick)
        mnuThick->setChecked(thick);
    if (mnuThin)
        mnuThin->setChecked(!thick);
}

void ChartWindow::setMarkPoints(bool on)
{
    PESGraph1->setMarkPoints(on);
    if (mnuMarkData)
        mnuMarkData->setChecked(on);
}

void ChartWindow::mnuThinClick()
{
    setLineStyle(LineType::ThinSolid);
    PESGraph1->redraw();
}

void ChartWindow::mnuThickClick()
{
    setLineStyle(LineType::ThickSolid);
    PESGraph1->redraw();
}

// Toggles from the chart's own state, not the action's check mark, which setMarkPoints then brings
// in line.
void ChartWindow::mnuMarkDataClick()
{
    setMarkPoints(!PESGraph1->markPoints());
    PESGraph1->redraw();
}

// Without a title dialog from setDialogs the command does nothing; Cancel leaves both titles
// unchanged.
void ChartWindow::mnuTitleClick()
{
    if (!m_titleDialog)
        return;
    const TitleValues values = m_titleDialog->askTitles(PESGraph1->mainTitle(), PESGraph1->subTitle());
    if (values.result != DialogResult::Ok)
        return;
    PESGraph1->setSubTitle(values.subTitle);
    PESGraph1->setMainTitle(values.mainTitle);
    PESGraph1->redraw();
}

void ChartWindow::UndoZoomClick()
{
    PESGraph1->undoZoom();
    setUndoZoomEnabled(false);
}

void ChartWindow::printWithDialog()
{
    PESGraph1->printDialog();
}

void ChartWindow::printAtOnce()
{
    // A failed print is reported through the message signal, for the window's owner to show.
    if (!PESGraph1->printNow())
        emit message(QStringLiteral("The graph could not be printed: no printer is ready. "
                                    "Check the printer and try again."));
}

// No fits check is passed, so Decimal entry takes any number the parser reads.
ValueRange ChartWindow::askRange(RangeEntry entry, double upper, double lower)
{
    if (!m_scaleDialog)
        return {};
    return askValueRange(*m_scaleDialog, upper, lower, entry);
}

} // namespace ui
