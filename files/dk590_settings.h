#pragma once

#include <QByteArray>
#include <QString>

namespace files {

// DK590's settings, kept in an INI file named after the program in the data
// folder. Read once at start, written once at exit.
struct Dk590Settings {
    int model = 590;          // Link/Model: 589 or 590
    int connectedPort = 0;    // Link/Connected Port: position in the port list
    bool autoSearch = true;   // Link/Auto Search
    int samplingRate = 2;     // RealTime/Sampling Rate, seconds
    int maxScale = 50;        // Graph Option/Max. Scale
    int minScale = -10;       // Graph Option/Min. Scale
    int showHint = 1;         // Hint/Show Hint
    QString mainTitle;        // MainTitle/Main Title
    QString subTitle;         // SubTitle/Sub Title
};

// Sampling rates outside this span cannot be shown in the rate boxes.
constexpr int kMinSamplingRate = 1;
constexpr int kMaxSamplingRate = 3660;

// "<data folder>/<program name without its extension>.INI".
QString dk590IniPath(const QString& dataDir, const QString& programName);

// The settings in an INI file's bytes. A missing key, or text that is not a
// decimal integer, gives the default; no bytes at all give every default.
Dk590Settings parseDk590Settings(const QByteArray& iniBytes);

// Reads the file (readIniBytes) and parses it. A missing file gives the
// defaults; error (optional) tells why an existing file could not be read.
Dk590Settings loadDk590Settings(const QString& iniPath, QString* error = nullptr);

// Writes all nine keys, in order, keeping whatever else the file holds.
// Empty string on success.
QString saveDk590Settings(const QString& iniPath, const Dk590Settings& settings);

} // namespace files
