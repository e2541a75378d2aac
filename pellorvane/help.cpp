#include "pellorvane/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace pellorvane {

void openHelp(const QString& topic)
{
    // One HTML file stands in for the WinHelp file and its topics: a topic is an anchor in it.
    QUrl url = QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PellorVane.htm")));
    if (!topic.isEmpty())
        url.setFragment(topic);
    QDesktopServices::openUrl(url);
}

} // namespace pellorvane
