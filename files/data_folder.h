#pragma once

#include <QString>

namespace files {

// The folder that stands for "the program's folder" (settings, temp/,
// template/): the per-user application data folder for an installed program;
// otherwise (the build tree) the program's own folder when it may write
// there, else the per-user folder too.
QString defaultDataDir();

// "<program folder>/../share/<program file name>" when it exists: the
// program then counts as installed, and its help page and default files lie
// there. Relative, so any prefix and a relocated package work. Empty otherwise.
QString installedShareDir();

} // namespace files
