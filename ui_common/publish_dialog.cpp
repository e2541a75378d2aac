/*
 * Edits the MQTT publishing settings in a dialog whose boxes are turned back into command-line
 * arguments. setSettings fills the boxes from a PublishSettings, leaving default values empty so
 * their placeholders show. readBoxes rebuilds option/value pairs from the boxes and hands them to
 * monitoring::takePublishOptions, which yields either the new settings or an error, and
 * withBoxNames rewrites that error's option names as box labels. OK runs tryAccept, so a failed
 * read keeps the dialog open with a warning. ask() wraps the whole round trip in a modal exec().
 */
#include "ui_common/publish_dialog.h"

#include "ui_common/dialog_common.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace ui {

namespace {

constexpr int kNumberBoxWidth = 90; // room for "100000000"

// The boxes by the option each one stands for.
struct Field {
    const char* option;
    const char* label;
};
constexpr Field kFields[] = {
    {"--mqtt-password-file", "Password file"}, {"--mqtt-client-id", "Client id"},
    {"--mqtt-discovery", "Discovery prefix"},  {"--mqtt-queue-max", "Queue bound"},
    {"--mqtt-prefix", "Topic prefix"},         {"--mqtt-queue", "Queue folder"},
    {"--mqtt-user", "User"},                   {"--mqtt-ca", "CA file"},
    {"--meter-id", "Meter id"},                {"--mqtt", "Broker URL"},
};

// The reader's message speaks of options; the dialog's of its boxes.
QString withBoxNames(const QString& message)
{
    // The pattern greedily takes the letters and hyphens after "--m", so "--mqtt-queue-max" is
    // matched whole rather than as "--mqtt-queue". An option not listed in kFields is kept
    // unchanged.
    static const QRegularExpression option(QStringLiteral("--m[a-z-]+"));
    QString out;
    qsizetype from = 0;
    // Text between matches is copied as it is. For example, "--mqtt-queue-max: not a number"
    // becomes "Queue bound: not a number." with the full stop added below.
    for (auto it = option.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += message.mid(from, match.capturedStart() - from);
        QString replacement = match.captured();
        for (const Field& field : kFields)
            if (match.captured() == QLatin1String(field.option))
                replacement = QLatin1String(field.label);
        out += replacement;
        from = match.capturedEnd();
    }
    out += message.mid(from);
    // At most one full stop is added, and none when the message already ends with one; an empty
    // message becomes ".".
    if (!out.endsWith(u'.'))
        out += u'.';
    return out;
}

} // namespace

PublishDialog::PublishDialog(const QString& defaultMeterId, const QString& defaultQueueFolder, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Publish"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    publish = new QCheckBox(QStringLiteral("Publish readings to an MQTT broker"), this);
    layout->addWidget(publish);
    connect(publish, &QCheckBox::toggled, this, &PublishDialog::updateEnabled);

    auto* broker = new QGroupBox(QStringLiteral("Broker"), this);
    auto* grid = new QGridLayout(broker);
    int row = 0;
    // row is captured by reference, so each call fills the next grid row. When browse is given, a
    // Browse button goes into a third column and is stored through the pointer; the connects below
    // rely on that.
    auto addRow = [&](const QString& label, QLineEdit*& box, QPushButton** browse = nullptr) {
        box = new QLineEdit(broker);
        grid->addWidget(new QLabel(label, broker), row, 0);
        grid->addWidget(box, row, 1);
        if (browse) {
            *browse = new QPushButton(QStringLiteral("Browse…"), broker);
            grid->addWidget(*browse, row, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("Broker URL"), url);
    url->setPlaceholderText(QStringLiteral("mqtt://host:1883 or mqtts://host:8883"));
    addRow(QStringLiteral("Topic prefix"), prefix);
    prefix->setPlaceholderText(QString::fromLatin1(monitoring::kDefaultTopicPrefix));
    addRow(QStringLiteral("Meter id"), meterId);
    meterId->setPlaceholderText(defaultMeterId);
    addRow(QStringLiteral("Client id"), clientId);
    clientId->setPlaceholderText(monitoring::defaultClientId(defaultMeterId));
    addRow(QStringLiteral("User"), user);
    user->setPlaceholderText(QStringLiteral("none"));
    addRow(QStringLiteral("Password file"), passwordFile, &browsePasswordFile);
    passwordFile->setPlaceholderText(QStringLiteral("none"));
    passwordHint = new QLabel(QStringLiteral("The password is the first line of this file; it is never typed here "
                                             "or kept in the settings."),
                              broker);
    passwordHint->setWordWrap(true);
    grid->addWidget(passwordHint, row++, 1, 1, 2);
    addRow(QStringLiteral("CA file"), caFile, &browseCaFile);
    caFile->setPlaceholderText(QStringLiteral("the system's certificates (for mqtts://)"));
    discovery = new QCheckBox(QStringLiteral("Discovery"), broker);
    discoveryPrefix = new QLineEdit(broker);
    discoveryPrefix->setPlaceholderText(QString::fromLatin1(monitoring::kDefaultDiscoveryPrefix));
    grid->addWidget(discovery, row, 0);
    grid->addWidget(discoveryPrefix, row++, 1);
    connect(discovery, &QCheckBox::toggled, this, &PublishDialog::updateEnabled);
    grid->setColumnStretch(1, 1);
    layout->addWidget(broker);

    auto* queue = new QGroupBox(QStringLiteral("While the broker is away"), this);
    auto* queueGrid = new QGridLayout(queue);
    queueFolder = new QLineEdit(queue);
    queueFolder->setPlaceholderText(defaultQueueFolder);
    browseQueueFolder = new QPushButton(QStringLiteral("Browse…"), queue);
    queueMax = new QLineEdit(queue);
    queueMax->setPlaceholderText(QString::number(monitoring::kDefaultQueueMax));
    queueGrid->addWidget(new QLabel(QStringLiteral("Queue folder"), queue), 0, 0);
    queueGrid->addWidget(queueFolder, 0, 1);
    queueGrid->addWidget(browseQueueFolder, 0, 2);
    queueMax->setMaximumWidth(kNumberBoxWidth);
    auto* boundRow = new QHBoxLayout;
    boundRow->addWidget(queueMax);
    boundRow->addWidget(new QLabel(QStringLiteral("messages; past that the oldest are dropped"), queue), 1);
    queueGrid->addWidget(new QLabel(QStringLiteral("Queue bound"), queue), 1, 0);
    queueGrid->addLayout(boundRow, 1, 1, 1, 2);
    queueGrid->setColumnStretch(1, 1);
    layout->addWidget(queue);

    connect(browsePasswordFile, &QPushButton::clicked, this,
            [this] { browseFile(passwordFile, QStringLiteral("File holding the broker's password")); });
    connect(browseCaFile, &QPushButton::clicked, this,
            [this] { browseFile(caFile, QStringLiteral("CA certificates of the broker")); });
    connect(browseQueueFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Queue folder"),
                                                                 queueFolder->text().trimmed());
        // A cancelled folder dialog returns an empty string and leaves the box as it was.
        if (!folder.isEmpty())
            queueFolder->setText(folder);
    });

    addOkCancelRow(this, layout, okButton, cancelButton);
    // OK reads the boxes first; a wrong one keeps the dialog open.
    disconnect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(okButton, &QPushButton::clicked, this, &PublishDialog::tryAccept);

    setMinimumWidth(520);
    // Filling the boxes from the member's initial settings also runs updateEnabled, so the group
    // boxes start enabled or disabled to match the publish checkbox.
    setSettings(m_settings);
}

void PublishDialog::setSettings(const monitoring::PublishSettings& settings)
{
    m_settings = settings;
    publish->setChecked(settings.enabled());
    url->setText(settings.url);
    // The defaults show as placeholders, so an empty box keeps following them.
    prefix->setText(settings.prefix == QLatin1String(monitoring::kDefaultTopicPrefix) ? QString() : settings.prefix);
    meterId->setText(settings.meterId);
    clientId->setText(settings.clientId);
    user->setText(settings.user);
    passwordFile->setText(settings.passwordFile);
    caFile->setText(settings.caFile);
    // Discovery is checked exactly when a prefix is present, even an empty one. The box stays
    // empty when the prefix is missing or equals the default.
    discovery->setChecked(settings.discoveryPrefix.has_value());
    const QString discoveryText = settings.discoveryPrefix.value_or(QString());
    discoveryPrefix->setText(discoveryText == QLatin1String(monitoring::kDefaultDiscoveryPrefix) ? QString()
                                                                                                 : discoveryText);
    queueFolder->setText(settings.queueDir);
    queueMax->setText(settings.queueMax == monitoring::kDefaultQueueMax ? QString()
                                                                        : QString::number(settings.queueMax));
    updateEnabled();
}

bool PublishDialog::readBoxes(QString* error)
{
    // With publishing off, only the URL is cleared. Every other field keeps its earlier value, so
    // the stored settings still carry them.
    if (!publish->isChecked()) {
        m_settings.url.clear();
        return true;
    }
    // The boxes become the options they stand for and go through the
    // options' reader: one set of rules for the dialog and the command line.
    std::vector<std::string> args;
    // An empty box adds no option at all, so the reader applies its own default for that option.
    auto give = [&args](const char* option, const QString& text) {
        if (text.isEmpty())
            return;
        args.emplace_back(option);
        args.push_back(text.toStdString());
    };
    const QString urlText = url->text().trimmed();
    // The URL is checked here because give() would skip an empty box, and then no --mqtt option
    // would reach the reader at all.
    if (urlText.isEmpty()) {
        if (error)
            *error = QStringLiteral("Broker URL: the broker's address is needed, e.g. mqtt://localhost:1883.");
        return false;
    }
    give("--mqtt", urlText);
    give("--mqtt-prefix", prefix->text().trimmed());
    give("--meter-id", meterId->text().trimmed());
    give("--mqtt-client-id", clientId->text().trimmed());
    give("--mqtt-user", user->text().trimmed());
    give("--mqtt-password-file", passwordFile->text().trimmed());
    give("--mqtt-ca", caFile->text().trimmed());
    if (discovery->isChecked()) {
        const QString text = discoveryPrefix->text().trimmed();
        // Discovery goes as a single "--mqtt-discovery=PREFIX" argument. A checked box with an
        // empty prefix sends the default prefix, so ticking Discovery alone still passes the
        // option.
        args.push_back("--mqtt-discovery="
                       + (text.isEmpty() ? std::string(monitoring::kDefaultDiscoveryPrefix) : text.toStdString()));
    }
    give("--mqtt-queue", queueFolder->text().trimmed());
    give("--mqtt-queue-max", queueMax->text().trimmed());

    const monitoring::PublishParse parse = monitoring::takePublishOptions(args);
    // On failure m_settings is left as it was; on success the parsed settings replace it whole.
    if (!parse.ok()) {
        if (error)
            *error = withBoxNames(parse.error);
        return false;
    }
    m_settings = parse.settings;
    return true;
}

bool PublishDialog::tryAccept()
{
    QString error;
    if (!readBoxes(&error)) {
        // The warning uses the dialog's own title. Returning false leaves the dialog open with the
        // boxes as typed.
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    accept();
    return true;
}

std::optional<monitoring::PublishSettings> PublishDialog::ask(QWidget* parent,
                                                              const monitoring::PublishSettings& settings,
                                                              const QString& defaultMeterId,
                                                              const QString& defaultQueueFolder)
{
    PublishDialog dialog(defaultMeterId, defaultQueueFolder, parent);
    // The constructor has already filled the boxes once. This call replaces them with the given
    // settings and recomputes the enabled state.
    dialog.setSettings(settings);
    // Cancel, Escape or the close box give nullopt. Only an accepted dialog, which has passed
    // readBoxes, gives settings.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

void PublishDialog::browseFile(QLineEdit* box, const QString& caption)
{
    // The box's current text, trimmed, is where the file dialog starts. A cancelled choice returns
    // an empty string, and the box keeps its text.
    const QString file = QFileDialog::getOpenFileName(this, caption, box->text().trimmed());
    if (!file.isEmpty())
        box->setText(file);
}

void PublishDialog::updateEnabled()
{
    const bool on = publish->isChecked();
    // findChildren searches all descendants, so both group boxes follow the publish checkbox. The
    // checkbox itself lies outside them and stays enabled.
    for (QWidget* w : findChildren<QGroupBox*>())
        w->setEnabled(on);
    // The prefix box is enabled only while both publishing and Discovery are checked.
    discoveryPrefix->setEnabled(on && discovery->isChecked());
}

} // namespace ui
