/*
 * Maps Dk590Settings to INI sections and keys through IniDocument. Parsing reads each key with the
 * struct's default as its fallback, then pulls model and sampling rate back into range. Saving
 * sets the same nine keys in the document already on disk, so the file's other lines survive, and
 * then writes the whole document back.
 */
#include "files/dk590_settings.h"

#include "files/ini_document.h"

#include <QDir>

#include <algorithm>

namespace files {

namespace {

const QString kLink = QStringLiteral("Link");
const QString kModel = QStringLiteral("Model");
const QString kConnectedPort = QStringLiteral("Connected Port");
const QString kAutoSearch = QStringLiteral("Auto Search");
const QString kRealTime = QStringLiteral("RealTime");
const QString kSamplingRate = QStringLiteral("Sampling Rate");
const QString kGraphOption = QStringLiteral("Graph Option");
const QString kMaxScale = QStringLiteral("Max. Scale");
const QString kMinScale = QStringLiteral("Min. Scale");
const QString kHint = QStringLiteral("Hint");
const QString kShowHint = QStringLiteral("Show Hint");
// The titles' sections and keys differ by a blank; both spellings are the
// file's own.
const QString kMainTitleSection = QStringLiteral("MainTitle");
const QString kMainTitleKey = QStringLiteral("Main Title");
const QString kSubTitleSection = QStringLiteral("SubTitle");
const QString kSubTitleKey = QStringLiteral("Sub Title");

// Gives the fallback both when the key is missing and when its text is not a plain integer, such
// as "2.5" or "".
int readInteger(const IniDocument& ini, const QString& section, const QString& key, int fallback)
{
    const auto text = ini.value(section, key);
    if (!text)
        return fallback;
    return parseIniInteger(*text).value_or(fallback);
}

} // namespace

QString dk590IniPath(const QString& dataDir, const QString& programName)
{
    // Strips folders for either separator. "C:\bin\DK590.EXE" keeps "DK590.EXE", the dot at index
    // 5 cuts it to "DK590", and the result is "DK590.INI". With no separator the max is -1, so the
    // whole name stays; a name starting with a dot keeps its dot.
    QString name = programName.mid(std::max(programName.lastIndexOf(u'/'), programName.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return QDir(dataDir).filePath(name + QStringLiteral(".INI"));
}

Dk590Settings parseDk590Settings(const QByteArray& iniBytes)
{
    const IniDocument ini = IniDocument::fromBytes(iniBytes);
    Dk590Settings s;
    s.model = readInteger(ini, kLink, kModel, s.model);
    s.connectedPort = readInteger(ini, kLink, kConnectedPort, s.connectedPort);
    // Any nonzero integer counts as true.
    s.autoSearch = readInteger(ini, kLink, kAutoSearch, s.autoSearch ? 1 : 0) != 0;
    s.samplingRate = readInteger(ini, kRealTime, kSamplingRate, s.samplingRate);
    s.maxScale = readInteger(ini, kGraphOption, kMaxScale, s.maxScale);
    s.minScale = readInteger(ini, kGraphOption, kMinScale, s.minScale);
    s.showHint = readInteger(ini, kHint, kShowHint, s.showHint);
    // Titles are taken as text; a missing key gives an empty title.
    s.mainTitle = ini.value(kMainTitleSection, kMainTitleKey).value_or(QString());
    s.subTitle = ini.value(kSubTitleSection, kSubTitleKey).value_or(QString());

    // Any model other than 589 or 590 becomes 590.
    if (s.model != 589 && s.model != 590)
        s.model = 590;
    // 0 is what an old file holds; other values outside the boxes' span would
    // select no box item at all.
    if (s.samplingRate < kMinSamplingRate || s.samplingRate > kMaxSamplingRate)
        s.samplingRate = 2;
    return s;
}

// A read failure fills error, and parsing the resulting empty bytes then yields every default.
Dk590Settings loadDk590Settings(const QString& iniPath, QString* error)
{
    return parseDk590Settings(readIniBytes(iniPath, error));
}

QString saveDk590Settings(const QString& iniPath, const Dk590Settings& settings)
{
    // No error is asked for here, so a file that cannot be read starts an empty document, and the
    // write then leaves only these keys.
    IniDocument ini = readIniFile(iniPath);
    ini.setValue(kLink, kModel, QString::number(settings.model));
    ini.setValue(kLink, kConnectedPort, QString::number(settings.connectedPort));
    // Always "1" or "0", whatever nonzero value was read.
    ini.setValue(kLink, kAutoSearch, settings.autoSearch ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(kRealTime, kSamplingRate, QString::number(settings.samplingRate));
    ini.setValue(kGraphOption, kMaxScale, QString::number(settings.maxScale));
    ini.setValue(kGraphOption, kMinScale, QString::number(settings.minScale));
    ini.setValue(kHint, kShowHint, QString::number(settings.showHint));
    ini.setValue(kMainTitleSection, kMainTitleKey, settings.mainTitle);
    ini.setValue(kSubTitleSection, kSubTitleKey, settings.subTitle);
    return writeIniFile(iniPath, ini);
}

} // namespace files
