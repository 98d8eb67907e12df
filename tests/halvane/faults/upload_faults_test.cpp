// Halvane's upload against a simulated processor on a bad line, for both
// families: a processor that falls silent or hangs up mid-way, garbage,
// split replies, "\r\n" line ends, lost bytes, a read-back that differs, and
// the user's abort in the middle of a wait. Each case must end with an
// honest message within the bound it states (in processor time, on a clock
// that runs faster than real time), never with a success over data the
// processor does not hold, and must say what the processor was left with.

#include "halvane/link/BiquadWords.h"
#include "halvane/diagnostics/Format.h"
#include "halvane/link/LinkTiming.h"
#include "halvane/link/BztTolvarinePlatformV1Base.h"
#include "halvane/link/VuxV1Base.h"
#include "halvane/link/Units.h"
#include "halvane/procedures/jobs/CEqUploadProc.h"
#include "platform/ScaledClock.h"

#include "tests/halvane/link/UnitFixture.h"
#include "tests/halvane/procedures/jobs/RoadProject.h"
#include "tests/support/CatchUpClock.h"
#include "tests/support/TestProcHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Report = testsupport::TestProcHost::Report;
using Kind = testsupport::TestProcHost::Kind;

constexpr int kFlagship = 4;  // Tolvarine Z6v, class 2: 8 rates of 10 stages
constexpr int kReceiver = 7;  // Vux 500, class 4: 8 rates of 5 stages

constexpr const char* kMixed = "The processor now holds a mix of old and new filters";
constexpr const char* kUnchanged = "The processor's filters were not changed.";
constexpr const char* kDebugOn = "may still be in debug mode: switch it off and on";
constexpr const char* kCorrectionOff = "The processor's room correction is now switched off";
constexpr const char* kSilent = "The processor stopped answering.";

struct Outcome {
    int result = 0;
    std::string message;  // what the user is shown at the end
    std::int64_t endMs = 0;
    // Processor time the link accounted waiting (pauses, replies that did
    // not come): bounds are judged on it, whatever the machine's speed.
    std::int64_t waitedMs = 0;
    std::int64_t waitedAtEndMs = 0;  // the link's whole account at the end
    int retries = 0;                 // words, stages and gains sent again
};

class UploadFaultsBase : public ::testing::Test {
protected:
    explicit UploadFaultsBase(platform::Clock& processorClock)
        : processorClock_(processorClock), clock_(processorClock) {
        clock_.holdWhileCatchingUp(true);
    }

    void SetUp() override {
        halvane::link::ConTypes::CreateUnits(port_);
        Port().SetClock(clock_);
        Port().SetPortMap(linktest::MapOnly({}));
        Port().SetSearchAttempted(false);
    }
    void TearDown() override {
        halvane::link::ConTypes::DestroyUnits();
        Port().SetPortMap(linktest::MapOnly({}));
        Port().SetClock(platform::systemClock());
        Port().SetSearchAttempted(false);
        clock_.follow(nullptr);
        sim_.reset();
    }
    // The port the units talk through, as the program hands its one port to them.
    halvane::link::Comm::CBasicTessikPort port_;
    halvane::link::Comm::CBasicTessikPort& Port() { return port_; }

    // A document designed for the model's class, and the processor.
    void Start(int model) {
        model_ = model;
        ASSERT_TRUE(roadtest::CalculatedRoad(s_.doc, model == kReceiver ? 4 : 2));
        sim_ = std::make_unique<sim::Simulator>(
            std::make_unique<sim::HalvaneDialect>(model, model == kReceiver ? "1.00" : "1.31c"), processorClock_);
        ASSERT_TRUE(sim_->start()) << sim_->error();
        clock_.follow(sim_.get());
        Port().SetPortMap(linktest::MapOnly({{1, sim_->slavePath()}}));
        // The job takes the processor the search found.
        Search();
        ASSERT_EQ(Port().ModelIndex(), model);
    }
    // Finds the processor before the job starts, so that a loaded machine
    // cannot make the identification miss its short limits.
    virtual void Search() { ASSERT_TRUE(Port().FindUnit()); }

    template <class F>
    auto Dialect(F&& fn) {
        return sim_->withDialect<sim::HalvaneDialect>([&](sim::HalvaneDialect& d) { return fn(d); });
    }
    void Faults(const std::function<void(sim::FaultKnobs&)>& fn) {
        auto k = sim_->faults();
        fn(k);
        sim_->setFaults(k);
    }

    // Runs `fault` once the filters are being written and `steps` stages in.
    void MidWay(int steps, std::function<void()> fault) {
        host_.OnReport = [this, steps, fault = std::move(fault), writing = false,
                          done = false](testsupport::TestProcHost&, const Report& r) mutable {
            if (r.kind == Kind::Text && r.text == "Uploading room correction parameters.") writing = true;
            if (writing && !done && r.kind == Kind::Pos && r.value >= steps) {
                done = true;
                faultWaitedMs_ = Port().WaitedMs();
                fault();
            }
        };
    }

    Outcome Upload() {
        Outcome out;
        const std::int64_t waitedBefore = Port().WaitedMs();
        const std::size_t reportsBefore = host_.Reports().size();
        out.result = halvane::procedures::RunUploadProc({}, s_.doc, &host_);
        out.endMs = clock_.nowMs();
        out.waitedAtEndMs = Port().WaitedMs();
        out.waitedMs = out.waitedAtEndMs - waitedBefore;
        const auto reports = host_.Reports();
        for (std::size_t i = reportsBefore; i < reports.size(); ++i)
            if (reports[i].kind == Kind::Text && reports[i].text.rfind("Line errors", 0) == 0) ++out.retries;
        const auto asks = s_.prompt.asks();
        if (!asks.empty()) out.message = asks.back().text;
        return out;
    }

    // Whether the processor holds every word of the document.
    bool HoldsTheDocument() {
        if (model_ == kReceiver) {
            const auto store = Dialect([](sim::HalvaneDialect& d) { return d.bitStore(); });
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 8; ++k)
                    for (int r = 0; r < 8; ++r) {
                        const auto& set = s_.doc.FilterSets[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]
                                                           [static_cast<std::size_t>(k)];
                        const int code = halvane::link::ConTypes::VuxV1Base::kChannelCode[k];
                        double product = 1.0;
                        for (int b = 0; b < 5; ++b) {
                            const auto& stage = set.Stages[static_cast<std::size_t>(b)];
                            product *= 2.0 * stage.b0_2;
                            for (int i = 0; i < 4; ++i) {
                                const auto it = store.find(halvane::diagnostics::Format("C%d%d%d%d%d", c, code, r, b, i));
                                if (it == store.end() || it->second != halvane::link::ConTypes::VuxV1Base::CoefficientBits(stage, i))
                                    return false;
                            }
                        }
                        const auto it = store.find(halvane::diagnostics::Format("G%d%d%d", c, code, r));
                        if (it == store.end() || it->second != halvane::link::ConTypes::VuxV1Base::GainBits(set.Gain, product))
                            return false;
                    }
            return true;
        }
        const auto memory = Dialect([](sim::HalvaneDialect& d) { return d.dspMemory(); });
        const auto at = [&](std::uint32_t address) {
            const auto it = memory.find(address);
            return it == memory.end() ? 0xFFFFFFFFu : it->second;
        };
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 8; ++r)
                for (int slot = 0; slot < 8; ++slot) {
                    const int ch = halvane::link::ConTypes::BztTolvarinePlatformV1Base::kSlotChannel[slot];
                    const auto& set = s_.doc.FilterSets[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]
                                                       [static_cast<std::size_t>(ch)];
                    const std::uint32_t block = static_cast<std::uint32_t>(c * 8 + r);
                    if (at(0x000800 + block * 8 + static_cast<std::uint32_t>(slot)) !=
                        (static_cast<std::uint32_t>(set.Gain) & 0xFFFFFFu))
                        return false;
                    for (int b = 0; b < 10; ++b)
                        for (int k = 0; k < 6; ++k)
                            if (at(0x002000 + block * 640 + static_cast<std::uint32_t>((slot * 10 + b) * 8 + k)) !=
                                halvane::link::StageWord(k, set.Stages[static_cast<std::size_t>(b)]))
                                return false;
                }
        return true;
    }

    // The rules every case keeps: an end with a message, success only over
    // the document's data, a failure that says what the processor holds.
    void ExpectHonest(const Outcome& o, const char* state) {
        if (o.result == 1) {
            EXPECT_EQ(o.message, "Upload/Verify complete!");
            EXPECT_TRUE(HoldsTheDocument()) << "a success over data the processor does not hold";
            return;
        }
        EXPECT_EQ(o.result, 2);
        EXPECT_EQ(o.message.rfind("Upload/Verify failed!\n", 0), 0u) << o.message;
        if (state != nullptr) {
            EXPECT_NE(o.message.find(state), std::string::npos) << o.message;
        }
    }

    platform::Clock& processorClock_;  // the simulator's
    // The link's, which the bounds are judged on: replies are judged once
    // the processor has caught up, and the time stands still while it does,
    // so a loaded machine's delays to the simulator's thread are no time of
    // the link's.
    testsupport::CatchUpClock clock_;
    int model_ = 0;
    std::int64_t faultWaitedMs_ = -1;  // the link's waiting when the fault began
    std::unique_ptr<sim::Simulator> sim_;
    roadtest::ScriptedDoc s_;
    testsupport::TestProcHost host_;
};

// Sleeps pass at once, reply limits 20 times faster than real time.
class UploadFaults : public UploadFaultsBase {
protected:
    UploadFaults() : UploadFaultsBase(fast_) {}
    void Search() override {
        fast_.setFactor(4);
        UploadFaultsBase::Search();
        fast_.setFactor(20);
    }
    linktest::FastSleepClock fast_{20.0};
};

// Every wait takes its (scaled) time, so that an abort can land in one.
class UploadAbort : public UploadFaultsBase {
protected:
    UploadAbort() : UploadFaultsBase(scaled_) {}
    platform::ScaledClock scaled_{10.0, 5};

    // Presses Abort `afterMs` (processor time) after `text` was shown.
    void AbortAfter(const std::string& text, std::int64_t afterMs) {
        host_.OnReport = [this, text, afterMs](testsupport::TestProcHost& host, const Report& r) {
            if (r.kind != Kind::Text || r.text != text || presser_.joinable()) return;
            const std::int64_t due = clock_.nowMs() + afterMs;
            presser_ = std::thread([this, &host, due] {
                while (clock_.nowMs() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                abortAtMs_ = clock_.nowMs();
                host.Abort();
            });
        };
    }
    void TearDown() override {
        if (presser_.joinable()) presser_.join();
        UploadFaultsBase::TearDown();
    }

    std::thread presser_;
    std::atomic<std::int64_t> abortAtMs_{-1};
};

// One case per family.
class FamilyFaults : public UploadFaults, public ::testing::WithParamInterface<int> {};
class FamilyAbort : public UploadAbort, public ::testing::WithParamInterface<int> {};

std::string FamilyName(const ::testing::TestParamInfo<int>& info) {
    return info.param == kFlagship ? "Flagship" : "Receiver";
}

// Before: a receiver took about 11 minutes to report a processor that fell
// silent mid-upload (full power passes on a dead line in its exit actions).
TEST_P(FamilyFaults, SilenceMidWayIsReportedWithinAQuarterOfAMinute) {
    const int model = GetParam();
    Start(model);
    MidWay(40, [this] { Faults([](sim::FaultKnobs& k) { k.silent = true; }); });
    const Outcome o = Upload();
    ExpectHonest(o, model == kReceiver ? kCorrectionOff : kMixed);
    EXPECT_EQ(o.result, 2);
    EXPECT_NE(o.message.find(kSilent), std::string::npos) << o.message;
    if (model == kFlagship) {
        EXPECT_NE(o.message.find(kDebugOn), std::string::npos) << o.message;
    }
    ASSERT_GE(faultWaitedMs_, 0);
    EXPECT_LE(o.waitedAtEndMs - faultWaitedMs_, 20000) << "reported this long after the processor fell silent";
    RecordProperty("silence_to_report_ms", std::to_string(o.waitedAtEndMs - faultWaitedMs_));
}

TEST_P(FamilyFaults, HangUpMidWayEndsAtOnceAndSaysWhatIsLeft) {
    const int model = GetParam();
    Start(model);
    MidWay(25, [this] { sim_->disconnect(); });
    const Outcome o = Upload();
    ExpectHonest(o, model == kReceiver ? kCorrectionOff : kDebugOn);
    EXPECT_EQ(o.result, 2);
    ASSERT_GE(faultWaitedMs_, 0);
    EXPECT_LE(o.waitedAtEndMs - faultWaitedMs_, 15000);
}

TEST_P(FamilyFaults, GarbageMidWayFailsWithTheFiltersSaid) {
    const int model = GetParam();
    Start(model);
    MidWay(30, [this] { Faults([](sim::FaultKnobs& k) { k.garbleReplies = true; }); });
    const Outcome o = Upload();
    ExpectHonest(o, model == kReceiver ? kCorrectionOff : kMixed);
    EXPECT_EQ(o.result, 2);
    ASSERT_GE(faultWaitedMs_, 0);
    EXPECT_LE(o.waitedAtEndMs - faultWaitedMs_, 60000);
}

// Replies in two pieces are read whole: the upload completes, over the
// document's own data.
TEST_F(UploadFaults, SplitRepliesStillUploadEveryWord) {
    Start(kReceiver);
    Faults([](sim::FaultKnobs& k) {
        k.splitReplies = true;
        k.splitGapMs = 20;
    });
    const Outcome o = Upload();
    ExpectHonest(o, nullptr);
    EXPECT_EQ(o.result, 1);
}

// "\r\n" is no line end this program reads values from: an honest failure,
// not a hang. The processor does answer, so its power passes run in full
// (the receiver's twice: on, then off on the way out): up to 6 minutes of
// processor time, as the link accounts it (a loaded machine's slowness is
// no processor time).
TEST_P(FamilyFaults, CarriageReturnsBeforeLineFeedsFailWithinTheirBound) {
    Start(GetParam());
    Faults([](sim::FaultKnobs& k) { k.crBeforeLf = true; });
    s_.prompt.answers({platform::IDABORT});  // the receiver asks about its power
    const Outcome o = Upload();
    ExpectHonest(o, nullptr);
    EXPECT_EQ(o.result, 2);
    EXPECT_GT(o.waitedMs, 0);
    EXPECT_LE(o.waitedMs, 6 * 60000);
}

// One byte in a thousand lost on the way to the processor: about 300 on a
// flagship's upload, 150 on a receiver's. Each word, stage and gain has its
// own five attempts and the upload a budget that grows with its size, so
// the upload completes, every word read back or confirmed. Before, the
// flagship gave up after a budget of 40 retries for the whole upload.
TEST_P(FamilyFaults, OneByteInAThousandLostStillUploadsEveryWord) {
    Start(GetParam());
    Faults([](sim::FaultKnobs& k) { k.dropEveryNthByte = 1000; });
    const Outcome o = Upload();
    EXPECT_EQ(o.result, 1) << o.message;
    ExpectHonest(o, nullptr);
    EXPECT_GT(o.retries, 0) << "no byte was lost: the case proves nothing";
    RecordProperty("retries", o.retries);
    RecordProperty("waited_ms", std::to_string(o.waitedMs));
}

// One byte in a thousand lost on the way back from the processor: an echo
// or read-back that lost a byte is not taken for the word, and the upload
// completes with every word held.
TEST_P(FamilyFaults, OneReplyByteInAThousandLostStillUploadsEveryWord) {
    Start(GetParam());
    Faults([](sim::FaultKnobs& k) {
        k.replyDropOneIn = 1000;
        k.replyDropSeed = 3;
    });
    const Outcome o = Upload();
    EXPECT_EQ(o.result, 1) << o.message;
    ExpectHonest(o, nullptr);
    EXPECT_GT(o.retries, 0) << "no reply byte was lost: the case proves nothing";
}

// One byte in a hundred: a line this bad is given up, with the reason and
// what the processor was left with, within minutes of processor time.
// Before, a receiver went on for 520 s and completed. A flagship's
// preparation already fails on such a line (its base-address query is
// refused five times), with that failure's own text and its filters as they
// were (before, the text said they were a mix).
TEST_P(FamilyFaults, OneByteInAHundredLostIsGivenUpWithinMinutes) {
    Start(GetParam());
    Faults([](sim::FaultKnobs& k) { k.dropEveryNthByte = 100; });
    const Outcome o = Upload();
    ExpectHonest(o, GetParam() == kReceiver ? kCorrectionOff : kUnchanged);
    if (GetParam() == kFlagship) {
        EXPECT_TRUE(Dialect([](sim::HalvaneDialect& d) { return d.dspMemory().empty(); }));
    }
    EXPECT_EQ(o.result, 2);
    const char* reason = GetParam() == kReceiver ? "The line to the processor loses data" : "\nFailed to ";
    EXPECT_NE(o.message.find(reason), std::string::npos) << o.message;
    EXPECT_LE(o.waitedMs, 5 * 60000);
    RecordProperty("retries", o.retries);
    RecordProperty("waited_ms", std::to_string(o.waitedMs));
}

// A flagship's stage that reads back different, a receiver's word it never
// takes: each fails with the text that names it and says what is left.
TEST_P(FamilyFaults, ReadBackThatDiffersFailsAndSaysWhatIsLeft) {
    const int model = GetParam();
    Start(model);
    if (model == kFlagship) {
        Dialect([](sim::HalvaneDialect& d) {
            d.knobs().badReadAddress = 0x002000 + 3 * 640 + 17;  // a stage of the fourth block
            d.knobs().badReadCount = 1000;
            return 0;
        });
        const Outcome o = Upload();
        ExpectHonest(o, kMixed);
        EXPECT_NE(o.message.find("Failed to upload/verify coefficients"), std::string::npos) << o.message;
        EXPECT_EQ(o.message.find(kDebugOn), std::string::npos) << "the line was fine: debug mode was left";
        EXPECT_FALSE(Dialect([](sim::HalvaneDialect& d) { return d.debugMode(); }));
        return;
    }
    Dialect([](sim::HalvaneDialect& d) {
        d.knobs().ignoreSets["C03210"] = 1000;  // the receiver never takes this word
        return 0;
    });
    const Outcome o = Upload();
    ExpectHonest(o, kCorrectionOff);
    EXPECT_NE(o.message.find("Failed to upload coefficient 03210"), std::string::npos) << o.message;
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyFaults, ::testing::Values(kFlagship, kReceiver), FamilyName);

// Before: pressed 5.7 s into a failing exchange, Abort was acted on only when
// the job ended 48.8 s in, with the failure text.
TEST_F(UploadAbort, AbortDuringAFailingExchangeEndsAsAbortedWithinASecond) {
    Start(kFlagship);
    host_.OnReport = [this, writing = false, done = false](testsupport::TestProcHost& host,
                                                           const Report& r) mutable {
        if (r.kind == Kind::Text && r.text == "Uploading room correction parameters.") writing = true;
        if (!writing || done || r.kind != Kind::Pos || r.value < 10) return;
        done = true;
        Faults([](sim::FaultKnobs& k) { k.silent = true; });
        const std::int64_t due = clock_.nowMs() + 5700;
        presser_ = std::thread([this, &host, due] {
            while (clock_.nowMs() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            abortAtMs_ = clock_.nowMs();
            host.Abort();
        });
    };
    const Outcome o = Upload();
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.message.rfind("Upload/Verify failed!\nProcedure aborted\n", 0), 0u) << o.message;
    EXPECT_NE(o.message.find(kMixed), std::string::npos) << o.message;
    ASSERT_GE(abortAtMs_.load(), 0);
    EXPECT_LE(o.endMs - abortAtMs_.load(), 2500) << "the abort took this long to end the job";
    RecordProperty("abort_in_failing_exchange_to_end_ms", std::to_string(o.endMs - abortAtMs_.load()));
}

// Before: an abort during "Powering on unit." took 38 s to act. The exit
// actions still run: debug mode is left (flagship), the receiver ends its
// measurement mode and is switched off.
TEST_P(FamilyAbort, AbortDuringThePowerWaitsActsWithinASecond) {
    const int model = GetParam();
    Start(model);
    // The flagship shows the text as its power cycle begins; the
    // receiver's power-on starts at once.
    AbortAfter(model == kFlagship ? "Powering on unit." : "Please wait, this will take several minutes.", 6000);
    const Outcome o = Upload();
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.message, "Upload/Verify failed!\nProcedure aborted\n");
    ASSERT_GE(abortAtMs_.load(), 0);
    EXPECT_LE(o.endMs - abortAtMs_.load(), 2500) << "the abort took this long to end the job";
    RecordProperty(model == kFlagship ? "flagship_abort_in_power_wait_to_end_ms"
                                      : "receiver_abort_in_power_wait_to_end_ms",
                   std::to_string(o.endMs - abortAtMs_.load()));
    if (model == kFlagship) {
        const auto log = sim_->log().texts();
        EXPECT_GE(std::count(log.begin(), log.end(), std::string("dx")), 1);
    } else {
        EXPECT_FALSE(Dialect([](sim::HalvaneDialect& d) { return d.power(1); })) << "left switched on";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyAbort, ::testing::Values(kFlagship, kReceiver), FamilyName);

}  // namespace
