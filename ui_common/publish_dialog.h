#pragma once

// "Publish": the MQTT broker the readings, alarm events and availability go
// to, with the same settings as the command-line options.  The dialog edits
// a copy; settings() changes only when OK finds every box acceptable to the
// options' own reader, otherwise a message names the box and the dialog
// stays open with the settings as they were.  The password is never typed
// or stored here: only the path of the file that holds it.

#include "monitoring/mqtt_options.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class PublishDialog : public QDialog {
    Q_OBJECT
public:
    // defaultMeterId: shown in the empty Meter id box ("590-ttyUSB0", or
    // "MODEL-ttyUSB0" before the meter is known); defaultQueueFolder: in the
    // empty Queue folder box.
    PublishDialog(const QString& defaultMeterId, const QString& defaultQueueFolder, QWidget* parent = nullptr);

    // Fills the boxes; settings() returns these until OK reads new ones.
    void setSettings(const monitoring::PublishSettings& settings);
    const monitoring::PublishSettings& settings() const { return m_settings; }

    // Reads and checks the boxes; on success settings() holds them.  On
    // failure `error` names the box and settings() is unchanged.  With the
    // publish box off only the URL is cleared: the other boxes are not read.
    bool readBoxes(QString* error);
    // OK: readBoxes, then accept, or a message box and the dialog stays open.
    bool tryAccept();

    // Modal: the new settings after OK, nullopt after Cancel.
    static std::optional<monitoring::PublishSettings> ask(QWidget* parent, const monitoring::PublishSettings& settings,
                                                          const QString& defaultMeterId,
                                                          const QString& defaultQueueFolder);

    QCheckBox* publish = nullptr;
    QLineEdit* url = nullptr;
    QLineEdit* prefix = nullptr;
    QLineEdit* meterId = nullptr;
    QLineEdit* clientId = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* passwordFile = nullptr;
    QPushButton* browsePasswordFile = nullptr;
    QLineEdit* caFile = nullptr;
    QPushButton* browseCaFile = nullptr;
    QCheckBox* discovery = nullptr;
    QLineEdit* discoveryPrefix = nullptr;
    QLineEdit* queueFolder = nullptr;
    QPushButton* browseQueueFolder = nullptr;
    QLineEdit* queueMax = nullptr;
    QLabel* passwordHint = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void browseFile(QLineEdit* box, const QString& caption);
    void updateEnabled();

    monitoring::PublishSettings m_settings;
};

} // namespace ui
