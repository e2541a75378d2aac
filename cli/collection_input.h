#pragma once
// Reading a data set collection file for `sets` and `export`.
#include "meter_logger/datasets.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace cli {

// The decoded data sets of the file, or nothing after a message on err that
// names the file and what is wrong with it.
std::optional<logger::DataSetTable> readCollection(const std::string& path, std::ostream& err);

} // namespace cli
