#pragma once

#include <QString>

class QFile;

namespace files {

// Pushes the written data of an open file from the OS to the disk (the data,
// and the size where the platform can spare the rest). False with a reason
// when it failed.
bool syncFileData(QFile& file, QString* error = nullptr);

} // namespace files
