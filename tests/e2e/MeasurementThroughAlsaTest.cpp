// Halvane's measurement job out of process and through ALSA: procsim (its
// own process) plays the simulated processor on a pseudo-terminal and its
// seeded room into a FIFO microphone, 8 times faster than real time; the
// ALSA configuration procsim writes makes the FIFO a capture device named
// like the measurement microphone; the job runs headless with the
// program's own unit objects, recorder, ALSA backend and calibration.
#include "ProcsimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/halvane/link/UnitFixture.h"
#include "tests/halvane/procedures/measurement/MeasurementJobFixture.h"

#include "halvane/link/Units.h"
#include "halvane/procedures/measurement/WaveRecorder.h"
#include "halvane/procedures/quickmeasure/CQuickMeasureController.h"
#include "platform/ScriptedUserPrompt.h"
#include "platform/UiMessageQueue.h"
#include "platform/alsa/AlsaSoundSystem.h"
#include "sim/AlsaMicrophoneConfig.h"
#include "sim/MicrophoneScale.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace halvane::procedures::quickmeasure;
using namespace halvane::signal;

namespace {

constexpr unsigned kRoomSeed = 11;

// The commands procsim logged, in order ("procsim: <ms> ms  <command>").
std::vector<std::string> LoggedCommands(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const auto ms = line.find(" ms  ");
        if (line.rfind("procsim: ", 0) == 0 && ms != std::string::npos) out.push_back(line.substr(ms + 5));
    }
    return out;
}

// The last set (not query) of a word: "" when none.
std::string LastSet(const std::vector<std::string>& commands, const std::string& word) {
    std::string last;
    for (const std::string& c : commands)
        if (c.rfind(word, 0) == 0 && c.find('?') == std::string::npos) last = c;
    return last;
}

class ThroughAlsa : public ::testing::Test {
protected:
    // procsim for processor model `model`, its microphone FIFO and ALSA
    // configuration in the temporary directory; the program's port map
    // and ALSA pointed at them.
    void StartProcsim(int model, const std::string& speed = "8") {
        ASSERT_TRUE(procsim_.start({PROCSIM_PATH, "--dialect", "halvane", "--model", std::to_string(model), "--link",
                                    dir_.file("COM1"), "--microphone", dir_.file("mic.fifo"), "--alsa-config",
                                    dir_.file("asound.conf"), "--room-seed", std::to_string(kRoomSeed), "--speed",
                                    speed},
                                   dir_.file("procsim.log")));
        ASSERT_TRUE(e2e::WaitForPaths({dir_.file("COM1"), dir_.file("asound.conf")}, std::chrono::seconds(20)))
            << e2e::ReadFile(dir_.file("procsim.log"));
        ::setenv("ALSA_CONFIG_PATH", dir_.file("asound.conf").c_str(), 1);
        Port().SetClock(clock_);
        Port().SetPortMap(linktest::MapOnly({{1, dir_.file("COM1")}}));
        halvane::link::ConTypes::CreateUnits(port_);
    }

    void TearDown() override {
        halvane::link::ConTypes::DestroyUnits();
        Port().SetPortMap(linktest::MapOnly({}));
        Port().SetClock(platform::systemClock());
        ::unsetenv("ALSA_CONFIG_PATH");
        procsim_.stop();
    }

    std::string ProcsimLog() { return e2e::ReadFile(dir_.file("procsim.log")); }
    // The port the units talk through, as the program hands its one port to them.
    halvane::link::Comm::CBasicTessikPort port_;
    halvane::link::Comm::CBasicTessikPort& Port() { return port_; }

    testsupport::TempDir dir_{"halvane-e2e-"};
    e2e::ChildProcess procsim_;
    // The processor's power passes and reply limits run 8 times faster; the
    // recorder keeps real time (a take is real sound, however fast it came).
    linktest::FastSleepClock clock_{8};
};

class MeasurementThroughAlsa : public ThroughAlsa, public ::testing::WithParamInterface<int> {};

TEST_P(MeasurementThroughAlsa, EveryTakeSucceedsAndReadsTheRoomAsInProcess) {
    // HALVANE_E2E_SPEED=1 runs the room in real time (for timing by hand).
    const char* speed = std::getenv("HALVANE_E2E_SPEED");
    StartProcsim(GetParam(), speed != nullptr ? speed : "8");
    platform::alsa::AlsaSoundSystem sound;
    halvane::procedures::WaveRecorder recorder(sound);
    WillingPrompt prompt;
    ScriptedSpeakerSelection selection;
    ScriptedConflictUi conflicts;
    TestProcHost host;
    halvane::document::CHalvaneDoc document{halvane::document::CHalvaneDoc::Services{nullptr, &prompt, nullptr}};
    // Left and right front at the fewest positions a run has (5), Movie
    // only. procsim moves its microphone on when a channel plays again.
    selection.edit = [](MeasurementSelection& s) {
        s.groups[0] = {1, 0, 0, 0, 0};
        s.positions[0] = 5;
        s.useMovieMeasurements = 1;
    };
    halvane::procedures::MeasurementServices services;
    services.recorder = &recorder;
    services.speakerSelection = &selection;
    services.conflicts = &conflicts;
    services.prompt = &prompt;  // the calibration is the program's own

    const auto started = std::chrono::steady_clock::now();
    const bool ok = halvane::procedures::RunMeasurementProcedure(platform::WindowHandle{3}, &document, &host, services);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(ok) << (prompt.asks.empty() ? std::string() : prompt.asks.back().text) << "\n" << ProcsimLog();
    RecordProperty("run_seconds", std::to_string(seconds));
    std::printf("measurement run of 10 takes through ALSA: %.1f s\n", seconds);

    // Every take succeeded at first try: no repeat or microphone question,
    // and the level checks (the program's calibration) asked nothing.
    for (const auto& ask : prompt.asks)
        EXPECT_TRUE(ask.text.find("Please move") == 0) << ask.text;
    EXPECT_TRUE(conflicts.shown.empty());
    EXPECT_EQ(document.m_CalibrationIds.First, 1);  // the Tessik QEX-1 the device names

    // The curves agree with what the same room gives in process: its paths'
    // exact response through the same calibration, input correction and
    // smoothing (TruthCurve). Tolerance 0.1 dB on the mean over 200 Hz-5 kHz
    // (measured: 0.0011 dB): the room's noise sits 50 dB under the tone and
    // the FIFO, ALSA and the recorder pass the samples unchanged, while a
    // take heard at another position or channel is 1-6 dB off, and a lost
    // or repeated block breaks the sweep's periods (the take fails).
    sim::Room room(kRoomSeed);
    sim::Microphone mic(room);
    mic.setKnobs(sim::CalibratedKnobs(sim::kAlsaMicrophoneDescription));
    halvane::procedures::MicrophoneCalibrationSource calibration(sound);
    const CMeasSet& movie = *document.MeasSetSlot(6);
    ASSERT_EQ(movie.Count(), 5);
    double worst = 0;
    for (int p = 0; p < 5; ++p)
        for (int ch : {0, 2}) {
            ASSERT_NE(movie.Position(p)->Find(ch), nullptr) << p << " " << ch;
            CCurve truth = TruthCurve(room, mic, calibration, ch, p);
            CCurve measured = *movie.Position(p)->Find(ch);
            measured.ToDecibel();
            double sum = 0, level = 0;
            int n = 0;
            for (int i = 0; i < measured.Count(); ++i) {
                if (measured.X()[i] < 200 || measured.X()[i] > 5000) continue;
                sum += measured.A()[i] - truth.A()[i];
                level += measured.A()[i];
                ++n;
            }
            worst = std::max(worst, std::fabs(sum / n));
            EXPECT_GT(level / n, 70.0) << p << " " << ch;  // a real room's levels
            EXPECT_LT(level / n, 90.0) << p << " " << ch;
        }
    EXPECT_LT(worst, 0.1);
    RecordProperty("worst_mean_db", std::to_string(worst));

    // The processor ends with the tone off, powered off and released.
    EXPECT_FALSE(Port().IsOpen());
    const int end = procsim_.stop();
    EXPECT_EQ(end, 0);
    const std::string log = ProcsimLog();
    const auto commands = LoggedCommands(log);
    const std::string tone = GetParam() >= 6 ? "QEX" : "P1N";
    EXPECT_EQ(LastSet(commands, tone).back(), '8') << log;
    EXPECT_EQ(LastSet(commands, "P1P"), "P1P0") << log;
    EXPECT_NE(log.find("the microphone is at position 5"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Families, MeasurementThroughAlsa, ::testing::Values(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param >= 6 ? std::string("Receiver") : std::string("Flagship");
                         });

// A reader killed in the middle of a take leaves procsim serving the
// serial line, and a FIFO nobody reads for a while neither stalls the
// processor's replies nor the start of the next take, which hears only
// the sound after its tone started.
TEST_F(ThroughAlsa, AKilledReaderAndAnUnreadFifoStallNothing) {
    StartProcsim(0);
    e2e::ChildProcess reader;
    ASSERT_TRUE(reader.start({TAKE_READER_PATH}, dir_.file("reader.log")));
    ASSERT_TRUE(e2e::WaitForPaths({}, std::chrono::seconds(0)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (e2e::ReadFile(dir_.file("reader.log")).find("recording") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(e2e::ReadFile(dir_.file("reader.log")).find("recording"), std::string::npos)
        << e2e::ReadFile(dir_.file("reader.log"));
    // The reader is another process: nothing shows how far into its take
    // it is, so a pause puts the kill mid-take; a kill at any point must
    // stall nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reader.kill();

    // Nobody reads the FIFO now; the serial line answers at once. procsim's
    // writer is in another process too: a pause lets the FIFO fill (1 MB is
    // 0.7 s at 8x); a FIFO not yet full must stall nothing either.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto asked = std::chrono::steady_clock::now();
    halvane::link::ConTypes::UnitBase* unit = halvane::link::ConTypes::FindConnectedUnit(nullptr);
    ASSERT_NE(unit, nullptr) << ProcsimLog();
    unit->StartTestTone(2, 0);
    const double toneSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(toneSeconds, 10.0);

    // A take started now completes in about its length at 8x and hears the
    // channel just switched on at full level from its first period.
    platform::alsa::AlsaSoundSystem sound;
    halvane::procedures::WaveRecorder recorder(sound);
    platform::Event signal(platform::Event::Reset::Auto);
    ASSERT_TRUE(recorder.FindMicrophone(&signal));
    ASSERT_TRUE(recorder.Open());
    EXPECT_FALSE(recorder.HasVolumeControl());
    const auto takeStarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.Start());
    ASSERT_TRUE(recorder.WaitForData(&signal));
    const double takeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - takeStarted).count();
    std::vector<double> take;
    double largest = 0, smallest = 0;
    ASSERT_TRUE(recorder.StopAndReport(take, largest, smallest));
    recorder.Close();
    unit->StopTestTone(2, 0);
    halvane::link::ConTypes::ReleaseUnit(unit);
    ASSERT_EQ(take.size(), 196608u);
    std::printf("one take at 8x after an unread FIFO: %.2f s (tone on in %.2f s)\n", takeSeconds, toneSeconds);
    RecordProperty("take_seconds", std::to_string(takeSeconds));
    EXPECT_LT(takeSeconds, 4.0);
    double firstPeriod = 0, lastPeriod = 0;
    for (int i = 0; i < 65536; ++i) {
        firstPeriod += take[i] * take[i];
        lastPeriod += take[131072 + i] * take[131072 + i];
    }
    EXPECT_NEAR(10 * std::log10(firstPeriod / lastPeriod), 0.0, 0.5);

    const int end = procsim_.stop();
    EXPECT_EQ(end, 0);
    EXPECT_NE(ProcsimLog().find("dropped"), std::string::npos);
}

// Quick Measure on the same device: the streaming recorder opens ALSA's
// file device (no volume control: said once in the log), reads it in one
// channel through the plug, and the analysis turns the stream into curves;
// closing leaves the processor with the tone off and powered off.
TEST_F(ThroughAlsa, QuickMeasureStreamsTheRoomFromTheFileDevice) {
    StartProcsim(0);
    struct View final : halvane::procedures::QuickMeasureView {
        void EnableControls(const halvane::procedures::quickmeasure::EnabledControls&) override {}
        void AppendLog(const std::string& text) override { log.push_back(text); }
        void SetProgressRange(int, int) override {}
        void SetProgressPos(int) override {}
        void CurvesChanged(bool) override { ++changes; }
        std::vector<std::string> log;
        int changes = 0;
    } view;
    platform::alsa::AlsaSoundSystem sound;
    platform::ScriptedUserPrompt prompt;
    halvane::procedures::CQuickMeasureController::Options o;
    o.prompt = &prompt;
    o.sound = &sound;
    halvane::procedures::CQuickMeasureController quick(o);
    quick.Attach(view);
    quick.OnInitDialog();
    const auto pumpUntil = [&](auto done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            platform::DrainUiMessageQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        platform::DrainUiMessageQueue();
        return done();
    };
    using namespace halvane::procedures::quickmeasure;
    quick.OnSpeakerSelected(2);
    quick.OnConnect();
    ASSERT_TRUE(pumpUntil([&] { return quick.State() == kConnected; })) << ProcsimLog();
    quick.OnStart();
    ASSERT_TRUE(pumpUntil([&] { return quick.State() == kMeasuring; }))
        << (view.log.empty() ? std::string() : view.log.back());
    ASSERT_TRUE(pumpUntil([&] { return quick.AnalysisCount() >= 3 && view.changes >= 3; }));
    EXPECT_EQ(std::count(view.log.begin(), view.log.end(), std::string(halvane::procedures::kNoVolumeControlText)), 1);
    EXPECT_EQ(prompt.askCount(), 0u);
    quick.Close();
    quick.Detach();
    platform::uiMessageQueue().discardAll();
    EXPECT_FALSE(Port().IsOpen());
    procsim_.stop();
    const auto commands = LoggedCommands(ProcsimLog());
    EXPECT_EQ(LastSet(commands, "P1N"), "P1N8");
    EXPECT_EQ(LastSet(commands, "P1P"), "P1P0");
}

}  // namespace
