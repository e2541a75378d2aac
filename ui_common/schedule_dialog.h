#pragma once

// "Schedule": when a recording starts and stops, the file its table is saved
// to and the autosave on the way, and the state of the schedule that runs.
// The dialog edits a copy; settings() changes only when Arm or Save finds
// every box readable and the whole fits together, otherwise a message names
// the box and the dialog stays open with the settings as they were.

#include "monitoring/schedule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog was left.
    enum class Outcome {
        Closed,         // Close or the close box: nothing changes
        Saved,          // Save: store the settings
        Armed,          // Arm: store the settings and arm the schedule
        CancelSchedule, // Cancel schedule: disarm the running one (settings unchanged)
    };

    explicit ScheduleDialog(QWidget* parent = nullptr);

    // Fills the boxes; settings() returns these until Arm or Save reads new ones.
    void setSettings(const monitoring::ScheduleSettings& settings);
    const monitoring::ScheduleSettings& settings() const { return m_settings; }
    // The running schedule as the caller words it (Monitor::scheduleText());
    // running enables "Cancel schedule".
    void setState(const QString& text, bool running);

    // Reads and checks the boxes; on success settings() holds them.  On
    // failure `error` says which box is wrong and settings() is unchanged.
    bool readBoxes(QString* error);
    // Arm and Save: readBoxes, then close with that outcome, or a message
    // box and the dialog stays open.
    bool tryFinish(Outcome outcome);
    Outcome outcome() const { return m_outcome; }

    struct Answer {
        Outcome outcome = Outcome::Closed;
        monitoring::ScheduleSettings settings; // as read for Saved and Armed; as given otherwise
    };
    // Modal.
    static Answer ask(QWidget* parent, const monitoring::ScheduleSettings& settings, const QString& stateText,
                      bool running);

    QRadioButton* startAtOnce = nullptr;
    QRadioButton* startAt = nullptr;
    QDateTimeEdit* startTime = nullptr;
    QCheckBox* stopAfter = nullptr;
    QLineEdit* stopAfterValue = nullptr;
    QComboBox* stopAfterUnit = nullptr; // s, min, h
    QCheckBox* stopAfterRows = nullptr;
    QLineEdit* stopAfterRowsValue = nullptr;
    QLineEdit* saveTo = nullptr;
    QPushButton* browse = nullptr;
    QLabel* patternHint = nullptr;
    QCheckBox* autosave = nullptr;
    QLineEdit* autosaveMinutes = nullptr;
    QLabel* state = nullptr;
    QPushButton* armButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelScheduleButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browseFile();
    void updateEnabled();

    monitoring::ScheduleSettings m_settings;
    Outcome m_outcome = Outcome::Closed;
};

} // namespace ui
