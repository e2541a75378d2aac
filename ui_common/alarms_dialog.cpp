/*
 * Builds the alarm-settings form and converts between its widgets and the AlarmSettings value kept
 * in m_settings. setSettings writes a value into the boxes. readBoxes parses every box into a copy
 * and commits it only when every box parses and validateAlarmSettings reports no problem.
 * tryAccept wraps readBoxes for the OK button. updateEnabled greys out the number boxes whose
 * check box is off and runs after each fill and each toggle. The static ask runs the whole cycle
 * modally and returns the committed value.
 */
#include "ui_common/alarms_dialog.h"

#include "ui_common/dialog_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

using monitoring::Channel;
using monitoring::Unit;

// This order sets the row order in the grid and the order in which readBoxes checks the limits, so
// a bad T1 box is reported before any T2 box.
constexpr Channel kChannels[] = {Channel::T1, Channel::T2};
constexpr int kNumberBoxWidth = 90; // room for "-1234.56"

QComboBox* unitBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // Each item carries its Unit as int data, which setSettings looks up with findData and
    // readBoxes casts back.
    box->addItem(QStringLiteral("°C"), static_cast<int>(Unit::Celsius));
    box->addItem(QStringLiteral("°F"), static_cast<int>(Unit::Fahrenheit));
    return box;
}

// A blank box gets its own wording; otherwise the trimmed text is quoted. For example, field
// "Delay" with text " x " gives: Delay: "x" is not a number.
QString notANumber(const QString& field, const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("%1: a number is needed.").arg(field);
    return QStringLiteral("%1: \"%2\" is not a number.").arg(field, text.trimmed());
}

} // namespace

AlarmsDialog::AlarmsDialog(bool twoChannels, QWidget* parent) : QDialog(parent), m_twoChannels(twoChannels)
{
    setWindowTitle(QStringLiteral("Alarms"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* limits = new QGroupBox(QStringLiteral("Limits"), this);
    auto* grid = new QGridLayout(limits);
    int row = 0;
    for (Channel channel : kChannels) {
        // Rows are stored by channelIndex rather than by loop position, so lookups in the other
        // methods agree with the model's channel numbering.
        ChannelRows& rows = channelRows[static_cast<size_t>(monitoring::channelIndex(channel))];
        rows.name = new QLabel(monitoring::channelName(channel), limits);
        grid->addWidget(rows.name, row, 0);
        // Each channel takes two grid rows, high then low. The channel's name label shares the
        // high row.
        for (LimitRow* limit : {&rows.high, &rows.low}) {
            const bool high = limit == &rows.high;
            limit->on = new QCheckBox(high ? QStringLiteral("High limit") : QStringLiteral("Low limit"), limits);
            limit->value = new QLineEdit(limits);
            limit->value->setMaximumWidth(kNumberBoxWidth);
            limit->unit = unitBox(limits);
            grid->addWidget(limit->on, row, 1);
            grid->addWidget(limit->value, row, 2);
            grid->addWidget(limit->unit, row, 3);
            connect(limit->on, &QCheckBox::toggled, this, &AlarmsDialog::updateEnabled);
            // Hidden T2 widgets are still created, so every pointer in channelRows is valid in
            // setSettings, readBoxes and updateEnabled.
            if (channel == Channel::T2 && !twoChannels) {
                for (QWidget* w : {static_cast<QWidget*>(limit->on), static_cast<QWidget*>(limit->value),
                                   static_cast<QWidget*>(limit->unit)})
                    w->setVisible(false);
            }
            ++row;
        }
        if (channel == Channel::T2 && !twoChannels)
            rows.name->setVisible(false);
    }
    // With one channel its name says nothing.
    channelRows[0].name->setVisible(twoChannels);
    // Column 4 is empty and takes the extra width, which keeps the limit widgets packed to the
    // left.
    grid->setColumnStretch(4, 1);
    layout->addWidget(limits);

    auto* general = new QGroupBox(QStringLiteral("When an alarm rings"), this);
    auto* form = new QGridLayout(general);
    hysteresis = new QLineEdit(general);
    delay = new QLineEdit(general);
    sensor = new QCheckBox(QStringLiteral("Sensor fault (OPEN, OL)"), general);
    link = new QCheckBox(QStringLiteral("Link lost for"), general);
    linkSeconds = new QLineEdit(general);
    for (QLineEdit* box : {hysteresis, delay, linkSeconds})
        box->setMaximumWidth(kNumberBoxWidth);
    form->addWidget(new QLabel(QStringLiteral("Hysteresis"), general), 0, 0);
    form->addWidget(hysteresis, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("degrees: back inside by this much before it rings again"), general),
                    0, 2);
    form->addWidget(new QLabel(QStringLiteral("Delay"), general), 1, 0);
    form->addWidget(delay, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("seconds outside before it rings"), general), 1, 2);
    form->addWidget(sensor, 2, 0, 1, 3);
    form->addWidget(link, 3, 0);
    form->addWidget(linkSeconds, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("seconds"), general), 3, 2);
    form->setColumnStretch(2, 1);
    connect(link, &QCheckBox::toggled, this, &AlarmsDialog::updateEnabled);
    layout->addWidget(general);

    auto* commandRow = new QHBoxLayout;
    command = new QLineEdit(this);
    command->setPlaceholderText(QStringLiteral("a program run on each event (none when empty)"));
    browse = new QPushButton(QStringLiteral("Browse…"), this);
    commandRow->addWidget(new QLabel(QStringLiteral("Command"), this));
    commandRow->addWidget(command, 1);
    commandRow->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, &AlarmsDialog::browseCommand);
    layout->addLayout(commandRow);

    // The disconnect below shows that OK arrives connected straight to accept. That link is cut,
    // and tryAccept takes its place.
    addOkCancelRow(this, layout, okButton, cancelButton);
    // OK reads the boxes first; a wrong one keeps the dialog open.
    disconnect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(okButton, &QPushButton::clicked, this, &AlarmsDialog::tryAccept);

    // The boxes are filled from the default-constructed m_settings, so every box has text even if
    // no caller ever calls setSettings.
    setSettings(m_settings);
}

void AlarmsDialog::setSettings(const monitoring::AlarmSettings& settings)
{
    m_settings = settings;
    // Numbers are written with the dialog's locale, the same one readBoxes reads them back with,
    // so the decimal separators agree.
    const QLocale loc = locale();
    for (Channel channel : kChannels) {
        const monitoring::ChannelLimits& limits = settings.limits(channel);
        ChannelRows& rows = channelRows[static_cast<size_t>(monitoring::channelIndex(channel))];
        // Each pair binds a widget row to the model limit it shows, so the high and low limits
        // share one loop body.
        for (auto [row, limit] : {std::pair{&rows.high, &limits.high}, std::pair{&rows.low, &limits.low}}) {
            row->on->setChecked(limit->on);
            // A limit never set shows an empty box rather than a made-up 0.
            row->value->setText(limit->on || limit->value != 0 ? typedNumberText(limit->value, loc) : QString());
            row->unit->setCurrentIndex(row->unit->findData(static_cast<int>(limit->unit)));
        }
    }
    hysteresis->setText(typedNumberText(settings.hysteresis, loc));
    delay->setText(typedNumberText(settings.delaySeconds, loc));
    sensor->setChecked(settings.sensorAlarm);
    link->setChecked(settings.linkAlarm);
    linkSeconds->setText(typedNumberText(settings.linkSeconds, loc));
    command->setText(settings.command);
    // setChecked emits toggled only when the state actually changes, so the enabled states are
    // brought in line here explicitly.
    updateEnabled();
}

bool AlarmsDialog::readBoxes(QString* error)
{
    const QLocale loc = locale();
    // The method works on a copy, and every failure returns before m_settings is assigned.
    monitoring::AlarmSettings next = m_settings;
    // The message is written only when the caller gave a place for it. The lambda always yields
    // false, so each check can return it directly.
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };

    for (Channel channel : kChannels) {
        if (channel == Channel::T2 && !m_twoChannels)
            continue; // not shown: kept as it was
        monitoring::ChannelLimits& limits = next.limits(channel);
        const ChannelRows& rows = channelRows[static_cast<size_t>(monitoring::channelIndex(channel))];
        for (auto [row, limit] : {std::pair{&rows.high, &limits.high}, std::pair{&rows.low, &limits.low}}) {
            // The on state and the unit are stored before the number is read, so a limit that is
            // off with an unreadable number still keeps the new check state and unit.
            limit->on = row->on->isChecked();
            limit->unit = static_cast<Unit>(row->unit->currentData().toInt());
            // A box that does not read as a number is an error only for a limit that is on.
            const std::optional<double> value = readTypedNumber(row->value->text(), loc);
            if (value) {
                limit->value = *value;
            } else if (limit->on) {
                QString field = row == &rows.high ? QStringLiteral("High limit") : QStringLiteral("Low limit");
                // With one channel the name would add nothing, so "of" and the channel's name are
                // appended only when there are two channels.
                if (m_twoChannels)
                    field += QStringLiteral(" of ") + monitoring::channelName(channel);
                return fail(notANumber(field, row->value->text()));
            }
            // An unreadable value of a limit that is off keeps the one before.
        }
    }

    // Hysteresis and delay are always required, so an unreadable value fails even when no alarm is
    // switched on.
    const std::optional<double> hyst = readTypedNumber(hysteresis->text(), loc);
    if (!hyst)
        return fail(notANumber(QStringLiteral("Hysteresis"), hysteresis->text()));
    next.hysteresis = *hyst;
    const std::optional<double> wait = readTypedNumber(delay->text(), loc);
    if (!wait)
        return fail(notANumber(QStringLiteral("Delay"), delay->text()));
    next.delaySeconds = *wait;
    next.sensorAlarm = sensor->isChecked();
    next.linkAlarm = link->isChecked();
    // Like the limits, the link seconds are required only while the link alarm is checked.
    // Otherwise an unreadable box keeps the earlier value.
    const std::optional<double> linkWait = readTypedNumber(linkSeconds->text(), loc);
    if (linkWait)
        next.linkSeconds = *linkWait;
    else if (next.linkAlarm)
        return fail(notANumber(QStringLiteral("Link lost for"), linkSeconds->text()));
    // The text is trimmed, so a command made only of blanks is stored as empty.
    next.command = command->text().trimmed();

    // Cross-field checks run only after every box has been read. An empty result means the whole
    // set is accepted.
    const QString problem = monitoring::validateAlarmSettings(next);
    if (!problem.isEmpty())
        return fail(problem);
    m_settings = next;
    return true;
}

bool AlarmsDialog::tryAccept()
{
    QString error;
    if (!readBoxes(&error)) {
        // accept is never reached on this path, so the dialog stays open for the user to correct
        // the box and press OK again.
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    accept();
    return true;
}

std::optional<monitoring::AlarmSettings> AlarmsDialog::ask(QWidget* parent, const monitoring::AlarmSettings& settings,
                                                           bool twoChannels)
{
    // The dialog lives on the stack and is destroyed when ask returns, after its settings have
    // been copied into the optional.
    AlarmsDialog dialog(twoChannels, parent);
    dialog.setSettings(settings);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

void AlarmsDialog::browseCommand()
{
    // The current command is passed as the starting path, so the file dialog opens at the program
    // already chosen.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Command run on each alarm event"),
                                                      command->text().trimmed());
    // Cancel returns an empty name, which leaves the box unchanged.
    if (!file.isEmpty())
        command->setText(file);
}

void AlarmsDialog::updateEnabled()
{
    // This covers every channel, including T2 rows that exist but are hidden.
    for (ChannelRows& rows : channelRows) {
        for (LimitRow* row : {&rows.high, &rows.low}) {
            row->value->setEnabled(row->on->isChecked());
            row->unit->setEnabled(row->on->isChecked());
        }
    }
    linkSeconds->setEnabled(link->isChecked());
}

} // namespace ui
