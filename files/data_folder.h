#pragma once

#include <QString>

namespace files {

// The folder that stands for "the program's folder" (settings, temp/,
// template/): the program's own folder when it may write there, otherwise the
// per-user application data folder.
QString defaultDataDir();

} // namespace files
