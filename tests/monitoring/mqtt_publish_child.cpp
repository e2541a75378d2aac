// A program that publishes like the recorders do, for the tests that must
// kill a publisher (last will, queue after a crash):
//   mqtt_publish_child PUBLISH-OPTIONS --count N [--first K] [--interval-ms MS]
// Publishes readings K..K+N-1 on T1 (value and text the number), prints
// "published N" on standard output, then runs until killed.  Link status on
// standard error.
#include "monitoring/mqtt_options.h"
#include "monitoring/mqtt_publisher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    monitoring::addPublishOptions(parser);
    const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("N"));
    const QCommandLineOption first(QStringLiteral("first"), QString(), QStringLiteral("K"), QStringLiteral("1"));
    const QCommandLineOption interval(QStringLiteral("interval-ms"), QString(), QStringLiteral("MS"),
                                      QStringLiteral("0"));
    parser.addOptions({count, first, interval});
    if (!parser.parse(monitoring::splitDiscoveryOption(app.arguments()))) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    const monitoring::PublishParse options = monitoring::readPublishOptions(parser);
    if (!options.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(options.error));
        return 2;
    }
    monitoring::Publisher publisher;
    QObject::connect(&publisher, &monitoring::Publisher::statusChanged, [](const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const QString error = publisher.start(options.settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    publisher.setMeterOnline(true);

    const int total = parser.value(count).toInt();
    int next = parser.value(first).toInt();
    const int last = next + total - 1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next > last) {
            timer.stop();
            std::printf("published %d\n", total);
            std::fflush(stdout);
            return;
        }
        monitoring::ChannelReading reading;
        reading.value = next;
        reading.text = QString::number(next);
        publisher.publishReading(monitoring::Channel::T1, QDateTime::currentDateTime(), reading, {},
                                 QStringLiteral("590"));
        ++next;
    });
    timer.start(parser.value(interval).toInt());
    return app.exec();
}
