#include "pellorvane/windows/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace pellorvane {

QString helpFilePath()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("PellorVane.htm");
    // Beside the program (the build), then where an installed program keeps it.
    for (const QString& path : {dir.filePath(name), dir.filePath(QStringLiteral("../share/pellorvane/") + name)}) {
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return dir.filePath(name);
}

QUrl helpUrl(const QString& topic)
{
    // One HTML file stands in for the WinHelp file and its topics: a topic is an anchor in it.
    QUrl url = QUrl::fromLocalFile(helpFilePath());
    if (!topic.isEmpty())
        url.setFragment(topic);
    return url;
}

void openHelp(const QString& topic)
{
    QDesktopServices::openUrl(helpUrl(topic));
}

} // namespace pellorvane
