/*
 * Builds the Schedule dialog and moves settings between monitoring::ScheduleSettings and its
 * boxes. setSettings fills the boxes and keeps a copy in m_settings. readBoxes reads the boxes
 * into a fresh value, checks each number and then the whole through validateScheduleSettings, and
 * replaces m_settings only when all pass. Arm and Save go through tryFinish, which sets the
 * outcome and accepts only on success; Cancel schedule accepts without reading. showEvent resets
 * the outcome to Closed on each showing, so ask can tell from outcome() how the modal run ended
 * and which settings to hand back.
 */
#include "ui_common/schedule_dialog.h"

#include "monitoring/value_text.h"
#include "ui_common/dialog_common.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Indexed by the current index of stopAfterUnit, so the order must match the items s, min and h
// added in the constructor.
constexpr qint64 kUnitSeconds[] = {1, 60, 3600}; // the items of stopAfterUnit
constexpr int kStartTimeStep = 60;               // a new start time: the next whole minute
constexpr int kNumberBoxWidth = 90;
constexpr int kFileBoxWidth = 380;               // a whole path with its fields in view

// Whole numbers only: a count of rows or minutes is never "1.5".
std::optional<qint64> readWhole(const QString& text)
{
    // Both stop boxes share the row limit as their upper bound; the callers turn away 0
    // themselves.
    return monitoring::parseWholeNumber(QStringView(text).trimmed(), 0, monitoring::kMaxStopAfterRows);
}

QString notAWholeNumber(const QString& field, const QString& text)
{
    // An empty box gets its own shorter message rather than quoting empty text.
    if (text.trimmed().isEmpty())
        return QStringLiteral("%1: a whole number is needed.").arg(field);
    return QStringLiteral("%1: \"%2\" is not a whole number from 1 to %3.")
        .arg(field, text.trimmed())
        .arg(monitoring::kMaxStopAfterRows);
}

} // namespace

ScheduleDialog::ScheduleDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Schedule"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* start = new QGroupBox(QStringLiteral("Start"), this);
    auto* startRow = new QHBoxLayout(start);
    startAtOnce = new QRadioButton(QStringLiteral("At once"), start);
    startAt = new QRadioButton(QStringLiteral("At"), start);
    startTime = new QDateTimeEdit(start);
    startTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    startTime->setCalendarPopup(true);
    auto* startGroup = new QButtonGroup(this);
    startGroup->addButton(startAtOnce);
    startGroup->addButton(startAt);
    startRow->addWidget(startAtOnce);
    startRow->addWidget(startAt);
    startRow->addWidget(startTime);
    startRow->addStretch();
    // Only startAt is connected: the two radio buttons are exclusive in their group, so its
    // toggled signal fires whichever of them is clicked.
    connect(startAt, &QRadioButton::toggled, this, &ScheduleDialog::updateEnabled);
    layout->addWidget(start);

    // Both stops may be set (whichever comes first); neither: it never stops by itself.
    auto* stop = new QGroupBox(QStringLiteral("Stop (whichever comes first; none: never)"), this);
    auto* stopGrid = new QGridLayout(stop);
    stopAfter = new QCheckBox(QStringLiteral("After"), stop);
    stopAfterValue = new QLineEdit(stop);
    stopAfterUnit = new QComboBox(stop);
    stopAfterUnit->addItems({QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h")});
    stopAfterRows = new QCheckBox(QStringLiteral("After"), stop);
    stopAfterRowsValue = new QLineEdit(stop);
    stopAfterValue->setMaximumWidth(kNumberBoxWidth);
    stopAfterRowsValue->setMaximumWidth(kNumberBoxWidth);
    stopGrid->addWidget(stopAfter, 0, 0);
    stopGrid->addWidget(stopAfterValue, 0, 1);
    stopGrid->addWidget(stopAfterUnit, 0, 2);
    stopGrid->addWidget(stopAfterRows, 1, 0);
    stopGrid->addWidget(stopAfterRowsValue, 1, 1);
    stopGrid->addWidget(new QLabel(QStringLiteral("rows"), stop), 1, 2);
    stopGrid->setColumnStretch(3, 1);
    connect(stopAfter, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabled);
    connect(stopAfterRows, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabled);
    layout->addWidget(stop);

    auto* file = new QGroupBox(QStringLiteral("Table file"), this);
    auto* fileGrid = new QGridLayout(file);
    saveTo = new QLineEdit(file);
    saveTo->setMinimumWidth(kFileBoxWidth);
    browse = new QPushButton(QStringLiteral("Browse…"), file);
    patternHint = new QLabel(QStringLiteral("%Y year, %m month, %d day, %H hour, %M minute, %S second of the "
                                            "start; the extension chooses the format, as Save does."),
                             file);
    patternHint->setWordWrap(true);
    autosave = new QCheckBox(QStringLiteral("Autosave every"), file);
    autosaveMinutes = new QLineEdit(file);
    autosaveMinutes->setMaximumWidth(kNumberBoxWidth);
    fileGrid->addWidget(new QLabel(QStringLiteral("Save to"), file), 0, 0);
    fileGrid->addWidget(saveTo, 0, 1, 1, 2);
    fileGrid->addWidget(browse, 0, 3);
    fileGrid->addWidget(patternHint, 1, 1, 1, 3);
    fileGrid->addWidget(autosave, 2, 0);
    fileGrid->addWidget(autosaveMinutes, 2, 1);
    fileGrid->addWidget(new QLabel(QStringLiteral("minutes"), file), 2, 2);
    fileGrid->setColumnStretch(2, 1);
    connect(browse, &QPushButton::clicked, this, &ScheduleDialog::browseFile);
    connect(autosave, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabled);
    layout->addWidget(file);

    state = new QLabel(this);
    state->setWordWrap(true);
    layout->addWidget(state);

    auto* buttons = new QHBoxLayout;
    armButton = new QPushButton(QStringLiteral("Arm"), this);
    armButton->setDefault(true);
    armButton->setToolTip(QStringLiteral("Keep these settings and start the schedule"));
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setToolTip(QStringLiteral("Keep these settings for later without starting the schedule"));
    cancelScheduleButton = new QPushButton(QStringLiteral("Cancel schedule"), this);
    cancelScheduleButton->setToolTip(QStringLiteral("Stop waiting or recording by the schedule; nothing is saved"));
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(cancelScheduleButton);
    buttons->addStretch();
    buttons->addWidget(armButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(armButton, &QPushButton::clicked, this, [this] { tryFinish(Outcome::Armed); });
    connect(saveButton, &QPushButton::clicked, this, [this] { tryFinish(Outcome::Saved); });
    // Cancel schedule accepts without reading the boxes, so the settings stay as given even when a
    // box holds bad text.
    connect(cancelScheduleButton, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::CancelSchedule;
        accept();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // m_settings is default-constructed here, so the boxes start from default settings; the empty
    // state text shows the idle message and disables Cancel schedule.
    setSettings(m_settings);
    setState(QString(), false);
}

void ScheduleDialog::setSettings(const monitoring::ScheduleSettings& settings)
{
    m_settings = settings;
    startAt->setChecked(settings.startAt.has_value());
    startAtOnce->setChecked(!settings.startAt);
    if (settings.startAt) {
        startTime->setDateTime(*settings.startAt);
    } else {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Rounds up to the next whole minute: with now = 1000, 1000 % 60 is 40, so the edit shows
        // 1000 - 40 + 60 = 1020; a time already on the minute moves a full minute on.
        startTime->setDateTime(QDateTime::fromSecsSinceEpoch(now - now % kStartTimeStep + kStartTimeStep));
    }

    stopAfter->setChecked(settings.stopAfterSeconds.has_value());
    // With no stop time set, the boxes still show one hour, ready for when the box is ticked.
    const qint64 seconds = settings.stopAfterSeconds.value_or(3600);
    int unit = 0;
    // Picks the largest unit that divides the seconds evenly, trying hours first: 7200 shows as 2
    // h, 5400 as 90 min, and 90 as 90 s.
    for (int i = 2; i > 0; --i) {
        if (seconds % kUnitSeconds[i] == 0) {
            unit = i;
            break;
        }
    }
    stopAfterValue->setText(QString::number(seconds / kUnitSeconds[unit]));
    stopAfterUnit->setCurrentIndex(unit);
    stopAfterRows->setChecked(settings.stopAfterRows.has_value());
    // An unset row count leaves the box empty rather than suggesting a number.
    stopAfterRowsValue->setText(settings.stopAfterRows ? QString::number(*settings.stopAfterRows) : QString());
    saveTo->setText(settings.saveTo);
    autosave->setChecked(settings.autosaveMinutes.has_value());
    // Autosave shows 10 minutes when unset, ready for when the box is ticked.
    autosaveMinutes->setText(QString::number(settings.autosaveMinutes.value_or(10)));
    // setChecked emits toggled only when a tick changes, so this call is what sets the enabled
    // state for the boxes whose ticks stayed the same.
    updateEnabled();
}

void ScheduleDialog::setState(const QString& text, bool running)
{
    state->setText(text.isEmpty() ? QStringLiteral("No schedule is running.") : text);
    cancelScheduleButton->setEnabled(running);
}

bool ScheduleDialog::readBoxes(QString* error)
{
    // error may be null; the message is then dropped and only the false return reports the
    // failure.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // Fields whose box is unticked stay empty in next, so switching a box off clears that setting
    // rather than keeping the old value.
    monitoring::ScheduleSettings next;
    if (startAt->isChecked()) {
        // Whole seconds: the edit shows no milliseconds.
        QDateTime at = startTime->dateTime();
        at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
        next.startAt = at;
    }
    if (stopAfter->isChecked()) {
        const std::optional<qint64> value = readWhole(stopAfterValue->text());
        if (!value || *value == 0)
            return fail(notAWholeNumber(QStringLiteral("Stop after"), stopAfterValue->text()));
        // The clamp keeps an index of -1 (no item chosen) inside the table; 5 with min gives 300
        // seconds.
        next.stopAfterSeconds = *value * kUnitSeconds[std::clamp(stopAfterUnit->currentIndex(), 0, 2)];
    }
    if (stopAfterRows->isChecked()) {
        const std::optional<qint64> rows = readWhole(stopAfterRowsValue->text());
        if (!rows || *rows == 0)
            return fail(notAWholeNumber(QStringLiteral("Stop after rows"), stopAfterRowsValue->text()));
        next.stopAfterRows = *rows;
    }
    // Only trimmed: readBoxes itself puts no condition on the path.
    next.saveTo = saveTo->text().trimmed();
    if (autosave->isChecked()) {
        // Autosave has its own range, 1 to kMaxAutosaveMinutes, so here 0 fails in the parse
        // itself.
        const std::optional<qint64> minutes =
            monitoring::parseWholeNumber(QStringView(autosaveMinutes->text()).trimmed(), 1,
                                         monitoring::kMaxAutosaveMinutes);
        if (!minutes) {
            return fail(QStringLiteral("Autosave every: \"%1\" is not a whole number of minutes from 1 to %2.")
                            .arg(autosaveMinutes->text().trimmed())
                            .arg(monitoring::kMaxAutosaveMinutes));
        }
        next.autosaveMinutes = static_cast<int>(*minutes);
    }
    // Each field is acceptable on its own by now; this checks how they fit together, and its
    // message is shown as it stands.
    const QString problem = monitoring::validateScheduleSettings(next);
    if (!problem.isEmpty())
        return fail(problem);
    // The only place m_settings changes after construction apart from setSettings, and it is
    // reached only after every check has passed.
    m_settings = next;
    return true;
}

bool ScheduleDialog::tryFinish(Outcome outcome)
{
    QString error;
    if (!readBoxes(&error)) {
        // The dialog stays open with the boxes as the user left them, so the named box can be
        // corrected.
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    m_outcome = outcome;
    accept();
    return true;
}

ScheduleDialog::Answer ScheduleDialog::ask(QWidget* parent, const monitoring::ScheduleSettings& settings,
                                           const QString& stateText, bool running)
{
    ScheduleDialog dialog(parent);
    dialog.setSettings(settings);
    dialog.setState(stateText, running);
    dialog.exec();
    // Only Saved and Armed have read the boxes; Closed and CancelSchedule hand back the settings
    // that were passed in.
    const bool read = dialog.outcome() == Outcome::Saved || dialog.outcome() == Outcome::Armed;
    return {dialog.outcome(), read ? dialog.settings() : settings};
}

void ScheduleDialog::showEvent(QShowEvent* event)
{
    // Reset on each showing, so that Esc, Close or the close box, which reach reject without
    // setting an outcome, report Closed rather than the outcome of an earlier run.
    m_outcome = Outcome::Closed;
    QDialog::showEvent(event);
}

void ScheduleDialog::browseFile()
{
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save the table to"), saveTo->text().trimmed(),
                                                QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    // A picked name gets the start time in it, so one run never meets the file of the one before.
    if (!file.contains(u'%')) {
        const QFileInfo info(file);
        const qsizetype dot = info.fileName().lastIndexOf(u'.');
        // The stamp goes before the extension: /data/run.csv becomes /data/run-%Y%m%d-%H%M%S.csv.
        // A name with no dot, or whose only dot comes first as in .log, gets the stamp at its end.
        const qsizetype at = dot > 0 ? file.size() - info.fileName().size() + dot : file.size();
        file.insert(at, QStringLiteral("-%Y%m%d-%H%M%S"));
    }
    saveTo->setText(file);
}

void ScheduleDialog::updateEnabled()
{
    // Disabled boxes keep their text, so unticking and ticking again brings the value back;
    // readBoxes reads only the ticked ones.
    startTime->setEnabled(startAt->isChecked());
    stopAfterValue->setEnabled(stopAfter->isChecked());
    stopAfterUnit->setEnabled(stopAfter->isChecked());
    stopAfterRowsValue->setEnabled(stopAfterRows->isChecked());
    autosaveMinutes->setEnabled(autosave->isChecked());
}

} // namespace ui
