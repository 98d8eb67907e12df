// procsim as a person runs it: start it, read the device it prints, talk to
// that device, stop it with a signal.

#include "platform/SerialLine.h"
#include "tests/support/ChildGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::WaitUntil;

// procsim runs in a forked child whose standard output is a pipe; the test reads the device it
// prints, talks to it through the link, and stops it with SIGTERM.
TEST(Procsim, PrintsItsDeviceAnswersIdentificationAndStopsOnSignal) {
    const testsupport::TempDir dir("procsim-test-");
    const std::string link = dir.file("COM");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, standard output becomes the pipe's write end; _exit(127) runs only if execl
    // fails.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(PROCSIM_PATH, "procsim", "--ident", "Tolvarine Z5 v2.04a", "--baud", "38400", "--link", link.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Guarded right after the fork, so any failing ASSERT below still stops and reaps procsim.
    testsupport::ChildGuard child(pid);
    ::close(out[1]);
    // The parent's copy of the write end is already closed, so fgets reports end of file once
    // procsim ends instead of waiting forever.
    FILE* f = ::fdopen(out[0], "r");
    char text[512];
    std::string first;
    ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);
    first = text;
    // The device it names is a terminal of its own.
    const auto on = first.find(" on "), open = first.find(" (");
    // The device name lies between " on " and " (": with " on " at 10 and " (" at 25, the
    // substring starts at 14 and is 11 long.
    ASSERT_TRUE(on != std::string::npos && open != std::string::npos && open > on) << first;
    // canonical follows any symbolic links; rfind with position 0 is a starts-with test.
    EXPECT_EQ(std::filesystem::canonical(first.substr(on + 4, open - on - 4)).string().rfind("/dev/pts/", 0), 0u) << first;
    EXPECT_NE(first.find("38400 8N2"), std::string::npos) << first;
    // The second printed line is read and not checked, so procsim has printed both lines before
    // the link is opened.
    ASSERT_NE(std::fgets(text, sizeof text, f), nullptr);  // the link line

    SerialLine line;
    ASSERT_TRUE(line.open(link)) << line.lastErrorText();  // through the symbolic link
    ASSERT_TRUE(line.configure(LineSettings::eightN2(38400)));
    ASSERT_TRUE(line.writeAll("?\n"));
    char buf[64] = {};
    // Per the fixture's collect, this takes what comes until 200 ms of quiet, for at most 3000 ms.
    const long n = line.read(buf, sizeof buf, 3000, 200);
    // A failed or empty read gives an empty string, so the check fails instead of building a
    // string of negative length.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "Tolvarine Z5 v2.04a\n");
    line.close();

    const int status = child.stop();
    ASSERT_GE(status, 0) << "procsim did not stop on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // symlink_status does not follow the link, so a dangling link still counts as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));  // it tidies its link
    std::fclose(f);
}

// Cut, the line leaves its number to whatever pseudo-terminal comes next:
// the link must not lead a reconnecting program there.
TEST(Procsim, RemovesItsLinkWhenTheLineIsCut) {
    const testsupport::TempDir dir("procsim-test-");
    const std::string link = dir.file("COM");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(PROCSIM_PATH, "procsim", "--link", link.c_str(), "--disconnect-after", "2",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    testsupport::ChildGuard child(pid);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(link); }, 10000)) << "no link made";

    SerialLine line;
    ASSERT_TRUE(line.open(link)) << line.lastErrorText();
    ASSERT_TRUE(line.configure(LineSettings::eightN2(19200)));
    ASSERT_TRUE(line.writeAll("?\n?\n"));
    std::uint8_t b = 0;
    // Bytes are drained until readByte returns anything but Byte; after the cut, lastError should
    // say HungUp.
    while (line.readByte(b, 10000) == SerialLine::ReadResult::Byte) {
    }
    EXPECT_EQ(line.lastError(), SerialError::HungUp);
    line.close();
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(std::filesystem::symlink_status(link)); }, 10000))
        << link << " still leads to " << std::filesystem::read_symlink(link);

    const int status = child.stop();
    ASSERT_GE(status, 0) << "procsim did not stop on SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Each argument set goes through the shell with all output discarded, and procsim must exit with
// status 2.
TEST(Procsim, RefusesBadArguments) {
    for (const char* args : {"--baud 12345", "--framing 7E1", "--dialect nosuch", "--bogus"}) {
        const std::string cmd = std::string(PROCSIM_PATH) + " " + args + " >/dev/null 2>&1";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 2) << args;
    }
}

// A test that fails before it stops its child leaves no child running.
TEST(Procsim, AChildIsStoppedWhenItsTestFailsFirst) {
    pid_t pid = -1;
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(&failures);
        // A lambda, because ASSERT returns from its enclosing function; that return runs
        // ChildGuard's destructor, which sends SIGTERM and reaps.
        [&] {
            pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::pause();
                ::_exit(0);
            }
            testsupport::ChildGuard child(pid);
            ASSERT_TRUE(false) << "a check that fails before the stop";
            child.stop();
        }();
    }
    ASSERT_EQ(failures.size(), 1);
    ASSERT_GT(pid, 0);
    // Once reaped, the pid is no child of ours, so waitpid fails with ECHILD instead of returning
    // 0 or the pid.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);  // killed and reaped: no such child left
    EXPECT_EQ(errno, ECHILD);
}
