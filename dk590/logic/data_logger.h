#pragma once
// The data logger of DK590: the memory download over the borrowed link, the
// data sets decoded from it, and the collection files (.REC).  It owns the
// one DataSetTable of the program and the data-sets-loaded flag; the data
// logger window reads both and only paints.

#include "dk590/logic/views.h"
#include "meter_logger/datasets.h"

#include <QObject>
#include <QString>

namespace serial {
class Clock;
class Delay;
class SerialPort;
}

namespace dk590 {

class LinkController;

inline constexpr char kRecordingRefusal[] = "Can't download while recording!";
inline constexpr char kNotConnectedRefusal[] = "No thermometer is connected !";
inline constexpr char kNothingToSave[] = "There are no data sets to save: download the logger memory or open a collection file first.";

class DataLogger : public QObject, public DataSetSource {
    Q_OBJECT
public:
    DataLogger(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, LinkController& link,
               QString dataDir, QObject* parent = nullptr);

    void setView(MainView* view) { m_view = view; }

    // "Data Logger": refusals, the window, the transfer, the temporary image,
    // the link restored, the sets decoded and the first one shown.  A second
    // request while one runs is ignored.
    void DownloadLoggerMemory();
    bool downloading() const { return m_downloading; }

    // Open of a collection file already chosen by the user.  False (with the
    // message shown) when the file could not be read; a decode that fails
    // shows its own message, or none for the silent cases.
    bool OpenCollection(const QString& path);
    // "Save all data sets": writes the image of the data sets on screen.
    // Empty on success, otherwise the message to show.
    QString SaveCollection(const QString& path) const;

    // The data-sets-loaded flag and the table (valid while loaded()).
    bool loaded() const override { return m_loaded; }
    const logger::DataSetTable& table() const override { return m_table; }
    // FormClose of the data logger window: the sets are discarded.
    void discardDataSets() override;
    int meterModel() const override;

    // The temporary image of the last completed download.
    QString tempImagePath() const;

signals:
    // After a successful decode (download or file); for --log-status.
    void dataSetsShown(int count);
    // A finished transfer: complete, or how it ended.
    void downloadFinished(bool complete, int bytes);

private:
    // file: the collection file the image came from; empty for a download.
    bool decodeAndShow(logger::LoggerImage image, const QString& file);
    void runDownload();

    serial::SerialPort& m_port;
    serial::Clock& m_clock;
    serial::Delay& m_delay;
    LinkController& m_link;
    QString m_dataDir;
    MainView* m_view = nullptr;

    logger::DataSetTable m_table;
    bool m_loaded = false;
    bool m_downloading = false;
};

} // namespace dk590
