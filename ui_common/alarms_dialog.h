#pragma once

// "Alarms": the limits of each channel, hysteresis, delay, the sensor-fault
// and link-loss alarms and the command run on each event.  The dialog edits
// a copy; settings() changes only when OK finds every box readable and the
// whole fits together, otherwise a message names the box and the dialog
// stays open with the settings as they were.

#include "monitoring/alarm_settings.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class AlarmsDialog : public QDialog {
    Q_OBJECT
public:
    // twoChannels: the meter has a T2 (Pellorvane's two-channel models);
    // without it, T2's rows are hidden and its settings kept as they are.
    explicit AlarmsDialog(bool twoChannels, QWidget* parent = nullptr);

    // Fills the boxes; settings() returns these until OK reads new ones.
    void setSettings(const monitoring::AlarmSettings& settings);
    const monitoring::AlarmSettings& settings() const { return m_settings; }

    // Reads and checks the boxes; on success settings() holds them.  On
    // failure `error` says which box is wrong and settings() is unchanged.
    bool readBoxes(QString* error);
    // OK: readBoxes, then accept, or a message box and the dialog stays open.
    bool tryAccept();

    // Modal: the new settings after OK, nullopt after Cancel.
    static std::optional<monitoring::AlarmSettings> ask(QWidget* parent, const monitoring::AlarmSettings& settings,
                                                        bool twoChannels);

    // One limit row: check box, number, unit (°C, °F).
    struct LimitRow {
        QCheckBox* on = nullptr;
        QLineEdit* value = nullptr;
        QComboBox* unit = nullptr;
    };
    struct ChannelRows {
        QLabel* name = nullptr;
        LimitRow high;
        LimitRow low;
    };
    std::array<ChannelRows, monitoring::kChannelCount> channelRows{};
    QLineEdit* hysteresis = nullptr;
    QLineEdit* delay = nullptr;
    QCheckBox* sensor = nullptr;
    QCheckBox* link = nullptr;
    QLineEdit* linkSeconds = nullptr;
    QLineEdit* command = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void browseCommand();
    void updateEnabled();

    bool m_twoChannels;
    monitoring::AlarmSettings m_settings;
};

} // namespace ui
