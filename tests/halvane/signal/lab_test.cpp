// halvane-lab chirp, run as a program on takes this test writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChirpTakes.h"
#include "halvane/signal/CSimpleChirpProc.h"
#include "sim/Microphone.h"
#include "sim/Room.h"
#include "tests/support/TempDir.h"

#ifdef HALVANE_LAB

namespace {

// Low byte first, as RIFF stores every number; Put32 writes the low half, then the high half.
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A plain 16-bit PCM WAV with a LIST chunk before the data, as many
// recorders write.
void WriteWav(const std::string& path, const std::vector<std::int16_t>& stereo, int rate) {
    // The body starts at "WAVE" because the RIFF size counts every byte after the size field.
    std::string body;
    body += "WAVE";
    body += "fmt ";
    // PCM format 1, 2 channels, the rate, then bytes per second at rate x 4 (2 channels x 2 bytes,
    // 192000 at 48000 Hz), a block of 4 bytes and 16 bits per sample.
    Put32(body, 16);
    Put16(body, 1);
    Put16(body, 2);
    Put32(body, static_cast<std::uint32_t>(rate));
    Put32(body, static_cast<std::uint32_t>(rate) * 4);
    Put16(body, 4);
    Put16(body, 16);
    body += "LIST";
    // The declared size is 5 and the pad byte is not counted, so a reader must round odd chunk
    // sizes up to reach "data".
    Put32(body, 5);
    body += "INFOx";
    body += '\0';  // pad to an even length
    body += "data";
    // Two bytes per sample, counted over both channels together.
    Put32(body, static_cast<std::uint32_t>(stereo.size() * 2));
    for (std::int16_t v : stereo) Put16(body, static_cast<std::uint16_t>(v));
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    std::string size;
    // The RIFF size is written only once the whole body is built, so it always equals body.size().
    Put32(size, static_cast<std::uint32_t>(body.size()));
    out << size << body;
}

// status is -1 when the tool did not exit normally.
struct LabRun {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

LabRun Lab(const std::string& args) {
    // Test cases run as processes side by side: each needs files of its own.
    const testsupport::TempDir dir("halvane-lab-");
    const std::string out = dir.file("lab_out.csv"), err = dir.file("lab_err.txt");
    // The command goes through the shell with the tool and both redirect files quoted; args is
    // pasted unchanged, so callers quote file names themselves.
    const std::string command = std::string("\"") + HALVANE_LAB + "\" " + args + " > \"" + out + "\" 2> \"" + err + "\"";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Skips the header line and splits each row on commas; stod throws on a cell that is not a number.
std::vector<std::vector<double>> CsvRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

// The tool's CSV equals the processing's own curve for the same take.
void ExpectSameResponse(const LabRun& run, std::vector<std::int16_t> stereo, bool subwoofer) {
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "frequency_hz,level_db,phase_rad");
    const auto rows = CsvRows(run.out);
    // Rows 0 to 8192; five of them, including the first and the last, are checked against the
    // in-process curve.
    ASSERT_EQ(rows.size(), 8193u);
    auto take = chirptakes::ToDoubles(stereo);
    // The same samples go through the same processing in this process, so the tool must print the
    // curve the library itself computes.
    halvane::signal::AudioSampler::CSimpleChirpProc proc(take.data(), 65536, 196608, 16, 48000, nullptr, subwoofer);
    auto r = proc.MeasureResponse();
    ASSERT_TRUE(r);
    r->ToDecibel();
    for (int i : {0, 1, 100, 3413, 8192}) {
        ASSERT_EQ(rows[i].size(), 3u);
        // The frequency is checked relative to its size, with 1e-9 as the floor; level and phase
        // are checked with fixed tolerances.
        EXPECT_NEAR(rows[i][0], r->X()[i], 1e-9 * std::max(1.0, r->X()[i]));
        EXPECT_NEAR(rows[i][1], r->A()[i], 1e-7);
        EXPECT_NEAR(rows[i][2], r->B()[i], 1e-8);
    }
}

TEST(HalvaneLab, WritesTheResponseOfATakeFile) {
    sim::Room room(6);
    sim::Microphone mic(room);
    const testsupport::TempDir dir("halvane-lab-");
    const std::string wav = dir.file("lab_take.wav");
    // The second take, written to the same path, is run with --subwoofer and compared with the
    // subwoofer processing.
    const auto stereo = mic.take(2, 0);
    WriteWav(wav, stereo, 48000);
    ExpectSameResponse(Lab("chirp \"" + wav + "\""), stereo, false);

    const auto sub = mic.take(7, 0);
    WriteWav(wav, sub, 48000);
    ExpectSameResponse(Lab("chirp --subwoofer \"" + wav + "\""), sub, true);
}

// Failed measurements exit with 1 and leave stdout empty; a missing file name or an unknown
// command exits with 2.
TEST(HalvaneLab, PrintsTheFailureTextAndExitsOne) {
    sim::Room room(6);
    sim::Microphone mic(room);
    const testsupport::TempDir dir("halvane-lab-");
    const std::string wav = dir.file("lab_silent.wav");
    WriteWav(wav, std::vector<std::int16_t>(2 * 196608, 0), 48000);
    LabRun run = Lab("chirp \"" + wav + "\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error measurement was not able to acquire a proper response. (code 0x03)\n");
    EXPECT_EQ(run.out, "");
    run = Lab("chirp \"" + wav + "\" --subwoofer");
    EXPECT_EQ(run.status, 1);
    // rfind(text, 0) == 0 checks only that stderr starts with the subwoofer message.
    EXPECT_EQ(run.err.rfind("Error subwoofer measurement was not able to acquire a proper response. (code 0x04)\r\n", 0),
              0u);

    // A take at 44100 Hz must be refused with a message rather than measured.
    WriteWav(wav, mic.take(0, 0), 44100);
    run = Lab("chirp \"" + wav + "\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("so no response"), std::string::npos) << run.err;

    std::ofstream(wav) << "not a wav";
    run = Lab("chirp \"" + wav + "\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is not a WAV file"), std::string::npos) << run.err;
    EXPECT_EQ(Lab("chirp").status, 2);
    EXPECT_EQ(Lab("other \"" + wav + "\"").status, 2);
}

TEST(HalvaneLab, ReadsATakeWrittenBySox) {
    // Skipped, not failed, when sox is not on the PATH.
    if (std::system("command -v sox > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    sim::Room room(6);
    sim::Microphone mic(room);
    const testsupport::TempDir dir("halvane-lab-");
    const std::string raw = dir.file("lab_take.raw");
    const std::string wav = dir.file("lab_sox.wav");
    const auto stereo = mic.take(3, 1);
    {
        std::ofstream out(raw, std::ios::binary);
        for (std::int16_t v : stereo) {
            out.put(static_cast<char>(v & 0xFF));
            out.put(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    // sox writes its own WAV header around the same raw little-endian stereo samples, so the tool
    // must read a header this test did not write.
    const std::string convert = "sox -t raw -r 48000 -e signed-integer -b 16 -c 2 -L \"" + raw + "\" \"" + wav + "\"";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    ExpectSameResponse(Lab("chirp \"" + wav + "\""), stereo, false);
}

}  // namespace

#endif  // HALVANE_LAB
