#pragma once

#include <QString>
#include <QUrl>

namespace pellorvane {

// Help topics of the windows.
inline constexpr char kTopicLinkTest[] = "Hlp_Link_Test";
inline constexpr char kTopicGraph[] = "Hlp_RT_Graph";
inline constexpr char kTopicTabular[] = "Hlp_Tabular1";
inline constexpr char kTopicGraphList[] = "Hlp_Graph";

// Opens the program's HTML help "PellorVane.htm" beside the program with the
// desktop's handler, at a topic when one is given.  What the desktop does
// with a missing file is its own business.
void openHelp(const QString& topic = {});

// The help page: beside the program, else in ../share/pellorvane.
QString helpFilePath();
// The page at a topic's anchor.
QUrl helpUrl(const QString& topic = {});

} // namespace pellorvane
