// The publishing options: both command-line readers, the broker address, the
// password file, defaults and the stored settings.
#include "monitoring/mqtt_options.h"
#include "tests/monitoring/test_print.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace monitoring;

namespace {

// Both readers must agree: each case runs through QCommandLineParser (after
// splitDiscoveryOption) and through meterctl's argument list.
struct BothParses {
    // Result of QCommandLineParser plus readPublishOptions.
    PublishParse qt;
    // Result of takePublishOptions on the plain argument list.
    PublishParse cli;
    // What takePublishOptions leaves in the list after removing the options it knows.
    std::vector<std::string> cliLeft;
};

// Runs the same arguments through both readers. The Qt side gets a program name first, because
// QCommandLineParser skips the first entry, and a --run option so that word is accepted. A parser
// failure is stored with a "parser: " prefix, so it cannot match an expected message start.
BothParses parseBoth(const QStringList& args)
{
    BothParses both;
    QCommandLineParser parser;
    addPublishOptions(parser);
    parser.addOption(QCommandLineOption(QStringLiteral("run")));
    if (parser.parse(splitDiscoveryOption(QStringList{QStringLiteral("program")} + args)))
        both.qt = readPublishOptions(parser);
    else
        both.qt.error = QStringLiteral("parser: ") + parser.errorText();
    // The list reader takes std::string entries and removes the ones it consumes.
    for (const QString& arg : args)
        both.cliLeft.push_back(arg.toStdString());
    both.cli = takePublishOptions(both.cliLeft);
    return both;
}

class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_password = m_dir.filePath(QStringLiteral("pw"));
        QFile file(m_password);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A CRLF after the first line and a second line follow, so the test can show that only the
        // first line, without its line ending, is read.
        file.write("s3cret word\r\nsecond line\n");
    }
    QTemporaryDir m_dir;
    QString m_password;
};

} // namespace

TEST(MqttOptions, BrokerAddresses)
{
    struct Case {
        const char* url;
        const char* serverUri; // nullptr: refused
    };
    // mqtt maps to tcp with default port 1883 and mqtts to ssl with 8883. The scheme and host are
    // lower-cased, a trailing slash is dropped and IPv6 brackets are kept. Other schemes, a
    // missing host or scheme, a port above 65535, user info and a path are refused.
    const Case cases[] = {
        {"mqtt://broker", "tcp://broker:1883"},
        {"mqtts://broker", "ssl://broker:8883"},
        {"mqtt://10.0.0.5:1884", "tcp://10.0.0.5:1884"},
        {"MQTTS://Broker.lan:443/", "ssl://broker.lan:443"},
        {"mqtt://[::1]:1883", "tcp://[::1]:1883"},
        {"tcp://broker:1883", nullptr},
        {"http://broker", nullptr},
        {"mqtt://", nullptr},
        {"broker:1883", nullptr},
        {"mqtt://broker:99999", nullptr},
        {"mqtt://user:pw@broker", nullptr}, // a password on the command line is refused
        {"mqtt://broker/topic", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const BrokerParse parse = parseBrokerUrl(QString::fromLatin1(c.url));
        if (c.serverUri) {
            ASSERT_TRUE(parse.address) << parse.error.toStdString();
            EXPECT_EQ(parse.address->serverUri(), QLatin1String(c.serverUri));
        } else {
            EXPECT_FALSE(parse.address);
            // Every refusal quotes the address it refused.
            EXPECT_TRUE(parse.error.contains(QString::fromLatin1(c.url))) << parse.error.toStdString();
        }
    }
    // User info in the address makes the error point to the password file option.
    EXPECT_TRUE(parseBrokerUrl(QStringLiteral("mqtt://u:p@b")).error.contains(QStringLiteral("--mqtt-password-file")));
}

TEST_F(PasswordFile, GoodOptionsReadAlikeByBothParsers)
{
    const QString queue = m_dir.filePath(QStringLiteral("q"));
    // --mqtt-ca reuses the password file path because the CA option needs a file that exists.
    const QStringList args{"--mqtt",      "mqtts://broker:8884", "--mqtt-prefix=lab/meters", "--mqtt-client-id", "c1",
                           "--mqtt-user", "lab",                 "--mqtt-password-file",     m_password,
                           "--mqtt-ca",   m_password,            "--mqtt-discovery",         "--run",
                           "--mqtt-queue", queue,                "--mqtt-queue-max",         "50",
                           "--meter-id",  "kitchen"};
    const BothParses both = parseBoth(args);
    // Both results must carry exactly the same settings.
    for (const PublishParse* parse : {&both.qt, &both.cli}) {
        ASSERT_TRUE(parse->ok()) << parse->error.toStdString();
        const PublishSettings& s = parse->settings;
        EXPECT_TRUE(parse->given);
        EXPECT_EQ(s.url, QStringLiteral("mqtts://broker:8884"));
        EXPECT_EQ(s.prefix, QStringLiteral("lab/meters"));
        EXPECT_EQ(s.clientId, QStringLiteral("c1"));
        EXPECT_EQ(s.user, QStringLiteral("lab"));
        EXPECT_EQ(s.passwordFile, m_password);
        EXPECT_EQ(s.caFile, m_password);
        // A bare --mqtt-discovery never takes the next word as its prefix.
        EXPECT_EQ(s.discoveryPrefix, QStringLiteral("homeassistant"));
        EXPECT_EQ(s.queueDir, queue);
        EXPECT_EQ(s.queueMax, 50);
        EXPECT_EQ(s.meterId, QStringLiteral("kitchen"));
    }
    // Only the word that neither reader knows is left over.
    EXPECT_EQ(both.cliLeft, std::vector<std::string>{"--run"});
}

TEST(MqttOptions, DefaultsAndOptionalDiscoveryValue)
{
    // With only a broker address, every other setting takes its default.
    BothParses both = parseBoth({"--mqtt", "mqtt://b"});
    for (const PublishParse* parse : {&both.qt, &both.cli}) {
        ASSERT_TRUE(parse->ok()) << parse->error.toStdString();
        EXPECT_EQ(parse->settings.prefix, QStringLiteral("thermometers"));
        EXPECT_EQ(parse->settings.queueMax, 100000);
        // Discovery stays off unless it is asked for.
        EXPECT_FALSE(parse->settings.discoveryPrefix);
        EXPECT_TRUE(parse->settings.clientId.isEmpty());
    }
    // With =value, the discovery prefix is taken as given.
    both = parseBoth({"--mqtt", "mqtt://b", "--mqtt-discovery=hub/disc"});
    EXPECT_EQ(both.qt.settings.discoveryPrefix, QStringLiteral("hub/disc"));
    EXPECT_EQ(both.cli.settings.discoveryPrefix, QStringLiteral("hub/disc"));
    // --meter-id alone is no publishing option (the CSV uses it too).
    both = parseBoth({"--meter-id", "m1"});
    EXPECT_TRUE(both.qt.ok() && both.cli.ok());
    // A meter id alone parses, but publishing stays off.
    EXPECT_FALSE(both.cli.settings.enabled());
    EXPECT_EQ(both.cli.settings.meterId, QStringLiteral("m1"));
}

TEST(MqttOptions, ErrorsNameTheOption)
{
    struct Case {
        QStringList args;
        const char* start; // of the error
    };
    const QString missingFile = QDir::temp().filePath(QStringLiteral("no-such-folder-x/pw"));
    // Each error starts with the option's name and a colon, and both readers give the same start.
    // The cases cover a repeated --mqtt, a prefix without --mqtt, an empty level in a//b, an empty
    // prefix or discovery value, a queue maximum of 0 or in exponent form, a blank client id and
    // an empty meter id. The missing file lies in a folder that does not exist.
    const Case cases[] = {
        {{"--mqtt", "http://b"}, "--mqtt: \"http://b\" is not a broker address"},
        {{"--mqtt", "mqtt://a", "--mqtt", "mqtt://b"}, "--mqtt: given more than once"},
        {{"--mqtt-prefix", "x"}, "--mqtt-prefix: needs --mqtt"},
        {{"--mqtt", "mqtt://b", "--mqtt-prefix", "a//b"}, "--mqtt-prefix: \"a//b\" is not a topic prefix"},
        {{"--mqtt", "mqtt://b", "--mqtt-prefix", ""}, "--mqtt-prefix: \"\" is not a topic prefix"},
        {{"--mqtt", "mqtt://b", "--mqtt-discovery="}, "--mqtt-discovery: \"\" is not a topic prefix"},
        {{"--mqtt", "mqtt://b", "--mqtt-queue-max", "0"}, "--mqtt-queue-max: \"0\" is not a number of messages"},
        {{"--mqtt", "mqtt://b", "--mqtt-queue-max", "1e5"}, "--mqtt-queue-max: \"1e5\" is not a number"},
        {{"--mqtt", "mqtt://b", "--mqtt-user", "u", "--mqtt-password-file", missingFile},
         "--mqtt-password-file: cannot read"},
        {{"--mqtt", "mqtt://b", "--mqtt-ca", missingFile}, "--mqtt-ca: \""},
        {{"--mqtt", "mqtt://b", "--mqtt-client-id", " "}, "--mqtt-client-id: needs a client id"},
        {{"--mqtt", "mqtt://b", "--meter-id", ""}, "--meter-id: needs an id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const BothParses both = parseBoth(c.args);
        for (const PublishParse* parse : {&both.qt, &both.cli})
            EXPECT_TRUE(parse->error.startsWith(QLatin1String(c.start))) << parse->error.toStdString();
    }
    // A trailing --mqtt with no value is tried on the list reader only, since QCommandLineParser
    // reports its own error for it.
    std::vector<std::string> args{"--mqtt"};
    EXPECT_EQ(takePublishOptions(args).error, QStringLiteral("--mqtt: needs a value"));
}

TEST_F(PasswordFile, PasswordRulesAndFile)
{
    QString error;
    // The first line only, with its inner space kept and the CRLF removed.
    EXPECT_EQ(readPasswordFile(m_password, &error), QByteArray("s3cret word"));
    QFile empty(m_dir.filePath(QStringLiteral("empty")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file reads as empty bytes.
    EXPECT_EQ(readPasswordFile(empty.fileName(), &error), QByteArray());

    const BothParses noUser = parseBoth({"--mqtt", "mqtt://b", "--mqtt-password-file", m_password});
    // A password file without a user is refused; only the list reader's message is checked here.
    EXPECT_TRUE(noUser.cli.error.startsWith(QStringLiteral("--mqtt-password-file: needs --mqtt-user")));
    const BothParses caOnPlain = parseBoth({"--mqtt", "mqtt://b", "--mqtt-ca", m_password});
    // A CA file is accepted only for mqtts addresses.
    EXPECT_EQ(caOnPlain.qt.error, QStringLiteral("--mqtt-ca: only for an mqtts:// address"));
    // The error of an unreadable file names the file, never its content.
    const QString unreadable = m_dir.filePath(QStringLiteral("missing"));
    // The result tests false and the path goes into error.
    EXPECT_FALSE(readPasswordFile(unreadable, &error));
    EXPECT_TRUE(error.contains(unreadable));
}

TEST_F(PasswordFile, StoredSettingsKeepThePathNeverThePassword)
{
    PublishSettings s;
    s.url = QStringLiteral("mqtts://b");
    s.prefix = QStringLiteral("p/q");
    s.clientId = QStringLiteral("c");
    s.user = QStringLiteral("u");
    s.passwordFile = m_password;
    s.caFile = QStringLiteral("/etc/ca.pem");
    s.discoveryPrefix = QStringLiteral("hub");
    s.queueDir = QStringLiteral("/var/q");
    s.queueMax = 7;
    s.meterId = QStringLiteral("m");
    // The pairs store the password file's path, and no value may hold the password itself.
    const SettingPairs pairs = publishSettingPairs(s);
    QHash<QString, QString> map;
    for (const auto& [key, value] : pairs) {
        EXPECT_FALSE(value.contains(QStringLiteral("s3cret"))) << key.toStdString();
        map.insert(key, value);
    }
    EXPECT_EQ(map.value(QStringLiteral("MqttPasswordFile")), m_password);
    // Looks keys up in the map and yields nullopt for absent ones, which the reader treats as
    // unset.
    const SettingLookup lookup = [&map](const QString& key) -> std::optional<QString> {
        return map.contains(key) ? std::optional<QString>(map.value(key)) : std::nullopt;
    };
    QStringList problems;
    // Reading the pairs back gives equal settings and no problems.
    EXPECT_EQ(readPublishSettings(lookup, &problems), s);
    EXPECT_TRUE(problems.isEmpty());

    // Bad texts give the default and a sentence naming the key.
    map.insert(QStringLiteral("MqttUrl"), QStringLiteral("ftp://x"));
    map.insert(QStringLiteral("MqttQueueMax"), QStringLiteral("-3"));
    map.insert(QStringLiteral("MqttDiscovery"), QStringLiteral("0"));
    // The URL and the queue maximum fall back to their defaults, each with a problem.
    // MqttDiscovery 0 turns discovery off without a problem, hence two problems.
    const PublishSettings read = readPublishSettings(lookup, &problems);
    EXPECT_TRUE(read.url.isEmpty());
    EXPECT_EQ(read.queueMax, kDefaultQueueMax);
    EXPECT_FALSE(read.discoveryPrefix);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("MqttUrl")));
    // Without a lookup function, the defaults come back.
    EXPECT_TRUE(readPublishSettings(nullptr) == PublishSettings());
}

TEST(MqttOptions, DefaultIdsAndFolders)
{
    // The model, a dash, then the last part of the device path.
    EXPECT_EQ(defaultMeterId(QStringLiteral("590"), QStringLiteral("/dev/ttyUSB0")), QStringLiteral("590-ttyUSB0"));
    EXPECT_EQ(defaultMeterId(QStringLiteral("521"), QStringLiteral("/dev/serial/by-id/usb-X_1-port0")),
              QStringLiteral("521-usb-X_1-port0"));
    // Only the end of the client id is fixed: a dash and the meter id.
    EXPECT_TRUE(defaultClientId(QStringLiteral("590-ttyUSB0")).endsWith(QStringLiteral("-590-ttyUSB0")));
    EXPECT_EQ(defaultQueueFolder(QStringLiteral("/data"), QStringLiteral("590-ttyUSB0")),
              QStringLiteral("/data/mqtt-queue/590-ttyUSB0"));
    // A meter id never leads out of the data folder.
    EXPECT_EQ(defaultQueueFolder(QStringLiteral("/data"), QStringLiteral("../x")), QStringLiteral("/data/mqtt-queue/.._x"));
    // A '/' in the id becomes '_', and an id of just .. is replaced by meter.
    EXPECT_EQ(defaultQueueFolder(QStringLiteral("/data"), QStringLiteral("..")), QStringLiteral("/data/mqtt-queue/meter"));
}

TEST(MqttOptions, UsageListsEveryOptionWithinTheWidth)
{
    // Every option name must appear, and no line may pass 79 characters.
    const QString usage = publishUsage(30);
    for (const char* option : {"--mqtt URL", "--mqtt-prefix", "--mqtt-client-id", "--mqtt-user", "--mqtt-password-file",
                               "--mqtt-ca", "--mqtt-discovery[=PREFIX]", "--mqtt-queue DIR", "--mqtt-queue-max",
                               "--meter-id"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    for (const QString& line : usage.split(u'\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
    // With the second argument false, --meter-id is left out.
    EXPECT_FALSE(publishUsage(30, false).contains(QStringLiteral("--meter-id")));
}
