#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace files {

// File dialog filters in the programs' own "description|patterns|..." form,
// byte for byte (the runs of blanks and tabs inside some pattern parts are
// part of the texts). withCsv is false while the decimal separator is a comma.

bool csvOffered(const QLocale& locale);

QString dk590TableSaveFilter(bool withCsv);
QString dk590TableOpenFilter(bool withCsv);
QString dk590ChartSaveFilter(bool withCsv);
QString pellorvaneSaveFilter(bool withCsv);
QString pellorvaneOpenFilter(bool withCsv);
QString collectionFilter();

inline const QString kDk590TableDefaultSuffix = QStringLiteral("TXT");
inline const QString kDk590ChartDefaultSuffix = QStringLiteral("GHF");
inline const QString kPellorvaneSaveDefaultSuffix = QStringLiteral("dat");
inline const QString kCollectionDefaultSuffix = QStringLiteral("REC");

// The same filter as QFileDialog name filters: "description (p1 p2)", with the
// blanks around the patterns dropped.
QStringList qtNameFilters(const QString& filter);

} // namespace files
