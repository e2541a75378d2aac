#include "dk590/logic/data_logger.h"

#include "dk590/logic/link_controller.h"
#include "files/collection.h"
#include "serial/clock.h"
#include "serial/rtd_download.h"
#include "serial/serial_port.h"

#include <QDir>
#include <QSaveFile>

namespace dk590 {

namespace {

// Why a transfer that ran its course brought no memory: the meter fell
// silent, or blocks came damaged, three times.
QString transferFailedText(const logger::DownloadSession& session, bool earlierSetsShown)
{
    const QString got = session.total()
                            ? QStringLiteral("%1 of %2 bytes").arg(session.received()).arg(*session.total())
                            : QStringLiteral("%1 bytes").arg(session.received());
    QString text = QStringLiteral("The download of the logger memory failed after %1: %2 blocks came damaged or not "
                                  "at all. Nothing was read. Make sure the meter is connected and switched on, "
                                  "then try again.")
                       .arg(got)
                       .arg(session.failures());
    if (earlierSetsShown)
        text += QStringLiteral(" The data logger window still shows the data sets read before.");
    return text;
}

} // namespace

DataLogger::DataLogger(serial::SerialPort& port, serial::Clock& clock, serial::Delay& delay, LinkController& link,
                       QString dataDir, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
    , m_delay(delay)
    , m_link(link)
    , m_dataDir(std::move(dataDir))
{
}

int DataLogger::meterModel() const
{
    return m_link.MeterModel();
}

QString DataLogger::tempImagePath() const
{
    return files::tempImagePath(m_dataDir);
}

void DataLogger::DownloadLoggerMemory()
{
    // The transfer's pause lets events run: the command may come again.
    if (m_downloading || !m_view)
        return;
    if (m_link.reading().Recording) {
        m_view->showMessage(QString::fromLatin1(kRecordingRefusal));
        return;
    }
    if (!m_view->showDataLoggerWindow(true))
        return;
    if (!m_link.Connected()) {
        m_view->showMessage(QString::fromLatin1(kNotConnectedRefusal));
        return;
    }
    m_loaded = false;
    m_downloading = true;
    // A tick in progress may be waiting inside itself: go on when it has ended.
    m_link.runWhenIdle([this] { runDownload(); });
}

void DataLogger::runDownload()
{
    if (!m_link.lendPort()) {
        // The link went away (or the program is ending) before the tick ended.
        m_downloading = false;
        if (!m_link.stopping() && m_view)
            m_view->showMessage(QString::fromLatin1(kNotConnectedRefusal));
        return;
    }
    m_view->openDownloadProgress();
    logger::DownloadSession session;
    serial::TransferLoggerMemory(m_port, m_clock, m_delay, session, [this](const logger::DownloadSession& s) {
        if (m_view)
            m_view->setDownloadProgress(static_cast<int>(s.received()),
                                        s.total() ? std::optional<int>(static_cast<int>(*s.total())) : std::nullopt);
    });
    if (m_view)
        m_view->closeDownloadProgress();

    QString fileError;
    logger::LoggerImage image;
    if (session.succeeded()) {
        image = session.takeImage();
        fileError = files::WriteTempImage(
            m_dataDir, QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())));
    }
    session.finish();
    // The link comes back in every case, before anything is reported.
    m_link.returnPort();
    m_downloading = false;
    emit downloadFinished(session.succeeded(), static_cast<int>(image.size()));
    if (m_link.stopping() || !m_view)
        return;
    if (!session.succeeded()) {
        // Said aloud, and on the window: what it shows is not this download.
        if (DataLoggerView* window = m_view->dataLogger())
            window->showDownloadFailed();
        m_view->showMessage(session.error().empty() ? transferFailedText(session, m_table.count() > 0)
                                                    : QString::fromStdString(session.error()));
        return;
    }
    if (!fileError.isEmpty()) {
        m_view->showMessage(fileError);
        return;
    }
    decodeAndShow(std::move(image), QString());
}

bool DataLogger::OpenCollection(const QString& path)
{
    if (!m_view)
        return false;
    const files::ImageReadResult file = files::ReadCollectionFile(path);
    if (!file.ok()) {
        m_view->showMessage(file.error);
        return false;
    }
    if (!m_view->showDataLoggerWindow(false))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.bytes.constData());
    return decodeAndShow(logger::LoggerImage(bytes, bytes + file.bytes.size()), path);
}

bool DataLogger::decodeAndShow(logger::LoggerImage image, const QString& file)
{
    // The window may have been closed while the transfer let events run.
    DataLoggerView* window = m_view->showDataLoggerWindow(false);
    if (!window)
        return false;
    const logger::DataSetDecodeResult result = logger::DecodeDataSets(image, m_table, m_clock.now());
    switch (result.outcome) {
    case logger::DecodeOutcome::Ok:
        window->fillDataSetList(m_table);
        window->ShowDataSet(0);
        m_loaded = true;
        emit dataSetsShown(m_table.count());
        return true;
    case logger::DecodeOutcome::Failure:
        // The decoder's own text is about the meter's connection: a file gets what was wrong in it.
        m_view->showMessage(file.isEmpty()
                                ? QString::fromStdString(result.message)
                                : QStringLiteral("\"%1\" could not be read as a data set collection: %2.")
                                      .arg(QDir::toNativeSeparators(file), QString::fromStdString(result.detail)));
        return false;
    case logger::DecodeOutcome::SilentFailure:
        return false;
    }
    return false;
}

QString DataLogger::SaveCollection(const QString& path) const
{
    if (!m_loaded || m_table.count() == 0)
        return QString::fromLatin1(kNothingToSave);
    const logger::LoggerImage& image = m_table.image();
    // Written beside the target and renamed into place: a failure never
    // leaves a cut collection file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()))
            != static_cast<qint64>(image.size())
        || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

void DataLogger::discardDataSets()
{
    m_table = logger::DataSetTable();
    m_loaded = false;
}

} // namespace dk590
