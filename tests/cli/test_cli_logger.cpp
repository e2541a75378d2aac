// meterctl's RTD commands, run as a program on files made in a temporary folder.
#include "tests/support/comma_locale.h"
#include "tests/support/hex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// exitCode stays -1 when the program did not start, did not finish, or crashed.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// METER_BUILD_DIR overrides the built-in path. Input goes to standard input, which is then closed,
// so a "-" argument sees end of file.
Result meterctl(const QStringList& args, const QByteArray& input = {},
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QString buildDir = qEnvironmentVariable("METER_BUILD_DIR");
    const QString program = buildDir.isEmpty() ? QStringLiteral(METERCTL_PATH) : buildDir + "/cli/meterctl";
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {-1, {}, "cannot start " + program.toStdString() + ": " + p.errorString().toStdString()};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, "meterctl did not finish"};
    }
    // A crash reports -1, so it is never mistaken for exit code 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

QByteArray hex(const char* text)
{
    return test_support::hexBytes<QByteArray>(text);
}

// 256-byte header: count in 9..10, last used address in 11..13.
QByteArray header(unsigned count, unsigned last)
{
    // The fields are big-endian and the rest of the header is zero. Example: count 2 gives bytes
    // 9..10 = 00 02, and last 307 = 0x133 gives bytes 11..13 = 00 01 33.
    QByteArray h(256, '\0');
    h[9] = static_cast<char>(count >> 8);
    h[10] = static_cast<char>(count);
    h[11] = static_cast<char>(last >> 16);
    h[12] = static_cast<char>(last >> 8);
    h[13] = static_cast<char>(last);
    return h;
}

// 2009-12-31 23:59:59, 00:02, C: 23.45, -655.37, OL
const QByteArray kSet1 = hex("A5 00 20 09 12 31 23 59 59 00 02 01 00 03 00 00 09 29 00 81 00 01 00 40 00 00 00 00");
// 2010-01-15 08:30:00, 01:30, F: -OL, OPEN
const QByteArray kSet2 = hex("A5 00 20 10 01 15 08 30 00 01 30 00 00 02 00 C0 00 00 00 10 00 00 00 00");

class MeterctlLogger : public testing::Test {
protected:
    // Every test writes into this folder, so a failure to create it stops the test.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // EXPECT lets the path still be returned after a failed write, so the meterctl result then
        // shows the failure.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // 307 is 256 + 28 + 24 - 1, the offset of the last byte of kSet2. The twelve 0xFF bytes lie
    // past the last used address.
    QString twoSets() { return write("two.rec", header(2, 307) + kSet1 + kSet2 + QByteArray(12, '\xFF')); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MeterctlLogger, DecodeRtdPrintsEveryFrameOfACaptureWithNoise)
{
    // The capture has stray bytes before and between frames and a final frame that is cut short.
    // Only two rows are expected, so the noise is skipped and the incomplete frame yields nothing.
    const QString path = write("capture.bin",
                               hex("11 02 7F") + hex("02 03 20 00 30 39 00 31 00 80 01 2C 0B 30 00 03") + hex("55")
                                   + hex("02 F4 00 C0 00 00 40 00 00 10 00 00 12 34 99 03")
                                   + hex("02 00 00 01 86 A0 00 00 00 00 00 00 00 00 00"));   // cut off
    const Result r = meterctl({"decode", "--family", "rtd", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "value,unit,status,current,maximum,minimum,recording,maxmin_mode,blink,relative,hold,low_battery,"
              "auto_off,time_digits\n"
              "125.44,C,MAX,123.45,125.44,-3.00,1,1,0,0,0,0,1,0b30\n"
              "OPEN,F,MIN HOLD REL LBT,600.00,600.00,600.00,0,2,0,1,1,1,0,1234\n");
}

TEST_F(MeterctlLogger, DecodeRtdReadsStandardInput)
{
    const Result r = meterctl({"decode", "--family", "rtd", "-"}, hex("02 80 00 10 00 00 00 00 05 80 00 05 FF FF 00 03"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The leading newline makes the search match a whole row after the header.
    EXPECT_NE(r.out.find("\nOPEN,F,,600.00,0.05,-0.05,0,0,0,0,0,0,0,ffff\n"), std::string::npos) << r.out;
}

TEST_F(MeterctlLogger, SetsListsEveryDataSet)
{
    const Result r = meterctl({"sets", twoSets()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "set,date,time,rate,count,unit\n"
                     "1,2009-12-31,23:59:59,00:02,3,C\n"
                     "2,2010-01-15,08:30:00,01:30,2,F\n");
}

TEST_F(MeterctlLogger, ExportWritesTheReadingsOfOneSet)
{
    // The times step by the set's rate of two seconds, rolling over midnight into the next day and
    // year.
    const Result r = meterctl({"export", twoSets(), "--set", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "no,date,time,value,unit\n"
                     "1,2009-12-31,23:59:59,23.45,C\n"
                     "2,2010-01-01,00:00:01,-655.37,C\n"
                     "3,2010-01-01,00:00:03,OL,C\n");
}

TEST_F(MeterctlLogger, ExportToAFileReplacesItWhole)
{
    // The target is filled beforehand with more bytes than the CSV has, so a partial overwrite
    // would leave a tail and fail the exact comparison.
    const QString target = write("out.csv", QByteArray(5000, 'x'));
    const Result r = meterctl({"export", "--set", "2", "-o", target, twoSets()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "no,date,time,value,unit\n"
                                         "1,2010-01-15,08:30:00,-OL,F\n"
                                         "2,2010-01-15,08:31:30,OPEN,F\n");
    // Nothing but the collection file and the output is left in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(MeterctlLogger, FilesThatDoNotDecodeFailWithTheirName)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    // nomarker replaces the first byte of kSet1. cut declares its last address as 283 (256 + 28 -
    // 1) but holds only 20 bytes of the set.
    const Case cases[] = {
        {"empty.rec", header(0, 255), "count is 0"},
        {"short.rec", QByteArray(10, '\0'), "fewer than the 14"},
        {"nomarker.rec", header(1, 283) + QByteArray(1, '\x5A') + kSet1.mid(1), "marker 0x5A"},
        {"cut.rec", header(1, 283) + kSet1.left(20), "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.bytes);
        // sets and export must both fail with exit 1, print nothing on standard output, and name
        // the file and the reason.
        for (const QStringList& args : {QStringList{"sets", path}, QStringList{"export", path, "--set", "1"}}) {
            const Result r = meterctl(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.out.empty());
            EXPECT_NE(r.err.find(path.toStdString()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        }
    }
}

TEST_F(MeterctlLogger, MissingFileSetBeyondTheFileAndOutputErrorsFail)
{
    EXPECT_EQ(meterctl({"sets", m_dir.filePath("none.rec")}).exitCode, 1);
    const Result beyond = meterctl({"export", twoSets(), "--set", "3"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(beyond.err.find("has 2 data sets"), std::string::npos) << beyond.err;
    // The output folder does not exist, so opening the output fails.
    const Result unwritable = meterctl({"export", twoSets(), "--set", "1", "-o", m_dir.filePath("no/such/dir/x.csv")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_FALSE(unwritable.err.empty());
}

TEST_F(MeterctlLogger, OversizedFileIsRefused)
{
    QFile f(m_dir.filePath("big.rec"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is one byte past 16 MiB. resize makes it without writing data.
    ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));
    f.close();
    const Result r = meterctl({"sets", f.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("larger than"), std::string::npos) << r.err;
}

TEST_F(MeterctlLogger, UsageErrorsExitWithTwo)
{
    const QString rec = twoSets();
    // The cases cover a missing file, an extra argument, export without --set, a set of 0 or not a
    // number, a missing file with --set, --set with no value, an RTD decode with a thermocouple
    // model, and an unknown family. Each must exit 2 with a message.
    for (const QStringList& args : {QStringList{"sets"}, QStringList{"sets", rec, "extra"}, QStringList{"export", rec},
                                    QStringList{"export", rec, "--set", "0"}, QStringList{"export", rec, "--set", "x"},
                                    QStringList{"export", "--set", "1"}, QStringList{"export", rec, "--set"},
                                    QStringList{"decode", "--family", "rtd", "--model", "520", "-"},
                                    QStringList{"decode", "--family", "nope", "-"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = meterctl(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

// Qt switches the C library to the user's locale; with a decimal comma the
// output must still use '.', or the CSV columns split.
TEST_F(MeterctlLogger, OutputKeepsTheDecimalPointUnderACommaLocale)
{
    // Without the locale, meterctl would quietly run under "C" and pass.
    ASSERT_TRUE(test_support::CommaNumericLocale().active()) << test_support::commaLocaleMissing();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The locale is set only in the child's environment, not in the test process.
    env.insert("LC_ALL", test_support::kCommaLocale);

    const struct {
        QStringList args;
        QByteArray capture;
        const char* row;
    } cases[] = {
        {{"decode", "--family", "tc", "--model", "521", "-"}, hex("02 80 80 01 23 04 56 03"), "12.3,C,45.6,C,K,,0,0,2\n"},
        {{"decode", "--family", "tc", "--model", "520", "-"}, hex("02 91 10 12 34 05 30 03"),
         "123.4,C,05:30,MM:SS,K,MAX REL,0,0,0\n"},
        {{"decode", "--family", "rtd", "-"}, hex("02 03 20 00 30 39 00 31 00 80 01 2C 0B 30 00 03"),
         "125.44,C,MAX,123.45,125.44,-3.00,1,1,0,0,0,0,1,0b30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = meterctl(c.args, c.capture, env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The header line comes first, so only the end of the output is compared.
        EXPECT_TRUE(r.out.ends_with(c.row)) << r.out;
    }
}
