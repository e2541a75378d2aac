/*
 * Turns the publishing options into PublishSettings from two kinds of command line and from stored
 * settings. addPublishOptions registers the options on a QCommandLineParser. readPublishOptions
 * reads them back from that parser; takePublishOptions first picks them out of a plain word list
 * itself. Both hand readValues a function giving each option's values, so both apply the same
 * checks and produce the same messages. parseBrokerUrl and goodTopicPrefix serve both the option
 * checks and readPublishSettings. Stored settings are written by publishSettingPairs and read by
 * readPublishSettings, which reports a bad value and keeps the default instead of failing.
 */
#include "monitoring/mqtt_options.h"

#include "monitoring/usage_text.h"
#include "monitoring/value_text.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QUrl>

#include <functional>

namespace monitoring {

namespace {

// Option names without their dashes; dashed() adds the "--" for messages and for matching words in
// takePublishOptions and splitDiscoveryOption.
const QString kUrl = QStringLiteral("mqtt");
const QString kPrefix = QStringLiteral("mqtt-prefix");
const QString kClientId = QStringLiteral("mqtt-client-id");
const QString kUser = QStringLiteral("mqtt-user");
const QString kPasswordFile = QStringLiteral("mqtt-password-file");
const QString kCa = QStringLiteral("mqtt-ca");
const QString kDiscovery = QStringLiteral("mqtt-discovery");
const QString kQueue = QStringLiteral("mqtt-queue");
const QString kQueueMax = QStringLiteral("mqtt-queue-max");
const QString kMeterId = QStringLiteral("meter-id");

// The order of checking: a bad option met earlier in this list hides errors in later ones, and the
// missing-broker error names the first option given in this order.
const QStringList& optionNames()
{
    static const QStringList names{kUrl, kPrefix, kClientId, kUser, kPasswordFile,
                                   kCa,  kDiscovery, kQueue, kQueueMax, kMeterId};
    return names;
}

// Ports used when the URL names none; parseBrokerUrl hands one to QUrl::port as its default.
constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;
// A password is one line; a longer "first line" is not a password file.
constexpr qint64 kMaxPasswordLine = 4096;

QString dashed(const QString& name)
{
    return QStringLiteral("--") + name;
}

// "a/b" is fine; "", "a//b" and "/a" are not: topics would get empty levels.
bool goodTopicPrefix(const QString& prefix)
{
    if (prefix.isEmpty())
        return false;
    // Example: "/a" splits into "" and "a", and "a/" into "a" and "", so both fail; "a/b" gives
    // two non-empty levels and passes.
    const QStringList levels = prefix.split(u'/');
    return std::none_of(levels.begin(), levels.end(), [](const QString& level) { return level.isEmpty(); });
}

// One reader for both command lines: values(option) gives every value the
// option was given, in order.
PublishParse readValues(const std::function<QStringList(const QString&)>& values, const PublishSettings& base)
{
    // Starts from a copy of base, so any option not given keeps the stored value.
    PublishParse result;
    result.settings = base;
    PublishSettings& s = result.settings;
    // Only the first failure is kept, so the error names a single option.
    auto fail = [&](const QString& option, const QString& text) {
        if (result.error.isEmpty())
            result.error = dashed(option) + QStringLiteral(": ") + text;
    };
    // Gives nothing when the option is absent, repeated, or an error is already recorded; after
    // the first failure, later options are neither checked nor copied and stay at base.
    auto single = [&](const QString& option) -> std::optional<QString> {
        const QStringList given = values(option);
        if (given.isEmpty() || !result.error.isEmpty())
            return std::nullopt;
        if (given.size() > 1) {
            fail(option, QStringLiteral("given more than once"));
            return std::nullopt;
        }
        return given.front();
    };
    // A value of spaces only fails; any other value is stored as given, untrimmed.
    auto nonEmpty = [&](const QString& option, QString& target, const QString& what) {
        if (const auto text = single(option)) {
            if (text->trimmed().isEmpty())
                fail(option, QStringLiteral("needs %1").arg(what));
            else
                target = *text;
        }
    };
    // Example: "pw/../pw.txt" read from /home/u becomes "/home/u/pw.txt", so a later change of
    // current folder does not move the file.
    auto absolute = [](const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); };

    // given counts every option, --meter-id included, while mqttOptionGiven leaves --meter-id out:
    // a meter id alone needs no broker.
    bool mqttOptionGiven = false;
    for (const QString& option : optionNames()) {
        if (!values(option).isEmpty()) {
            result.given = true;
            mqttOptionGiven = mqttOptionGiven || option != kMeterId;
        }
    }

    // The URL is stored as typed, not rebuilt from the parsed address; users of it parse it again.
    if (const auto text = single(kUrl)) {
        const BrokerParse broker = parseBrokerUrl(*text);
        if (broker.address)
            s.url = *text;
        else
            fail(kUrl, broker.error);
    }
    if (const auto text = single(kPrefix)) {
        if (goodTopicPrefix(*text))
            s.prefix = *text;
        else
            fail(kPrefix, QStringLiteral("\"%1\" is not a topic prefix (one or more levels separated by /, none "
                                         "of them empty)")
                              .arg(*text));
    }
    nonEmpty(kClientId, s.clientId, QStringLiteral("a client id"));
    nonEmpty(kUser, s.user, QStringLiteral("a user name"));
    // The file is read now, so an unreadable file or an overlong first line fails at start-up; the
    // password read here is dropped and only the absolute path is kept.
    if (const auto text = single(kPasswordFile)) {
        QString error;
        if (!readPasswordFile(*text, &error))
            fail(kPasswordFile, error);
        else
            s.passwordFile = absolute(*text);
    }
    if (const auto text = single(kCa)) {
        const QFileInfo info(*text);
        if (!info.isFile() || !info.isReadable())
            fail(kCa, QStringLiteral("\"%1\" is not a readable file").arg(*text));
        else
            s.caFile = absolute(*text);
    }
    if (const auto text = single(kDiscovery)) {
        if (goodTopicPrefix(*text))
            s.discoveryPrefix = *text;
        else
            fail(kDiscovery, QStringLiteral("\"%1\" is not a topic prefix").arg(*text));
    }
    // A folder that does not exist yet is accepted; only an existing path that is not a folder is
    // refused.
    if (const auto text = single(kQueue)) {
        if (text->isEmpty())
            fail(kQueue, QStringLiteral("needs a folder"));
        else if (QFileInfo(*text).exists() && !QFileInfo(*text).isDir())
            fail(kQueue, QStringLiteral("\"%1\" is not a folder").arg(*text));
        else
            s.queueDir = absolute(*text);
    }
    if (const auto text = single(kQueueMax)) {
        if (const auto n = parseWholeNumber(*text, 1, kMaxQueueMax))
            s.queueMax = *n;
        else
            fail(kQueueMax, QStringLiteral("\"%1\" is not a number of messages from 1 to %2").arg(*text).arg(kMaxQueueMax));
    }
    nonEmpty(kMeterId, s.meterId, QStringLiteral("an id"));

    if (!result.error.isEmpty())
        return result;
    // s.url may come from base, so stored settings with a URL let the other options be given
    // alone. Without any URL, every broker option given calls fail, but only the first one in
    // optionNames order is kept.
    if (mqttOptionGiven && s.url.isEmpty()) {
        for (const QString& option : optionNames())
            if (option != kMeterId && !values(option).isEmpty())
                fail(option, QStringLiteral("needs --mqtt, the broker's address"));
        return result;
    }
    // The user may come from base as well. With no URL the CA file passes unchecked; with one,
    // parseBrokerUrl is run again to read its scheme.
    if (!s.passwordFile.isEmpty() && s.user.isEmpty())
        fail(kPasswordFile, QStringLiteral("needs --mqtt-user: a broker takes a password only with a user name"));
    else if (!s.caFile.isEmpty() && s.enabled() && !parseBrokerUrl(s.url).address->tls)
        fail(kCa, QStringLiteral("only for an mqtts:// address"));
    return result;
}

} // namespace

QString BrokerAddress::serverUri() const
{
    const QString h = host.contains(u':') ? u'[' + host + u']' : host;
    return (tls ? QStringLiteral("ssl://") : QStringLiteral("tcp://")) + h + u':' + QString::number(port);
}

BrokerParse parseBrokerUrl(const QString& url)
{
    BrokerParse result;
    const QString usage = QStringLiteral("\"%1\" is not a broker address mqtt://host[:port] or mqtts://host[:port]");
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"mqtt" && scheme != u"mqtts") || parsed.host().isEmpty()
        || !parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment()
        || !(parsed.path().isEmpty() || parsed.path() == u"/")) {
        result.error = usage.arg(url);
        // A user name or password inside the URL earns a hint, so that the password moves into a
        // file.
        if (!parsed.userInfo().isEmpty())
            result.error += QStringLiteral(" (give the user with --mqtt-user and the password in --mqtt-password-file)");
        return result;
    }
    BrokerAddress address;
    address.tls = scheme == u"mqtts";
    address.host = parsed.host();
    address.port = parsed.port(address.tls ? kTlsPort : kPlainPort);
    if (address.port <= 0) {
        result.error = usage.arg(url);
        return result;
    }
    result.address = address;
    return result;
}

QStringList splitDiscoveryOption(const QStringList& arguments)
{
    // Only the exact bare word is rewritten: "--mqtt-discovery=hub" already equals another string
    // and is copied unchanged. The "--" itself is copied, and nothing after it is rewritten.
    QStringList out;
    bool options = true;
    for (const QString& argument : arguments) {
        if (argument == u"--")
            options = false;
        if (options && argument == dashed(kDiscovery))
            out.append(argument + u'=' + QString::fromLatin1(kDefaultDiscoveryPrefix));
        else
            out.append(argument);
    }
    return out;
}

void addPublishOptions(QCommandLineParser& parser)
{
    // Each option takes a value and has an empty description; the --help text for them comes from
    // publishUsage.
    auto valued = [](const QString& name, const char* valueName) {
        return QCommandLineOption(name, QString(), QString::fromLatin1(valueName));
    };
    parser.addOptions({
        valued(kUrl, "URL"),
        valued(kPrefix, "PREFIX"),
        valued(kClientId, "ID"),
        valued(kUser, "NAME"),
        valued(kPasswordFile, "FILE"),
        valued(kCa, "FILE"),
        valued(kDiscovery, "PREFIX"),
        valued(kQueue, "DIR"),
        valued(kQueueMax, "N"),
        valued(kMeterId, "ID"),
    });
}

// parser.values gives every occurrence, so readValues can report an option given twice.
PublishParse readPublishOptions(const QCommandLineParser& parser, const PublishSettings& base)
{
    return readValues([&parser](const QString& option) { return parser.values(option); }, base);
}

// Scans the words itself: a word is taken only while no "--" has been seen and only when its name
// after "--" is in optionNames; every other word is kept for the caller in its original order.
PublishParse takePublishOptions(std::vector<std::string>& args, const PublishSettings& base)
{
    QHash<QString, QStringList> given;
    QString missing;
    std::vector<std::string> rest;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString arg = QString::fromStdString(args[i]);
        if (arg == u"--")
            options = false;
        // "--mqtt=URL" gives the name "mqtt"; a word without a leading "--" gives an empty name,
        // which is never an option.
        const QString name = arg.startsWith(u"--") ? arg.mid(2).section(u'=', 0, 0) : QString();
        if (!options || !optionNames().contains(name)) {
            rest.push_back(args[i]);
            continue;
        }
        // A glued value is everything after the first '=': "--mqtt-user=a=b" gives "a=b", and
        // "--mqtt-discovery=" gives an empty prefix, which readValues refuses. A bare
        // --mqtt-discovery takes the default prefix and never the next word. For any other option
        // the next word is taken even when it starts with "--".
        if (arg.contains(u'='))
            given[name].append(arg.section(u'=', 1));
        else if (name == kDiscovery)
            given[name].append(QString::fromLatin1(kDefaultDiscoveryPrefix));
        else if (i + 1 < args.size())
            given[name].append(QString::fromStdString(args[++i]));
        else if (missing.isEmpty())
            missing = name;
    }
    // args is left untouched when a value is missing.
    if (!missing.isEmpty()) {
        PublishParse result;
        result.settings = base;
        result.error = dashed(missing) + QStringLiteral(": needs a value");
        return result;
    }
    // args loses the taken words once every option has its value, even if readValues then reports
    // an error.
    args = std::move(rest);
    return readValues([&given](const QString& option) { return given.value(option); }, base);
}

QString publishUsage(int descriptionColumn, bool withMeterId)
{
    QString text = wrapped(QStringLiteral("  "),
                           QStringLiteral("Publishing to an MQTT broker (for this run; not written to the settings "
                                          "file):"),
                           2);
    text += usageEntry(dashed(kUrl) + QStringLiteral(" URL"),
                       QStringLiteral("publish every reading to the broker at mqtt://host[:port] (port 1883) or, "
                                      "encrypted, mqtts://host[:port] (port 8883): QoS 1 on PREFIX/METER-ID/T1 "
                                      "and /T2, alarm events on /alarm, online or offline (retained) on "
                                      "/availability"),
                       descriptionColumn);
    text += usageEntry(dashed(kPrefix) + QStringLiteral(" PREFIX"),
                       QStringLiteral("the first topic levels (default %1)").arg(QLatin1String(kDefaultTopicPrefix)),
                       descriptionColumn);
    text += usageEntry(dashed(kClientId) + QStringLiteral(" ID"),
                       QStringLiteral("the client id at the broker (default HOST-METER-ID)"), descriptionColumn);
    text += usageEntry(dashed(kUser) + QStringLiteral(" NAME"), QStringLiteral("the user name at the broker"),
                       descriptionColumn);
    text += usageEntry(dashed(kPasswordFile) + QStringLiteral(" FILE"),
                       QStringLiteral("the password is the first line of FILE (it is never given on the command "
                                      "line)"),
                       descriptionColumn);
    text += usageEntry(dashed(kCa) + QStringLiteral(" FILE"),
                       QStringLiteral("the CA certificates that the mqtts:// broker's certificate is checked "
                                      "against (default: the system's)"),
                       descriptionColumn);
    text += usageEntry(dashed(kDiscovery) + QStringLiteral("[=PREFIX]"),
                       QStringLiteral("also publish a retained discovery config per channel on "
                                      "PREFIX/sensor/METER-ID_T1/config, so a home-automation hub shows the "
                                      "meter by itself (PREFIX only after =; default %1)")
                           .arg(QLatin1String(kDefaultDiscoveryPrefix)),
                       descriptionColumn);
    text += usageEntry(dashed(kQueue) + QStringLiteral(" DIR"),
                       QStringLiteral("keep the messages the broker has not confirmed in this folder, so they are "
                                      "sent after an outage or a restart (default: mqtt-queue/METER-ID in the "
                                      "data folder)"),
                       descriptionColumn);
    text += usageEntry(dashed(kQueueMax) + QStringLiteral(" N"),
                       QStringLiteral("at most N messages wait; past that the oldest are dropped (default %1)")
                           .arg(kDefaultQueueMax),
                       descriptionColumn);
    // --meter-id is listed only on request, but both parsers accept it either way.
    if (withMeterId)
        text += usageEntry(dashed(kMeterId) + QStringLiteral(" ID"),
                           QStringLiteral("the meter's name in topics and files (default MODEL-PORT, e.g. "
                                          "590-ttyUSB0)"),
                           descriptionColumn);
    return text;
}

std::optional<QByteArray> readPasswordFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // The length is checked before the line end is cut below, so the line end counts toward
    // kMaxPasswordLine.
    QByteArray line = file.readLine(kMaxPasswordLine + 1);
    if (line.size() > kMaxPasswordLine) {
        if (error)
            *error = QStringLiteral("the first line of \"%1\" is longer than %2 bytes").arg(path).arg(kMaxPasswordLine);
        return std::nullopt;
    }
    // Cuts any run of CR and LF, so "pw\r\n" gives "pw"; an empty file gives an empty password,
    // not an error.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString defaultMeterId(const QString& model, const QString& portPath)
{
    // Example: model "590" and "/dev/ttyUSB0" give "590-ttyUSB0".
    return model + u'-' + QFileInfo(portPath).fileName();
}

QString defaultClientId(const QString& meterId)
{
    return QSysInfo::machineHostName() + u'-' + meterId;
}

QString defaultQueueFolder(const QString& dataFolder, const QString& meterId)
{
    QString name;
    // Keeps ASCII letters and digits, '-', '.' and '_'; everything else becomes '_': "lab meter/1"
    // gives "lab_meter_1".
    for (const QChar c : meterId)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'.' || c == u'_' ? c : u'_';
    // "", "." and ".." would name the queue parent folder or the one above it, so they fall back
    // to a fixed name.
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("meter");
    return QDir(dataFolder).filePath(QStringLiteral("mqtt-queue/") + name);
}

// Stored settings.

namespace {
// Keys of the settings file; they differ from the option names.
const QString kUrlKey = QStringLiteral("MqttUrl");
const QString kPrefixKey = QStringLiteral("MqttPrefix");
const QString kClientIdKey = QStringLiteral("MqttClientId");
const QString kUserKey = QStringLiteral("MqttUser");
const QString kPasswordFileKey = QStringLiteral("MqttPasswordFile");
const QString kCaKey = QStringLiteral("MqttCa");
const QString kDiscoveryKey = QStringLiteral("MqttDiscovery");
const QString kDiscoveryPrefixKey = QStringLiteral("MqttDiscoveryPrefix");
const QString kQueueKey = QStringLiteral("MqttQueue");
const QString kQueueMaxKey = QStringLiteral("MqttQueueMax");
const QString kMeterIdKey = QStringLiteral("MeterId");
} // namespace

SettingPairs publishSettingPairs(const PublishSettings& settings)
{
    // Discovery is stored as a 0/1 flag plus a prefix; while it is off, the prefix slot holds the
    // default, so each key always has a value.
    return {
        {kUrlKey, settings.url},
        {kPrefixKey, settings.prefix},
        {kClientIdKey, settings.clientId},
        {kUserKey, settings.user},
        {kPasswordFileKey, settings.passwordFile},
        {kCaKey, settings.caFile},
        {kDiscoveryKey, settings.discoveryPrefix ? QStringLiteral("1") : QStringLiteral("0")},
        {kDiscoveryPrefixKey, settings.discoveryPrefix.value_or(QString::fromLatin1(kDefaultDiscoveryPrefix))},
        {kQueueKey, settings.queueDir},
        {kQueueMaxKey, QString::number(settings.queueMax)},
        {kMeterIdKey, settings.meterId},
    };
}

PublishSettings readPublishSettings(const SettingLookup& lookup, QStringList* problems)
{
    PublishSettings s;
    // A null lookup finds nothing, so every field keeps its default.
    auto text = [&](const QString& key) { return lookup ? lookup(key) : std::nullopt; };
    auto bad = [&](const QString& key, const QString& value, const QString& expected) {
        if (problems)
            problems->append(
                QStringLiteral("The setting %1 \"%2\" is not %3; the default is used.").arg(key, value, expected));
    };
    // An empty URL is accepted and turns publishing off; a bad one is reported and the default,
    // also empty, stays.
    if (const auto t = text(kUrlKey)) {
        if (t->isEmpty() || parseBrokerUrl(*t).address)
            s.url = *t;
        else
            bad(kUrlKey, *t, QStringLiteral("a broker address mqtt://host[:port] or mqtts://host[:port]"));
    }
    if (const auto t = text(kPrefixKey)) {
        if (goodTopicPrefix(*t))
            s.prefix = *t;
        else
            bad(kPrefixKey, *t, QStringLiteral("a topic prefix"));
    }
    // These six are copied without any check, unlike on the command line, where paths must exist
    // and names must not be empty.
    for (const auto& [key, target] : {std::pair{kClientIdKey, &s.clientId}, std::pair{kUserKey, &s.user},
                                       std::pair{kPasswordFileKey, &s.passwordFile}, std::pair{kCaKey, &s.caFile},
                                       std::pair{kQueueKey, &s.queueDir}, std::pair{kMeterIdKey, &s.meterId}}) {
        if (const auto t = text(key))
            *target = *t;
    }
    bool discovery = false;
    // The stored prefix is read only when the flag is "1"; with "0" or a bad flag it is ignored
    // and discovery stays off.
    if (const auto t = text(kDiscoveryKey)) {
        if (*t == u"0" || *t == u"1")
            discovery = *t == u"1";
        else
            bad(kDiscoveryKey, *t, QStringLiteral("0 or 1"));
    }
    if (discovery) {
        s.discoveryPrefix = QString::fromLatin1(kDefaultDiscoveryPrefix);
        if (const auto t = text(kDiscoveryPrefixKey)) {
            if (goodTopicPrefix(*t))
                s.discoveryPrefix = *t;
            else
                bad(kDiscoveryPrefixKey, *t, QStringLiteral("a topic prefix"));
        }
    }
    if (const auto t = text(kQueueMaxKey)) {
        if (const auto n = parseWholeNumber(*t, 1, kMaxQueueMax))
            s.queueMax = *n;
        else
            bad(kQueueMaxKey, *t, QStringLiteral("a number of messages from 1 to %1").arg(kMaxQueueMax));
    }
    return s;
}

} // namespace monitoring
