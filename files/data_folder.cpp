/*
 * Chooses the folder for the program's data. The program's own folder is used only when
 * installedShareDir finds no share folder and a probe file can be created there; otherwise the
 * per-user application data location is used.
 */
#include "files/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace files {

namespace {

// Creates the folder if needed, then proves write access by opening a uniquely named temporary
// file, which QTemporaryFile removes when it goes out of scope.
bool writableFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString installedShareDir()
{
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (programName.isEmpty())
        return {};
    // For "/opt/x/bin/tool" this checks "/opt/x/bin/../share/tool" and, when that exists, returns
    // "/opt/x/share/tool".
    const QDir share(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + programName));
    return share.exists() ? QDir::cleanPath(share.absolutePath()) : QString();
}

QString defaultDataDir()
{
    // An installed program never writes beside itself, even under a
    // writable prefix: its folder belongs to the installation.
    const QString programDir = QCoreApplication::applicationDirPath();
    if (installedShareDir().isEmpty() && writableFolder(programDir))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace files
