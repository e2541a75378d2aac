/*
 * Tests the DK590 INI settings: how the file path is derived from the program name, how values are
 * parsed and coerced to what the program accepts, how saving keeps foreign content, and how
 * loading caps the file size. The fixture supplies a temporary folder, and loadText parses text
 * held in memory. Loading from disk gives the defaults when the file is missing, too large or not
 * a file, and can report why through an optional error string. Saving rewrites known keys in
 * place, adds missing keys and sections, and returns an empty string on success.
 */
#include "files/dk590_settings.h"
#include "files/ini_document.h"

#include "tests/files/test_util.h"

#include <QDir>
#include <QTemporaryDir>

using namespace files;
using files_test::readAll;
using files_test::writeAll;

namespace {

class Dk590Ini : public ::testing::Test {
protected:
    // Built from the temporary folder and the bare name "DK590", this is "<dir>/DK590.INI" by the
    // rule the path test shows.
    QString iniPath() const { return dk590IniPath(m_dir.path(), QStringLiteral("DK590")); }
    // Parses bytes already in memory, so these cases involve no file on disk.
    static Dk590Settings loadText(const QByteArray& text) { return parseDk590Settings(text); }
    QTemporaryDir m_dir;
};

} // namespace

// Only the program's base name is used: its folder is dropped, only the last extension goes
// ("my.prog.exe" keeps "my.prog"), its case is kept, and ".INI" is appended in the given folder.
TEST(Dk590IniPath, ProgramNameWithExtensionReplaced)
{
    const struct {
        const char* program;
        const char* expected;
    } cases[] = {
        {"DK590", "/opt/dk/DK590.INI"},
        {"DK590.exe", "/opt/dk/DK590.INI"},
        {"/usr/bin/dk590", "/opt/dk/dk590.INI"},
        {"my.prog.exe", "/opt/dk/my.prog.INI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(dk590IniPath(QStringLiteral("/opt/dk"), QString::fromUtf8(c.program)), QString::fromUtf8(c.expected));
    }
}

// The defaults must survive a save: all nine keys are written under six sections in a fixed order
// with CR LF ends, and empty titles come out as bare "Key=".
TEST_F(Dk590Ini, MissingFileGivesDefaultsAndSaveWritesAllNineKeys)
{
    const Dk590Settings s = loadDk590Settings(iniPath());
    EXPECT_EQ(s.model, 590);
    EXPECT_EQ(s.connectedPort, 0);
    EXPECT_TRUE(s.autoSearch);
    EXPECT_EQ(s.samplingRate, 2);
    EXPECT_EQ(s.maxScale, 50);
    EXPECT_EQ(s.minScale, -10);
    EXPECT_EQ(s.showHint, 1);
    EXPECT_EQ(s.mainTitle, QString());
    EXPECT_EQ(s.subTitle, QString());

    ASSERT_TRUE(saveDk590Settings(iniPath(), s).isEmpty());
    EXPECT_EQ(readAll(iniPath()), QByteArray("[Link]\r\n"
                                             "Model=590\r\n"
                                             "Connected Port=0\r\n"
                                             "Auto Search=1\r\n"
                                             "[RealTime]\r\n"
                                             "Sampling Rate=2\r\n"
                                             "[Graph Option]\r\n"
                                             "Max. Scale=50\r\n"
                                             "Min. Scale=-10\r\n"
                                             "[Hint]\r\n"
                                             "Show Hint=1\r\n"
                                             "[MainTitle]\r\n"
                                             "Main Title=\r\n"
                                             "[SubTitle]\r\n"
                                             "Sub Title=\r\n"));
}

// Each case names one int field through a member pointer, so a single table covers every field.
// Model 123 becomes 590 while 589 stays. Sampling rates of zero, below zero or above 3660 fall
// back to 2. Non-integers and empty values give the field's default. Section and key names match
// without regard to case, and the first duplicate wins. A repeated section is ignored entirely, so
// a key found only in the later copy is not seen.
TEST_F(Dk590Ini, ValuesAreCoercedAsTheProgramReadsThem)
{
    const struct {
        const char* name;
        const char* text;
        int Dk590Settings::*member;
        int expected;
    } intCases[] = {
        {"model 123 read as 590", "[Link]\nModel=123\n", &Dk590Settings::model, 590},
        {"model 589 stays", "[Link]\nModel=589\n", &Dk590Settings::model, 589},
        {"model text read as default", "[Link]\nModel=abc\n", &Dk590Settings::model, 590},
        {"rate 0 read as 2", "[RealTime]\nSampling Rate=0\n", &Dk590Settings::samplingRate, 2},
        {"rate 75 kept", "[RealTime]\nSampling Rate=75\n", &Dk590Settings::samplingRate, 75},
        {"rate 3660 kept", "[RealTime]\nSampling Rate=3660\n", &Dk590Settings::samplingRate, 3660},
        {"negative rate read as 2", "[RealTime]\nSampling Rate=-5\n", &Dk590Settings::samplingRate, 2},
        {"rate past the boxes read as 2", "[RealTime]\nSampling Rate=3661\n", &Dk590Settings::samplingRate, 2},
        {"blanks around value", "[Graph Option]\nMax. Scale =  120  \n", &Dk590Settings::maxScale, 120},
        {"negative scale", "[Graph Option]\nMin. Scale=-20\n", &Dk590Settings::minScale, -20},
        {"decimal text is not an integer", "[Graph Option]\nMax. Scale=12.5\n", &Dk590Settings::maxScale, 50},
        {"beyond int is not an integer", "[Graph Option]\nMax. Scale=99999999999\n", &Dk590Settings::maxScale, 50},
        {"empty value is the default", "[Graph Option]\nMin. Scale=\n", &Dk590Settings::minScale, -10},
        {"names without regard to case", "[LINK]\nmodel=589\n", &Dk590Settings::model, 589},
        {"first of duplicate keys wins", "[Link]\nModel=589\nModel=590\n", &Dk590Settings::model, 589},
        {"first of duplicate sections wins", "[Link]\nModel=589\n[Link]\nModel=590\nConnected Port=3\n",
         &Dk590Settings::model, 589},
        {"key of a later duplicate section unseen", "[Link]\nModel=589\n[Link]\nConnected Port=3\n",
         &Dk590Settings::connectedPort, 0},
        {"key before any section ignored", "Model=589\n[Link]\n", &Dk590Settings::model, 590},
        {"key in another section ignored", "[Hint]\nModel=589\n", &Dk590Settings::model, 590},
        {"comment line is no key", "[Link]\n;Model=589\n", &Dk590Settings::model, 590},
        {"junk tolerated", "\x01\xff garbage\n[Link\nModel=589\n==\n[]\n", &Dk590Settings::model, 589},
        {"CR LF lines", "[Hint]\r\nShow Hint=0\r\n", &Dk590Settings::showHint, 0},
        {"UTF-8 byte order mark", "\xef\xbb\xbf[Link]\r\nConnected Port=4\r\n", &Dk590Settings::connectedPort, 4},
    };
    for (const auto& c : intCases) {
        SCOPED_TRACE(c.name);
        // The .* operator applies the case's member pointer to the parsed settings.
        EXPECT_EQ(loadText(c.text).*c.member, c.expected);
    }

    // Auto Search is true for any nonzero integer, and a value that is not an integer gives the
    // default, which is true.
    const struct {
        const char* text;
        bool expected;
    } boolCases[] = {
        {"[Link]\nAuto Search=0\n", false},
        {"[Link]\nAuto Search=1\n", true},
        {"[Link]\nAuto Search=2\n", true},
        {"[Link]\nAuto Search=-1\n", true},
        {"[Link]\nAuto Search=no\n", true}, // not an integer: the default
    };
    for (const auto& c : boolCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(loadText(c.text).autoSearch, c.expected);
    }
}

// Titles sit in sections "MainTitle" and "SubTitle" but use the spaced keys "Main Title" and "Sub
// Title". Plain values are trimmed, while double quotes keep inner blanks and are themselves
// removed. "[Main Title]" is some other section, and "MainTitle=" is some other key.
TEST_F(Dk590Ini, TitlesUseTheirOwnSectionAndKeySpelling)
{
    const Dk590Settings s = loadText("[MainTitle]\nMain Title=  Boiler test  \n"
                                     "[SubTitle]\nSub Title=\"  quoted \"\n"
                                     "[Main Title]\nMain Title=wrong section\n");
    EXPECT_EQ(s.mainTitle, QStringLiteral("Boiler test"));
    EXPECT_EQ(s.subTitle, QStringLiteral("  quoted "));

    EXPECT_EQ(loadText("[MainTitle]\nMainTitle=wrong key\n").mainTitle, QString());
}

// Save edits the existing file in place. The comment line, the unknown Baud key and the [Other]
// section survive unchanged. Model is rewritten where it stood. Keys missing from [Link] go after
// its last key and before the blank line. Missing sections are appended at the end.
TEST_F(Dk590Ini, SaveKeepsOtherContentAndRoundTrips)
{
    writeAll(iniPath(), "; written by hand\r\n"
                        "[Link]\r\n"
                        "Model=123\r\n"
                        "Baud=9600\r\n"
                        "\r\n"
                        "[Other]\r\n"
                        "Key=kept\r\n");
    Dk590Settings s = loadDk590Settings(iniPath());
    s.model = 589;
    s.samplingRate = 75;
    s.mainTitle = QStringLiteral(" leading blank");
    s.subTitle = QStringLiteral("line\nbreak");
    s.autoSearch = false;
    // Saving must quote a title with a leading blank so that reading trims nothing, and it turns
    // the line break into a space so the value stays on one line.
    ASSERT_TRUE(saveDk590Settings(iniPath(), s).isEmpty());
    EXPECT_EQ(readAll(iniPath()), QByteArray("; written by hand\r\n"
                                             "[Link]\r\n"
                                             "Model=589\r\n"
                                             "Baud=9600\r\n"
                                             "Connected Port=0\r\n"
                                             "Auto Search=0\r\n"
                                             "\r\n"
                                             "[Other]\r\n"
                                             "Key=kept\r\n"
                                             "[RealTime]\r\n"
                                             "Sampling Rate=75\r\n"
                                             "[Graph Option]\r\n"
                                             "Max. Scale=50\r\n"
                                             "Min. Scale=-10\r\n"
                                             "[Hint]\r\n"
                                             "Show Hint=1\r\n"
                                             "[MainTitle]\r\n"
                                             "Main Title=\" leading blank\"\r\n"
                                             "[SubTitle]\r\n"
                                             "Sub Title=line break\r\n"));

    // Reading the saved file back drops the quotes again; the line break is gone for good,
    // replaced by the space.
    const Dk590Settings back = loadDk590Settings(iniPath());
    EXPECT_EQ(back.model, 589);
    EXPECT_EQ(back.samplingRate, 75);
    EXPECT_FALSE(back.autoSearch);
    EXPECT_EQ(back.mainTitle, QStringLiteral(" leading blank"));
    EXPECT_EQ(back.subTitle, QStringLiteral("line break"));
}

// kMaxIniBytes is an inclusive limit: a file of exactly that many bytes is parsed, one byte more
// gives the defaults plus an error naming the path and saying "too large".
TEST_F(Dk590Ini, LoadingReadsTheFileUpToItsCap)
{
    const QByteArray settings("[Link]\r\nModel=589\r\n");
    writeAll(iniPath(), settings);
    // The error out-parameter is optional; an empty string after loading means nothing went wrong.
    QString error;
    EXPECT_EQ(loadDk590Settings(iniPath(), &error).model, 589);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // One byte over the cap: nothing is read, and the message says why.
    writeAll(iniPath(), settings + QByteArray(kMaxIniBytes - settings.size() + 1, ' '));
    EXPECT_EQ(loadDk590Settings(iniPath(), &error).model, 590);
    EXPECT_TRUE(error.contains(iniPath()) && error.contains(QStringLiteral("too large"))) << error.toStdString();

    // Exactly at the cap it is read.
    writeAll(iniPath(), settings + QByteArray(kMaxIniBytes - settings.size(), ' '));
    // Cleared first, so an empty string afterwards shows that this load itself reported nothing.
    error.clear();
    EXPECT_EQ(loadDk590Settings(iniPath(), &error).model, 589);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // A folder where the file should be cannot be read as one.
    const QString folder = m_dir.filePath(QStringLiteral("folder.INI"));
    ASSERT_TRUE(QDir().mkpath(folder));
    error.clear();
    // A directory at the path gives the defaults and an error that names it, rather than empty
    // settings with no message.
    EXPECT_EQ(loadDk590Settings(folder, &error).model, 590);
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
}

TEST_F(Dk590Ini, UnwritableFileIsReported)
{
    writeAll(m_dir.filePath(QStringLiteral("plain")), "x");
    const QString path = m_dir.filePath(QStringLiteral("plain/DK590.INI"));
    // The parent "plain" is a regular file, so the save must fail and the returned text must
    // contain the path.
    const QString error = saveDk590Settings(path, Dk590Settings{});
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

TEST(IniInteger, DecimalOnly)
{
    // Only plain decimal text inside the int range, with an optional sign and blanks around it,
    // gives a value; the lowest int is written as -2147483647 - 1 because the literal 2147483648
    // does not fit an int before it is negated.
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"-200", -200},
        {"+7", 7},
        {" 42 ", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic digit is no decimal digit here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIniInteger(QString::fromUtf8(c.text)), c.expected);
    }
}
