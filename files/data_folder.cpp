#include "files/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace files {

namespace {

bool writableFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString defaultDataDir()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    if (writableFolder(programDir))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace files
