// The simulated processor's Pellivar dialect on its own, byte by byte.

#include "pellivar/CustomOutputResolutionSettings.h"
#include "pellivar/OutputTiming.h"
#include "pellivar/StandardOutputFormat.h"
#include "sim/PellivarDialect.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

// Records what the dialect sends back, plain lines and raw bytes alike, in lines, and each command
// it logs in commands; nowMs always returns 0, so the dialect's clock never moves.
class Capture final : public Responder {
public:
    void replyLine(std::string_view text) override { lines.emplace_back(text); }
    void replyRaw(std::string_view bytes) override { lines.emplace_back(bytes); }
    void logCommand(std::string text) override { commands.push_back(std::move(text)); }
    std::int64_t nowMs() override { return 0; }
    std::vector<std::string> lines, commands;
};

TEST(PellivarDialect, TerminatorsEmptyCommandsAndNuls) {
    PellivarDialect d;
    Capture out;
    // The literal is split after the \0 so that "77" is not read as part of an octal escape, and
    // the length 20 keeps the NUL. The expected "fcs377" shows the NUL is dropped and the bytes on
    // both sides join into one command, while the empty commands between ";" and "\n" log nothing.
    d.onBytes(std::string_view("\n;\nfcs3\0" "77;;fc?3\n?\n", 20), out);
    EXPECT_EQ(out.commands, (std::vector<std::string>{"fcs377", "fc?3", "?"}));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"fc377", "Tolvarine Z6 v1.31"}));
    EXPECT_TRUE(d.anomalies().empty());
}

TEST(PellivarDialect, ASpeedChangeActsAtItsDigit) {
    PellivarDialect d;
    Capture out;
    // "SSB" alone leaves the speed at 19200; the digit changes it at once, before any terminator.
    d.onBytes("SSB", out);
    EXPECT_EQ(d.baud(), 19200);
    d.onBytes("7", out);
    EXPECT_EQ(d.baud(), 115200);
    EXPECT_EQ(d.expectedLine(), platform::LineSettings::eightN1(115200));
    d.onBytes("?\n", out);
    EXPECT_EQ(out.commands, (std::vector<std::string>{"SSB7", "?"}));
}

TEST(PellivarDialect, PowerAndSource) {
    PellivarDialect d;
    Capture out;
    d.onBytes("P1P?\nP1P0;P1P?;P1Sf;\nP1S?\n", out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"P1P1", "P1P0", "P1P0", "P1Sf"}));
    EXPECT_EQ(d.source(), 12);
    // From here on, the fc?0 and P1P? sent while the power is off get no line back; both expected
    // P1P1 lines come from the power-on onward.
    d.knobs().silentWhileOff = true;
    out.lines.clear();
    d.onBytes("fc?0\nP1P?\nP1P1;P1P?;;", out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"P1P1", "P1P1"}));
    EXPECT_TRUE(d.power());
}

// The processor starts at 480p60 as the page's "Load Standard" loads it:
// each value on its channel, and the pixel rate in the halves the page
// reads.
TEST(PellivarDialect, ResolutionAndPixelRateHalves) {
    using pellivar::CustomOutputResolutionSettings;
    PellivarDialect d;
    Capture out;
    // The start-up comparison holds only while row 0 of the table is 480p60.
    ASSERT_STREQ(pellivar::kStandardOutputFormats[0].name, "480p60");
    CustomOutputResolutionSettings start;
    start.LoadFormat(pellivar::kStandardOutputFormats[0].Row());
    for (std::size_t f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f)
        EXPECT_EQ(d.resolution(CustomOutputResolutionSettings::kChannels[f]),
                  start.Value(static_cast<CustomOutputResolutionSettings::Field>(f)).Value())
            << CustomOutputResolutionSettings::kKeys[f];
    d.onBytes("fU?e;fU?d;", out);
    std::int64_t rate = 0;
    // The replies to the high (e) and low (d) half queries together rebuild the whole pixel rate.
    for (const std::string& line : out.lines) EXPECT_TRUE(pellivar::OutputTiming::ApplyHalfReply(line, rate)) << line;
    EXPECT_EQ(rate, start.PixelRate());
    out.lines.clear();
    // 148500000 = 0x08d9ee20
    d.onBytes("fUse08d9;\nfUsdee20;\nfUs02200;\nfU?e;\nfU?d;\nfU?0;\n", out);
    EXPECT_EQ(d.pixelRate(), 148500000u);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"fUe08d9", "fUdee20", "fU02200"}));
}

TEST(PellivarDialect, GammaPointsCountsAndRequests) {
    PellivarDialect d;
    Capture out;
    EXPECT_EQ(d.curveCount(0), 17);
    // Writing AAAAAA at slot 07 of curve 2 sets that curve's count to 7.
    d.onBytes("fIs2050ff0ff;\nfIs207AAAAAA;\nfI?205;\nfI?207;\nfI?000;\nfI?010;\n", out);
    EXPECT_EQ(d.curveCount(2), 7);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"fI2050ff0ff", "fI207AAAAAA", "fI000000000", "fI0103ff3ff"}));
    EXPECT_TRUE(d.anomalies().empty());
}

TEST(PellivarDialect, NonsenseIsLoggedAsAnAnomaly) {
    PellivarDialect d;
    Capture out;
    // Each malformed command gets no reply and logs one anomaly, four in all.
    d.onBytes("zz?0;fc?z;fcsx;fI?9;\n", out);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(d.anomalies().size(), 4u);
}

}  // namespace
}  // namespace sim
