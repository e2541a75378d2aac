#pragma once

#include <QString>

namespace pellorvane {

// Help topics of the windows.
inline constexpr char kTopicLinkTest[] = "Hlp_Link_Test";
inline constexpr char kTopicGraph[] = "Hlp_RT_Graph";
inline constexpr char kTopicTabular[] = "Hlp_Tabular1";

// Opens the program's HTML help "PellorVane.htm" beside the program with the
// desktop's handler, at a topic when one is given.  What the desktop does
// with a missing file is its own business.
void openHelp(const QString& topic = {});

} // namespace pellorvane
