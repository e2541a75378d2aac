#pragma once
// The layout of the options' parts of --help: lines of at most 79 characters.

#include <QString>

namespace monitoring {

// Words after what line holds, wrapped into lines of at most 79 characters,
// the further lines indented by indent.
QString wrapped(QString line, const QString& words, int indent);

// "  --option ARG" and its description from column on (on the next line when
// the option is too long).
QString usageEntry(const QString& synopsis, const QString& description, int column);

} // namespace monitoring
