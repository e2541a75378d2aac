// meterctl decode --family tc, run as a program on captures in a temporary folder.
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test finds meterctl under METER_BUILD_DIR, falling back to the THERMO_TEST_BUILD_DIR
// definition when the variable is unset or empty. It also gets a temporary folder with a random
// suffix, which TearDown removes with any error ignored.
class DecodeTcCli : public testing::Test {
protected:
    void SetUp() override
    {
        const char* build = std::getenv("METER_BUILD_DIR");
        if (!build || !*build)
            build = THERMO_TEST_BUILD_DIR;
        m_meterctl = fs::path(build) / "cli" / "meterctl";
        ASSERT_TRUE(fs::exists(m_meterctl)) << m_meterctl;
        std::random_device random;
        m_dir = fs::temp_directory_path() / ("thermo_cli_" + std::to_string(random()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Every call writes the same capture.bin, replacing whatever an earlier call left.
    fs::path writeCapture(const std::string& hex)
    {
        const auto bytes = test_support::hexBytes(hex);
        const fs::path path = m_dir / "capture.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Runs meterctl with `args` (already quoted as needed); returns the exit code.
    int run(const std::string& args)
    {
        // The command runs through the shell with stdout and stderr sent to files in the temporary
        // folder, which are read back into m_out and m_err after it ends.
        const std::string command = "'" + m_meterctl.string() + "' " + args + " >'" + (m_dir / "out").string() +
                                    "' 2>'" + (m_dir / "err").string() + "'";
        const int status = std::system(command.c_str());
        m_out = readText(m_dir / "out");
        m_err = readText(m_dir / "err");
        // std::system returns a wait status; only a normal exit yields its exit code, and anything
        // else, such as death by a signal, gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string readText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    fs::path m_meterctl;
    fs::path m_dir;
    std::string m_out;
    std::string m_err;
};

const char* const kHeader = "t1,unit,sub,sub_unit,type,status,t1_overload,t2_overload,display_selector\n";

// The expected lines follow the capture. The leading 55 AA and the candidate ending in 04 produce
// nothing, each accepted frame writes one line even when it repeats the previous one, and the
// trailing 02 80 never completes a frame.
TEST_F(DecodeTcCli, TwoChannelCapture)
{
    const fs::path capture = writeCapture(
        "55 AA "
        "02 80 80 01 23 04 56 03 "   // 12.3 / 45.6, selector 2
        "02 91 80 01 23 04 56 04 "   // wrong end byte: dropped whole
        "02 91 89 01 23 04 56 03 "   // both displays over range, MAX REL
        "02 91 89 01 23 04 56 03 "   // repeated: still one line
        "02 19 D2 12 34 BB B5 03 "   // negative, type J, F, selector 3
        "02 80");                    // incomplete
    ASSERT_EQ(run("decode --family tc --model 521 " + quoted(capture)), 0) << m_err;
    EXPECT_EQ(m_out, std::string(kHeader) +
                         "12.3,C,45.6,C,K,,0,0,2\n"
                         "OL,C,OL,C,K,MAX REL,1,1,2\n"
                         "OL,C,OL,C,K,MAX REL,1,1,2\n"
                         "-123.4,F,-0.5,F,J,MAX REL,0,0,3\n");
}

TEST_F(DecodeTcCli, OneChannelCaptureFromStandardInput)
{
    const fs::path capture = writeCapture("02 91 10 12 34 05 30 03 02 A0 04 B1 23 12 34 03");
    // The dash makes meterctl read the capture from standard input, which the shell redirection
    // supplies.
    ASSERT_EQ(run("decode --family tc --model 520 - <" + quoted(capture)), 0) << m_err;
    EXPECT_EQ(m_out, std::string(kHeader) +
                         "123.4,C,05:30,MM:SS,K,MAX REL,0,0,0\n"
                         "123.0,C,12:34,HH:MM,K,HOLD,0,0,0\n");
}

// A missing or out-of-table model must end with exit code 2, nothing on stdout and a message on
// stderr.
TEST_F(DecodeTcCli, ModelIsRequiredAndChecked)
{
    const fs::path capture = writeCapture("02 80 80 01 23 04 56 03");
    for (const std::string model : {"", "--model 519 ", "--model 524 "}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(run("decode --family tc " + model + quoted(capture)), 2);
        EXPECT_EQ(m_out, "");
        EXPECT_NE(m_err, "");
    }
}

} // namespace
