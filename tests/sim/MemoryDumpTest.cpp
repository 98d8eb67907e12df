// What the simulated processors hold, written as plain text: procsim's
// --dump-memory on exit (Halvane's processor, through a real line), and the
// text of Marnoch's and Pellivar's processors.

#include "sim/MarnochDialect.h"
#include "sim/PellivarDialect.h"

#include "platform/SerialLine.h"
#include "tests/support/ChildGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// A file that cannot be opened gives an empty string here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of one "[name]" section.
std::string Section(const std::string& text, const std::string& name) {
    // The header must end in a newline, so "[dsp]" matches only as a whole line; a missing section
    // gives an empty string.
    const std::size_t at = text.find("[" + name + "]\n");
    if (at == std::string::npos) return {};
    // Skips "[", the name, "]" and the newline: for "dsp", the body starts at at + 6.
    const std::size_t from = at + name.size() + 3;
    const std::size_t to = text.find("\n[", from);
    // The body ends just after the newline before the next "[" line, so it keeps its own last
    // newline; with no later section it runs to the end of the text.
    return text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

}  // namespace

TEST(MemoryDump, ProcsimWritesWhatTheProgramWroteAndLogsTimesFromItsStart) {
    const testsupport::TempDir dir("procsim-dump-");
    const std::string link = dir.file("COM");
    const std::string dump = dir.file("dump.txt");
    const std::string output = dir.file("procsim.out");
    // Taken before the fork, so lifeMs below bounds every time procsim could have logged.
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child, stdout goes to a file so the parent can read procsim's command log after
        // it exits; _exit(127) runs only if execl fails.
        std::freopen(output.c_str(), "w", stdout);
        ::execl(PROCSIM_PATH, "procsim", "--dialect", "halvane", "--model", "0", "--link", link.c_str(),
                "--dump-memory", dump.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    testsupport::ChildGuard child(pid);
    SerialLine line;
    // One 20-second deadline covers both waiting for procsim to create the link and reading its
    // replies.
    const auto until = started + std::chrono::seconds(20);
    while (!line.open(link) && std::chrono::steady_clock::now() < until) ::usleep(20000);
    ASSERT_TRUE(line.isOpen()) << "procsim made no " << link;
    ASSERT_TRUE(line.configure(LineSettings::eightN2(19200)));
    // Five commands, matching the five log lines counted at the end; P1P1 comes last, and its
    // reply ends the read loop.
    const std::string commands = "D3807.2\ndq5C50001002003ABCDEF\nSLC-3.5\nSZCXF120\nP1P1\n";
    ASSERT_TRUE(line.writeAll(commands));
    std::string replies;
    char buffer[256];
    while (replies.find("P1P1\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        const long n = line.read(buffer, sizeof buffer, 1000, 100);
        if (n > 0) replies.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_NE(replies.find("P1P1\n"), std::string::npos) << "no reply to the last command: " << replies;
    line.close();

    // The dump is read only after the child has stopped; a negative status means it never stopped.
    const int status = child.stop();
    ASSERT_GE(status, 0) << "procsim did not stop on SIGTERM";
    // Measured after procsim exited, so every time it logged must be at most this.
    const auto lifeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string text = ReadAll(dump);
    EXPECT_EQ(text.rfind("# written by procsim ", 0), 0u) << text;
    EXPECT_NE(text.find("# Halvane processor: Tolvarine Z6 v1.31c (model 0)\n"), std::string::npos);
    // Compared exactly: of the dq command's data, the dsp section holds just "002003 ABCDEF".
    EXPECT_EQ(Section(text, "dsp"), "002003 ABCDEF\n");
    const std::string levels = Section(text, "levels");
    EXPECT_NE(levels.find("SLC -3.50\n"), std::string::npos) << levels;
    // SZCXF belongs under settings and SLC under levels; each must be absent from the other
    // section.
    EXPECT_EQ(levels.find("SZ"), std::string::npos) << levels;
    const std::string settings = Section(text, "settings");
    EXPECT_NE(settings.find("SZCXF 120\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("P1P 1\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("SLC"), std::string::npos) << settings;

    // Each command is printed with its time since procsim started: within
    // the time procsim ran.
    std::istringstream out(ReadAll(output));
    int logged = 0;
    for (std::string l; std::getline(out, l);) {
        const std::size_t ms = l.find(" ms  ");
        // Only lines shaped "procsim: <ms> ms  ..." count; the number lies between the 9-character
        // prefix and " ms  ".
        if (l.rfind("procsim: ", 0) != 0 || ms == std::string::npos) continue;
        const long long t = std::stoll(l.substr(9, ms - 9));
        EXPECT_GE(t, 0) << l;
        EXPECT_LE(t, lifeMs) << l;
        ++logged;
    }
    EXPECT_EQ(logged, 5);
}

TEST(MemoryDump, MarnochsBytesAndPellivarsSettingsAsText) {
    sim::MarnochDialect marnoch;
    // 0x123 falls in the row labelled 120, as its fourth byte; 0xFFF is the last byte of row ff0.
    marnoch.memory()[0x123] = 0xAB;
    marnoch.memory()[0xFFF] = 0x01;
    const std::string m = marnoch.memoryText();
    const std::string bytes = Section(m, "memory");
    // 256 rows of 16 bytes cover addresses 0 through 0xFFF.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 256);
    // The leading newline makes the match a whole row, not the tail of another.
    EXPECT_NE(bytes.find("\n120 00 00 00 ab 00 00 00 00 00 00 00 00 00 00 00 00\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\nff0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01\n"), std::string::npos);

    sim::PellivarDialect pellivar("Tolvarine Z6 v1.31");
    pellivar.setValue("fc", 3, 77);
    pellivar.setCurve(2, {{0, 0}, {512, 600}, {1023, 1023}});
    pellivar.setPower(false);
    const std::string p = pellivar.memoryText();
    EXPECT_NE(p.find("# Pellivar processor: Tolvarine Z6 v1.31\n"), std::string::npos);
    EXPECT_EQ(Section(p, "state"), "power 0\nsource 5\npixel-rate 27000000\n");
    // Index 3 is the fourth of seventeen values; the other sixteen keep 50.
    EXPECT_NE(Section(p, "settings").find("\nfc 50 50 50 77 50 50 50 50 50 50 50 50 50 50 50 50 50\n"), std::string::npos);
    EXPECT_NE(Section(p, "resolution").find("99 0\n"), std::string::npos);
    // Gamma table 2, then its point count 3, then each x,y pair.
    EXPECT_NE(Section(p, "gamma").find("2 3 0,0 512,600 1023,1023\n"), std::string::npos);
}
