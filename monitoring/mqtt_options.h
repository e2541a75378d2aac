#pragma once
// The publishing options, the same in both programs and in `meterctl log`:
//   --mqtt URL                mqtt://host[:port] (1883) or mqtts://host[:port] (8883)
//   --mqtt-prefix PREFIX      first topic levels (default thermometers)
//   --mqtt-client-id ID       --mqtt-user NAME   --mqtt-password-file FILE
//   --mqtt-ca FILE            CA certificates for mqtts://
//   --mqtt-discovery [PREFIX] discovery config messages (default homeassistant)
//   --mqtt-queue DIR          --mqtt-queue-max N (default 100000)
//   --meter-id ID             default <model>-<port file name>
//
// --mqtt-discovery takes its value only when it is glued on with '='
// ("--mqtt-discovery=hub"): a separate word after it is never taken, so
// "--mqtt-discovery --run" and "--mqtt-discovery FILE" mean what they look
// like.  QCommandLineParser has no optional values, so the programs pass
// their arguments through splitDiscoveryOption() before parsing.
//
// The password never appears on the command line, in the settings or in a
// log: only the path of the file that holds it does.

#include "monitoring/stored_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QCommandLineParser;

namespace monitoring {

inline constexpr char kDefaultTopicPrefix[] = "thermometers";
inline constexpr char kDefaultDiscoveryPrefix[] = "homeassistant";
inline constexpr qint64 kDefaultQueueMax = 100000;
inline constexpr qint64 kMaxQueueMax = 100000000;

struct PublishSettings {
    QString url;                            // empty: no publishing
    QString prefix = QString::fromLatin1(kDefaultTopicPrefix);
    QString clientId;                       // empty: defaultClientId()
    QString user;                           // empty: no user name
    QString passwordFile;                   // empty: no password
    QString caFile;                         // empty: the system's CA certificates (mqtts://)
    std::optional<QString> discoveryPrefix; // set: discovery messages on
    QString queueDir;                       // empty: the caller's default folder
    qint64 queueMax = kDefaultQueueMax;
    QString meterId;                        // empty: defaultMeterId()

    bool enabled() const { return !url.isEmpty(); }
    bool operator==(const PublishSettings&) const = default;
};

// The broker's address from --mqtt.
struct BrokerAddress {
    bool tls = false;
    QString host;
    int port = 0;
    // The address as the client library takes it: "tcp://host:1883", "ssl://[::1]:8883".
    QString serverUri() const;
};
struct BrokerParse {
    std::optional<BrokerAddress> address;
    QString error; // without the option's name
};
BrokerParse parseBrokerUrl(const QString& url);

// "--mqtt-discovery VALUE" stays as it is except that a bare
// "--mqtt-discovery" becomes "--mqtt-discovery=" + the default prefix; run
// before QCommandLineParser::parse().  "--" ends the options.
QStringList splitDiscoveryOption(const QStringList& arguments);

struct PublishParse {
    PublishSettings settings;
    bool given = false; // some publishing option was given
    QString error;      // names the option: "--mqtt: ..."; the program exits with status 2
    bool ok() const { return error.isEmpty(); }
};

// Adds the options to a parser; call splitDiscoveryOption() on the arguments.
void addPublishOptions(QCommandLineParser& parser);
// Reads them on top of base (the stored settings).  Relative files and
// folders are made absolute from the current folder; the password file must
// be readable.
PublishParse readPublishOptions(const QCommandLineParser& parser, const PublishSettings& base = {});

// For meterctl: takes the publishing options out of args (the words after
// the subcommand) and leaves the others; the same rules and errors.
PublishParse takePublishOptions(std::vector<std::string>& args, const PublishSettings& base = {});

// The options' part of --help, as monitoringUsage() lays it out.
QString publishUsage(int descriptionColumn, bool withMeterId = true);

// The password: the file's first line without its line end.  nullopt and a
// reason (never containing the password) when the file cannot be read.
std::optional<QByteArray> readPasswordFile(const QString& path, QString* error);

// "590-ttyUSB0": the model and the port's file name ("COM3" on Windows).
QString defaultMeterId(const QString& model, const QString& portPath);
// "<host name>-<meter id>", so two computers with the same port names do not
// take each other's session.
QString defaultClientId(const QString& meterId);
// <data folder>/mqtt-queue/<meter id as a file name>: one queue per meter.
QString defaultQueueFolder(const QString& dataFolder, const QString& meterId);

// Stored settings for a "Publish…" dialog; the password file's path, never
// the password.
//   MqttUrl=mqtts://broker:8883  MqttPrefix=thermometers  MqttClientId=
//   MqttUser=lab                 MqttPasswordFile=/etc/meter/pw  MqttCa=
//   MqttDiscovery=0              MqttDiscoveryPrefix=homeassistant
//   MqttQueue=                   MqttQueueMax=100000   MeterId=
SettingPairs publishSettingPairs(const PublishSettings& settings);
PublishSettings readPublishSettings(const SettingLookup& lookup, QStringList* problems = nullptr);

} // namespace monitoring
