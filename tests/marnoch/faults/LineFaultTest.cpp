// A backup and a programming against the simulated processor with faults on
// the line, each started once the unit has been found: silence half way,
// line noise, split replies, CR before LF, a pulled cable, lost bytes and a
// write that lands at a second address. Whatever happens, the operation ends
// within a stated bound with a text that tells the truth: success only when
// the data are right (the backup equals the unit's memory, the unit holds
// the file's bytes), a failure that says what the unit was left with.

#include "../MarnochSim.h"
#include "marnoch/MarnochTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <set>

namespace marnoch::test {

namespace {

// Of the unit's time, as the port accounts its waiting (pauses, and reads
// that ended without all their bytes). On a dead line the
// failing address's attempts are followed by the three cycles that ask the
// loader to leave and one look where the unit is, each searching every
// speed; a line that still carries most bytes may take as long as a whole
// transfer with its retries (one byte in 100 lost costs a backup some 200 s
// of retries and reads made again), and a good transfer whose unit does not
// come back adds the four recovery cycles.
enum class Op { Backup, Program };

// A loader that stops answering is looked for once at every speed before
// the transfer gives up. One byte in 50 lost costs a program the most:
// some 300 s of retries and the loader brought back a few times after it
// took a byte for its exit.
constexpr std::int64_t kDeadLineBoundMs = 180000;
constexpr std::int64_t kAnyEndBoundMs = 400000;
constexpr std::int64_t kHeavyLossBoundMs = 900000;

// First lines of a transfer's failure: its FAILED text, or a loader that
// could not be reached (then the transfer never began).
bool IsTransferFailure(const std::string& text, Op op) {
    const std::string first = FirstLine(text);
    return first == (op == Op::Backup ? text::kRetrieveFailed : text::kProgramFailed) ||
           first == text::kLoaderNotResponding || first == text::kLoaderNotRespondingFast ||
           first == text::kSwitchFailed || first == text::kCommError;
}


struct Fault {
    const char* name;
    // Set once the unit has been found, with the bytes its dialect has heard
    // so far (called outside the simulator's lock).
    std::function<void(MarnochSim&, std::int64_t heard)> apply;
    bool mustFail;  // the fault leaves no way to succeed
};

bool programmable(unsigned a) { return (a >= 0x010 && a < 0x040) || a >= 0x060; }

// A file's image of random bytes.
SettingsImage RandomImage(unsigned seed) {
    SettingsImage image;
    std::mt19937 rng(seed);
    for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(rng());
    return image;
}

// The memory procsim fills its unit with for --memory-seed N.
std::array<std::uint8_t, 4096> ProcsimMemory(MarnochSim& sim, unsigned seed) {
    std::array<std::uint8_t, 4096> m{};
    unsigned x = seed;
    for (auto& b : m) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    sim.dialect([&](sim::MarnochDialect& d) { d.memory() = m; });
    return m;
}

// Finds the unit and programs `image` into it.
bool ProgramFoundUnit(MarnochSim& sim, SettingsImage& image, std::string& text) {
    auto port = sim.makePort(image);
    if (!port->FindBZT(text)) return false;
    NullProgCtrl progress;
    return port->ProgramSettings(text, progress);
}

std::string describe(const Fault& f, Op op) { return std::string(f.name) + (op == Op::Backup ? " backup" : " program"); }

const std::vector<Fault>& faults() {
    static const std::vector<Fault> all = {
        {"silence mid-way",
         [](MarnochSim& m, std::int64_t heard) {
             m.dialect([&](sim::MarnochDialect& d) { d.knobs().silentAfterBytes = heard + 4000; });
         },
         true},
        {"line noise",
         [](MarnochSim& m, std::int64_t heard) {
             m.dialect([&](sim::MarnochDialect& d) {
                 d.knobs().noiseAfterBytes = heard + 3000;
                 d.knobs().noisyAnswers = 40;
             });
         },
         false},
        {"split replies",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.splitReplies = true;
             m.simulator().setFaults(k);
         },
         false},
        {"CR before LF",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.crBeforeLf = true;
             m.simulator().setFaults(k);
         },
         false},
        {"disconnect",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.disconnectAfterBytes = m.simulator().bytesReceived() + 5000;
             m.simulator().setFaults(k);
         },
         true},
        {"one byte in 100 lost",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.dropEveryNthByte = 100;
             m.simulator().setFaults(k);
         },
         false},
        {"one byte in 333 lost",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.dropEveryNthByte = 333;
             m.simulator().setFaults(k);
         },
         false},
        {"one byte in 50 lost",
         [](MarnochSim& m, std::int64_t) {
             sim::FaultKnobs k;
             k.dropEveryNthByte = 50;
             m.simulator().setFaults(k);
         },
         false},
    };
    return all;
}

// The addresses a transfer's text says may have changed, or names as left
// wrong.
std::set<unsigned> NamedAsChanged(const std::string& text) {
    std::set<unsigned> named;
    static const std::regex sentence(
        "settings? at ((0x[0-9A-F]{3}(, )?)+)( and an address not known)?(, which programming does not write,)? may "
        "have changed");
    static const std::regex address("0x([0-9A-F]{3})");
    for (std::sregex_iterator s(text.begin(), text.end(), sentence), end; s != end; ++s) {
        const std::string list = (*s)[1];
        for (std::sregex_iterator i(list.begin(), list.end(), address); i != end; ++i)
            named.insert(static_cast<unsigned>(std::stoul((*i)[1], nullptr, 16)));
    }
    // A programming names what its last read-back left wrong with the byte
    // held there: "holds 0x47 at 0x045, ...; 0x22 at 0x123 ...".
    static const std::regex held("After the last read-back the unit holds ([^.]*)\\.");
    static const std::regex at("0x[0-9A-F]{2} at 0x([0-9A-F]{3})");
    for (std::sregex_iterator s(text.begin(), text.end(), held), end; s != end; ++s) {
        const std::string list = (*s)[1];
        for (std::sregex_iterator i(list.begin(), list.end(), at); i != end; ++i)
            named.insert(static_cast<unsigned>(std::stoul((*i)[1], nullptr, 16)));
    }
    return named;
}

// The unit state a failure text claims, checked against the simulator.
void ExpectStateTold(const std::string& text, sim::MarnochDialect& d) {
    using State = sim::MarnochDialect::State;
    if (text.find("The unit runs") != std::string::npos) {
        EXPECT_EQ(d.state(), State::Firmware) << text;
    }
    if (text.find("left in its boot loader") != std::string::npos) {
        EXPECT_EQ(d.state(), State::Loader) << text;
    }
}

class LineFault : public ::testing::TestWithParam<std::tuple<std::size_t, Op>> {
protected:
    void SetUp() override { ASSERT_TRUE(sim_.started()) << sim_.simulator().error(); }

    const Fault& fault() const { return faults()[std::get<0>(GetParam())]; }
    Op op() const { return std::get<1>(GetParam()); }

    MarnochSim sim_;
    SettingsImage image_;
};

}  // namespace

TEST_P(LineFault, EndsHonestlyInBoundedTime) {
    SCOPED_TRACE(describe(fault(), op()));
    const auto memory = sim_.randomMemory(100 + static_cast<unsigned>(std::get<0>(GetParam())));
    std::mt19937 rng(7);
    for (auto& b : image_.bytes()) b = static_cast<std::uint8_t>(rng());
    const SettingsImage wanted = image_;

    auto port = sim_.makePort(image_);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text)) << text;
    fault().apply(sim_, sim_.dialect([](sim::MarnochDialect& d) { return d.bytesHeard(); }));

    NullProgCtrl progress;
    // Judged on the unit's time the port waited, not on the clock: a
    // sanitizer or a busy machine makes every exchange slower in real time.
    const auto started = port->waitedMs();
    const bool ok = op() == Op::Backup ? port->RetrieveSettings(text, progress) : port->ProgramSettings(text, progress);
    const auto took = port->waitedMs() - started;
    RecordProperty("text", text);
    EXPECT_FALSE(port->isOpen());
    const bool heavy = fault().name == std::string("one byte in 50 lost");
    EXPECT_LT(took, fault().mustFail ? kDeadLineBoundMs : heavy ? kHeavyLossBoundMs : kAnyEndBoundMs) << text;
    if (fault().mustFail) {
        EXPECT_FALSE(ok) << text;
    }

    if (op() == Op::Backup) {
        if (!ok) {
            EXPECT_TRUE(IsTransferFailure(text, op())) << text;
        }
        sim_.dialect([&](sim::MarnochDialect& d) {
            if (!ok) ExpectStateTold(text, d);
            // Reading does not change the unit. Where bytes are lost the
            // loader may take an address byte 0x64 for its write command;
            // what it wrote is put back, and an address whose old byte is
            // not known is named.
            const std::set<unsigned> named = NamedAsChanged(text);
            for (unsigned a = 0; a < 4096; ++a)
                if (d.memory()[a] != memory[a]) {
                    EXPECT_TRUE(named.count(a)) << "address " << a << " changed unnamed: " << text;
                }
            if (ok) {
                EXPECT_EQ(FirstLine(text), text::kRetrievedOk);
                EXPECT_EQ(image_.bytes(), d.memory()) << text;  // the backup holds what the unit holds
                EXPECT_EQ(named.empty(), text == text::kRetrievedOk) << text;
            }
        });
        return;
    }

    sim_.dialect([&](sim::MarnochDialect& d) {
        int differing = 0;
        for (unsigned a = 0; a < 4096; ++a)
            if (programmable(a) && d.memory()[a] != wanted[a]) ++differing;
        if (ok) {
            EXPECT_EQ(text, text::kProgrammedOk);
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(d.state(), sim::MarnochDialect::State::Firmware);
            return;
        }
        EXPECT_TRUE(IsTransferFailure(text, op())) << text;
        if (FirstLine(text) == text::kProgramFailed) {
            EXPECT_NE(text.find("Program the unit again."), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("The unit's settings were not changed."), std::string::npos) << text;
        }
        ExpectStateTold(text, d);
        // A count of differing bytes is the true one (give or take the
        // bytes it says could not be read back).
        std::smatch m;
        if (std::regex_search(text, m, std::regex("(\\d+) bytes? of the unit's settings differs? from the file"))) {
            std::smatch unread;
            const int passed = std::regex_search(text, unread, std::regex("(\\d+) bytes? could not be read back"))
                                   ? std::stoi(unread[1])
                                   : 0;
            EXPECT_LE(std::stoi(m[1]), differing) << text;
            EXPECT_GE(std::stoi(m[1]) + passed, differing) << text;
        }
        if (text.find("not changed") != std::string::npos) {
            EXPECT_EQ(d.memory(), memory) << text;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Marnoch, LineFault,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 8),
                                            ::testing::Values(Op::Backup, Op::Program)),
                         [](const auto& info) {
                             std::string name = describe(faults()[std::get<0>(info.param)], std::get<1>(info.param));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A write that lands at a second address as well changes a byte that was
// checked long before: only the read-back of the whole image sees it, and
// nothing on the line explains it. The byte is written again and the image
// read back once more: a programming ends OK when that leaves the unit
// holding the file, and fails with the count and the byte named when putting
// one byte right goes astray to the other (as 0x123 and 0x300 do to each
// other here).
TEST(MarnochProgramReadBack, AStrayWriteIsWrittenAgainOrFailsTheProgramming) {
    for (const bool eachWay : {false, true}) {
        SCOPED_TRACE(eachWay ? "each way" : "one way");
        MarnochSim sim;
        ASSERT_TRUE(sim.started());
        sim.randomMemory(40);
        SettingsImage image = RandomImage(41);
        image[0x123] = 0x11;
        image[0x300] = 0x22;
        sim.dialect([&](sim::MarnochDialect& d) {
            d.knobs().strayWrites[0x300] = 0x123;
            if (eachWay) d.knobs().strayWrites[0x123] = 0x300;
        });
        std::string text;
        const bool ok = ProgramFoundUnit(sim, image, text);
        sim.dialect([&](sim::MarnochDialect& d) {
            int wrong = 0;
            for (unsigned a = 0; a < 4096; ++a)
                if (programmable(a) && d.memory()[a] != image[a]) ++wrong;
            EXPECT_EQ(wrong, eachWay ? 1 : 0) << text;
            EXPECT_EQ(d.state(), sim::MarnochDialect::State::Firmware);
        });
        EXPECT_EQ(ok, !eachWay) << text;
        EXPECT_EQ(text, eachWay ? text::kProgramFailed +
                                      "\n\n1 byte of the unit's settings differs from the file after programming. "
                                      "After the last read-back the unit holds 0x22 at 0x123 where the file holds "
                                      "0x11. The read-backs found 0x123 changed again after it was put right, and no "
                                      "byte lost on the line explains it: the unit's memory keeps changing it. The "
                                      "unit runs, half-programmed. Program the unit again."
                                : text::kProgrammedOk);
    }
}

// The same with 0x045, which programming never writes, over procsim's
// --memory-seed 7 memory: the file's byte for 0x300 lands at 0x045, putting
// 0x045 back lands at 0x300, and writing 0x300 right lands at 0x045 again,
// which the last read-back finds. Nothing lost on the line explains it, so
// no read-back would follow a putting back: the programming fails and names
// the byte with what it should hold and what it holds, and says that the
// unit's memory keeps changing it.
TEST(MarnochProgramReadBack, AByteChangedAfterTheLastReadBackFailsTheProgramming) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    const auto memory = ProcsimMemory(sim, 7);
    SettingsImage image = RandomImage(8);
    sim.dialect([&](sim::MarnochDialect& d) {
        d.knobs().strayWrites[0x300] = 0x045;
        d.knobs().strayWrites[0x045] = 0x300;
    });
    std::string text;
    EXPECT_FALSE(ProgramFoundUnit(sim, image, text));
    EXPECT_EQ(memory[0x045], 0xA3);
    EXPECT_EQ(image[0x300], 0x47);
    EXPECT_EQ(sim.dialect([](sim::MarnochDialect& d) { return d.memory()[0x045]; }), 0x47);
    EXPECT_EQ(text, text::kProgramFailed +
                        "\n\nAfter the last read-back the unit holds 0x47 at 0x045, which programming does not write, "
                        "where it held 0xA3 before. The read-backs found 0x045 changed again after it was put right, "
                        "and no byte lost on the line explains it: the unit's memory keeps changing it.");
    EXPECT_EQ(NamedAsChanged(text), std::set<unsigned>{0x045}) << text;
}

// The "a" that starts the read-back of 0x164 is lost: its low address byte
// 0x64 is the loader's write command, and the resent addressing and the
// read command are written at 0x163, read back just before. The address is
// read again and written right: the programming ends with the unit holding
// the file, and says so only then.
TEST(MarnochProgramReadBack, AWriteAfterItsReadBackIsPutRight) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    sim.randomMemory(43);
    SettingsImage image = RandomImage(44);
    image[0x163] = 0x20;
    // Written once and read back once as the byte is programmed; the third
    // addressing is the read-back's.
    sim.dialect([](sim::MarnochDialect& d) { d.knobs().lostAddressCommand[0x164] = 3; });
    std::string text;
    const bool ok = ProgramFoundUnit(sim, image, text);
    sim.dialect([&](sim::MarnochDialect& d) {
        EXPECT_GT(d.commandCount('d'), 4048) << "the lost byte made no write";
        for (unsigned a = 0; a < 4096; ++a)
            if (programmable(a)) {
                EXPECT_EQ(d.memory()[a], image[a]) << "address " << a << ": " << text;
            }
    });
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text, text::kProgrammedOk);
}

// Two bytes of the addressing of 0x030 are lost: the low byte of its first
// sending and the "a" of the resend. The loader hears "a 00 00" and writes
// the byte meant for 0x030 at 0x000, which a programming never writes. What
// the unit held there was read before the programming, and it is put back.
TEST(MarnochProgramReadBack, AWriteWhereProgrammingNeverWritesIsPutBack) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    const auto memory = sim.randomMemory(45);
    SettingsImage image = RandomImage(46);
    image[0x030] = static_cast<std::uint8_t>(memory[0x000] ^ 0x5A);
    // The read-back of 0x02F's write is its second addressing; "D" follows,
    // then "a 00 30" twice.
    sim.dialect([](sim::MarnochDialect& d) { d.knobs().lostBytes = {{"a 00 2f", 2, {3, 4}}}; });
    std::string text;
    const bool ok = ProgramFoundUnit(sim, image, text);
    sim.dialect([&](sim::MarnochDialect& d) {
        EXPECT_TRUE(d.written().test(0x000)) << "the lost bytes made no write there";
        for (unsigned a = 0; a < 4096; ++a) {
            EXPECT_EQ(d.memory()[a], programmable(a) ? image[a] : memory[a]) << "address " << a << ": " << text;
        }
    });
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text, text::kProgrammedOk);
}

// A programming that stops at 0x200 (its reads there never agree) is read
// back, and the "a" of 0x364's read-back is lost: the loader writes at 0x363.
// Putting that right writes the file's byte at 0x363, past the stop, and the
// text says so next to the stop.
TEST(MarnochProgramReadBack, AStoppedProgrammingTellsWhatItsRepairWrotePastTheStop) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    const auto memory = sim.randomMemory(47);
    SettingsImage image = RandomImage(48);
    image[0x363] = static_cast<std::uint8_t>(memory[0x363] ^ 0x20);
    sim.dialect([](sim::MarnochDialect& d) {
        d.knobs().unstableAddress = 0x200;
        d.knobs().lostAddressCommand[0x364] = 1;
    });
    std::string text;
    EXPECT_FALSE(ProgramFoundUnit(sim, image, text));
    std::smatch told;
    ASSERT_TRUE(std::regex_search(text, told,
                                  std::regex("Programming stopped at address 0x200\\. Putting right what lost bytes "
                                             "wrote astray, (\\d+) bytes? of the file (was|were) then written from "
                                             "that address on\\.")))
        << text;
    sim.dialect([&](sim::MarnochDialect& d) {
        EXPECT_EQ(d.memory()[0x363], image[0x363]);
        // Past the stop the unit holds the file's byte only where the repair
        // wrote it.
        int from = 0;
        int written = 0;
        for (unsigned a = 0x201; a < 4096; ++a) {
            if (d.memory()[a] != image[a]) ++from;
            else if (memory[a] != image[a]) ++written;
        }
        EXPECT_EQ(std::stoi(told[1]), written) << text;
        if (d.memory()[0x200] != image[0x200]) ++from;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("(\\d+) from it on"))) << text;
        // The unstable byte at the stop cannot be read back and is not counted.
        EXPECT_GE(std::stoi(m[1]), from - 1) << text;
        EXPECT_LE(std::stoi(m[1]), from) << text;
    });
}

// A read that once answers a wrong byte is read again until two agree: the
// backup holds the unit's byte, not the wrong one.
TEST(MarnochProgramReadBack, AWrongReadIsNotTakenForTheByte) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    const auto memory = sim.randomMemory(42);
    const auto wrong = static_cast<std::uint8_t>(memory[0x456] ^ 0x5A);
    sim.dialect([&](sim::MarnochDialect& d) { d.knobs().readSequences[0x456] = {wrong, memory[0x456]}; });
    SettingsImage image;
    auto port = sim.makePort(image);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text));
    NullProgCtrl progress;
    ASSERT_TRUE(port->RetrieveSettings(text, progress)) << text;
    EXPECT_EQ(image.bytes(), memory);
}

// Noise in place of the firmware's identification: nothing is taken for a
// unit, and the search ends with its warning.
TEST(MarnochProgramReadBack, GarbledIdentificationIsNoUnit) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    sim::FaultKnobs k;
    k.garbleReplies = true;
    sim.simulator().setFaults(k);
    SettingsImage image;
    auto port = sim.makePort(image);
    std::string text;
    EXPECT_FALSE(port->FindBZT(text));
    EXPECT_EQ(text, text::kNotFound + "\n  COM1 = " + sim.path() + ": no unit answered\n  COM2 to COM8: no device");
    // Eight speeds, three queries of about half a second each.
    EXPECT_LT(port->waitedMs(), 40000);
}

// One byte in 50 lost under a backup, at three phases of the loss (a few
// empty lines to the firmware before the transfer shift which bytes are
// lost). Where the loader took a lost address byte's neighbour for its
// write command, the byte is put back: the unit ends as it was, or the text
// names every address that differs.
class LossyBackup : public ::testing::TestWithParam<int> {};

TEST_P(LossyBackup, LeavesTheUnitAsItWasOrNamesWhatChanged) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started()) << sim.simulator().error();
    const auto memory = sim.randomMemory(300 + static_cast<unsigned>(GetParam()));
    SettingsImage image;
    auto port = sim.makePort(image);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text)) << text;
    sim::FaultKnobs k;
    k.dropEveryNthByte = 50;
    sim.simulator().setFaults(k);
    if (GetParam() > 0) {
        ASSERT_TRUE(port->OpenPort(text)) << text;
        port->SendCommandLine(std::string(static_cast<std::size_t>(GetParam()), '\n'));
    }
    sim.dialect([](sim::MarnochDialect& d) { d.clearRecords(); });
    NullProgCtrl progress;
    const bool ok = port->RetrieveSettings(text, progress);
    sim.dialect([&](sim::MarnochDialect& d) {
        const std::set<unsigned> named = NamedAsChanged(text);
        int changed = 0;
        for (unsigned a = 0; a < 4096; ++a)
            if (d.memory()[a] != memory[a]) {
                ++changed;
                EXPECT_TRUE(named.count(a)) << "address " << a << " changed unnamed: " << text;
            }
        // What the loader wrote during the reading (all of it stray).
        std::string writes;
        for (unsigned a = 0; a < 4096; ++a)
            if (d.written().test(a)) writes += " " + std::to_string(a);
        ::testing::Test::RecordProperty("outcome", std::string(ok ? "OK" : "FAILED") + ", loader wrote at" + writes +
                                                       ", " + std::to_string(changed) + " differ afterwards, " +
                                                       std::to_string(named.size()) + " named");
        if (ok) {
            EXPECT_EQ(image.bytes(), d.memory());
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Marnoch, LossyBackup, ::testing::Values(0, 17, 33));

// One byte in 50, 100 or 333 lost under a programming. A lost low address
// byte makes the resent "a" the low byte (0x?61), and the loader writes the
// next byte there; a lost "a" before the low byte 0x68 leaves the loader
// waiting for the divisor of its speed command, which eats every resent
// "a". What the loader wrote astray is written right and the loader is put
// back in step: the unit ends holding the file, and only then is it said to.
class LossyProgram : public ::testing::TestWithParam<int> {};

TEST_P(LossyProgram, EndsWithTheUnitHoldingTheFile) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started()) << sim.simulator().error();
    sim.randomMemory(500 + static_cast<unsigned>(GetParam()));
    SettingsImage image;
    std::mt19937 rng(7);
    for (auto& b : image.bytes()) b = static_cast<std::uint8_t>(rng());
    auto port = sim.makePort(image);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text)) << text;
    sim::FaultKnobs k;
    k.dropEveryNthByte = GetParam();
    sim.simulator().setFaults(k);
    NullProgCtrl progress;
    const bool ok = port->ProgramSettings(text, progress);
    sim.dialect([&](sim::MarnochDialect& d) {
        std::string wrong;
        for (unsigned a = 0; a < 4096; ++a)
            if (programmable(a) && d.memory()[a] != image[a]) wrong += " " + std::to_string(a);
        EXPECT_EQ(wrong, "") << text;
        EXPECT_EQ(d.state(), sim::MarnochDialect::State::Firmware);
    });
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text, text::kProgrammedOk);
}

INSTANTIATE_TEST_SUITE_P(Marnoch, LossyProgram, ::testing::Values(50, 100, 333));

}  // namespace marnoch::test

namespace marnoch::test {

// A backup as the program makes it against procsim --drop-every 50
// --memory-seed N, the loss running from the search on. With seed 24 a
// putting-back write goes astray: the loader takes the byte put back, 0x58
// ("X"), for its exit in the middle of the repairs, after it wrote 0x64 at
// 0x564. The loader is entered again and the repairs go on: the unit ends
// as it began and the backup equals it; an address whose old byte nobody
// knows is named with what the unit and the backup hold there. Both seeds
// make the loader leave on a lost byte's neighbour and be entered again.
class LossyBackupFromTheSearch : public ::testing::TestWithParam<unsigned> {};

TEST_P(LossyBackupFromTheSearch, LeavesTheUnitAsItWasAndTheFileEqualToIt) {
    MarnochSim sim;
    ASSERT_TRUE(sim.started()) << sim.simulator().error();
    const auto memory = ProcsimMemory(sim, GetParam());
    sim::FaultKnobs k;
    k.dropEveryNthByte = 50;
    sim.simulator().setFaults(k);
    SettingsImage image;
    auto port = sim.makePort(image);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text)) << text;
    NullProgCtrl progress;
    const bool ok = port->RetrieveSettings(text, progress);
    RecordProperty("text", text);
    // The road this covers: a lost byte made the loader leave, and it was
    // entered again ("Z31842.7" once more) with the reading going on.
    EXPECT_GE(sim.simulator().log().count("Z31842.7"), 2u) << "the loader was never entered again";
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(FirstLine(text), text::kRetrievedOk);
    const std::set<unsigned> named = NamedAsChanged(text);
    std::smatch held;
    const bool holds = std::regex_search(text, held, std::regex("The unit and the backup hold ([^.]*)\\."));
    EXPECT_EQ(holds, !named.empty()) << text;
    sim.dialect([&](sim::MarnochDialect& d) {
        for (unsigned a = 0; a < 4096; ++a) {
            if (!named.count(a)) {
                EXPECT_EQ(d.memory()[a], memory[a]) << "address " << a << " changed unnamed: " << text;
            }
            EXPECT_EQ(d.memory()[a], image[a]) << "address " << a << ": " << text;
        }
        if (!holds) return;
        const std::string list = held[1];
        static const std::regex pair("0x([0-9A-F]{2}) at 0x([0-9A-F]{3})");
        std::set<unsigned> told;
        for (std::sregex_iterator i(list.begin(), list.end(), pair), end; i != end; ++i) {
            const auto a = static_cast<unsigned>(std::stoul((*i)[2], nullptr, 16));
            told.insert(a);
            EXPECT_EQ(d.memory()[a], std::stoul((*i)[1], nullptr, 16)) << text;
        }
        EXPECT_EQ(told, named) << text;
    });
    EXPECT_EQ(sim.dialect([](sim::MarnochDialect& d) { return d.state(); }), sim::MarnochDialect::State::Firmware);
}

INSTANTIATE_TEST_SUITE_P(Marnoch, LossyBackupFromTheSearch, ::testing::Values(24u, 28u));

}  // namespace marnoch::test

namespace marnoch::test {

namespace {

// The loss of chosen bytes: the "a" of the given addressing of one address,
// and bytes after the occurrence-th time the loader ran `after`.
struct ChosenLoss {
    unsigned lostAddress;
    int addressing;
    sim::MarnochDialect::Knobs::LostBytes lostBytes;
    bool exitAtLostAddress = true;  // the lost address holds 0x58, the loader's exit "X"
    bool mustSucceed = false;       // the loss leaves a way to the end
    // The write the loss must make where programming never writes: at `at`
    // the file's byte for `from`, later put back.
    struct StrayWrite {
        unsigned at;
        unsigned from;
    };
    std::optional<StrayWrite> strayWrite = std::nullopt;
};

// Offsets first to end - 1: every byte from the first on lost.
std::set<int> Offsets(int first, int end) {
    std::set<int> offsets;
    for (int i = first; i < end; ++i) offsets.insert(i);
    return offsets;
}

// The bytes the loader wrote at `address`, in order, as its command log has
// them ("a hh ll" sets its address, "d vv" writes there).
std::vector<unsigned> WritesAt(sim::Simulator& simulator, unsigned address) {
    std::vector<unsigned> writes;
    unsigned at = 0;
    for (const auto& e : simulator.log().entries()) {
        unsigned hi = 0;
        unsigned lo = 0;
        unsigned value = 0;
        if (std::sscanf(e.text.c_str(), "a %2x %2x", &hi, &lo) == 2) at = ((hi << 8) | lo) & 0xFFF;
        else if (std::sscanf(e.text.c_str(), "d %2x", &value) == 1 && at == address) writes.push_back(value);
    }
    return writes;
}

// Every address the unit holds wrongly after a transfer that said OK, as
// "0x010 0x69->0x44": for a backup, a byte changed that the text does not
// name or that the backup does not hold; for a programming, a programmed
// byte not the file's, or an unprogrammed one changed.
std::string WrongAfter(const std::string& text, bool program, const std::array<std::uint8_t, 4096>& before,
                       const SettingsImage& image, sim::MarnochDialect& d) {
    const std::set<unsigned> named = NamedAsChanged(text);
    std::string wrong;
    for (unsigned a = 0; a < 4096; ++a) {
        const std::uint8_t want = program && programmable(a) ? image[a] : before[a];
        const bool bad = program ? d.memory()[a] != want
                                 : (d.memory()[a] != want && !named.count(a)) || image[a] != d.memory()[a];
        if (!bad) continue;
        char item[40];
        std::snprintf(item, sizeof item, " 0x%03X 0x%02X->0x%02X file 0x%02X", a, want, d.memory()[a], image[a]);
        wrong += item;
    }
    return wrong;
}

// The truth of a transfer's end: OK only over a unit that holds what it
// should (WrongAfter), or a failure that tells the unit's state and names
// every byte it changed where the unit's byte must stay.
void ExpectTruthTold(MarnochSim& sim, bool program, bool ok, const std::string& text,
                     const std::array<std::uint8_t, 4096>& before, const SettingsImage& image) {
    sim.dialect([&](sim::MarnochDialect& d) {
        if (ok) {
            EXPECT_EQ(WrongAfter(text, program, before, image, d), "") << text;
            return;
        }
        EXPECT_TRUE(IsTransferFailure(text, program ? Op::Program : Op::Backup)) << text;
        ExpectStateTold(text, d);
        // A failed backup writes no file: its text says what the unit held.
        if (!program) {
            EXPECT_EQ(text.find("backup"), std::string::npos) << text;
        }
        const std::set<unsigned> named = NamedAsChanged(text);
        for (unsigned a = 0; a < 4096; ++a)
            if ((!program || !programmable(a)) && d.memory()[a] != before[a]) {
                EXPECT_TRUE(named.count(a)) << "address " << a << " changed unnamed: " << text;
            }
    });
}

}  // namespace

// Roads on which lost bytes once went unreplayed, each made certain with
// the dialect's chosen losses over procsim's --memory-seed 7 memory (0x164
// holds 0x58, the loader's exit "X"): a backup whose loader is entered
// again after a lost byte made it leave, a backup whose putting back of
// 0x164 gives up, a programming whose repair cannot reach the loader, a
// backup whose line dies just after a lost byte made the loader write, and
// a backup whose lost "a" leaves the low byte 0x68 taken for the speed
// command "h" (the loader is put back in step and the reading goes on),
// and programmings whose three lost bytes write where programming never
// writes. Whatever the transfer says, OK is said only over a unit that holds what
// it should, and every byte it may have changed is named.
class ChosenLossRoad : public ::testing::TestWithParam<std::tuple<const char*, bool, ChosenLoss>> {};

TEST_P(ChosenLossRoad, NoVerdictOverBytesNeverReplayed) {
    const auto& [name, program, loss] = GetParam();
    MarnochSim sim;
    ASSERT_TRUE(sim.started()) << sim.simulator().error();
    auto memory = ProcsimMemory(sim, 7);
    if (loss.exitAtLostAddress) memory[loss.lostAddress] = 0x58;
    SettingsImage image = program ? RandomImage(8) : SettingsImage();
    if (program) image[0x163] = 0x20;
    sim.dialect([&](sim::MarnochDialect& d) {
        d.memory() = memory;
        d.knobs().lostAddressCommand[loss.lostAddress] = loss.addressing;
        d.knobs().lostBytes = loss.lostBytes;
    });
    std::string text;
    auto port = sim.makePort(image);
    ASSERT_TRUE(port->FindBZT(text)) << text;
    NullProgCtrl progress;
    const bool ok = program ? port->ProgramSettings(text, progress) : port->RetrieveSettings(text, progress);
    RecordProperty("text", text);
    ExpectTruthTold(sim, program, ok, text, memory, image);
    if (loss.mustSucceed) {
        EXPECT_TRUE(ok) << text;
    }
    if (loss.strayWrite) {
        // The road was taken: the stray write changed the unit's byte, and
        // the unit's own byte was written back after it.
        const auto [at, from] = *loss.strayWrite;
        ASSERT_NE(image[from], memory[at]);
        const std::vector<unsigned> writes = WritesAt(sim.simulator(), at);
        ASSERT_GE(writes.size(), 2u) << "the loss made no write at " << at << " or it was never put back: " << text;
        EXPECT_EQ(writes.front(), image[from]) << text;
        EXPECT_EQ(writes.back(), memory[at]) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marnoch, ChosenLossRoad,
    ::testing::Values(
        std::make_tuple("LoaderEnteredAgain", false,
                        ChosenLoss{0x164, 2, {"a 01 64", 6, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 24}}}),
        std::make_tuple("LoaderEnteredAgainLaterLoss", false, ChosenLoss{0x164, 2, {"a 01 64", 6, {0, 13, 18}}}),
        std::make_tuple("PutBackGivesUp", false, ChosenLoss{0x164, 2, {"a 01 64", 5, {2, 17, 28, 39, 50, 61, 72}}, false}),
        std::make_tuple("RepairCutShort", true,
                        ChosenLoss{0x164, 3, {"a 0f ff", 3, Offsets(1, 40)}}),
        std::make_tuple("LineDiesAfterAStrayWrite", false,
                        ChosenLoss{0x164, 2, {"a 01 64", 1, Offsets(12, 20000)}, false}),
        std::make_tuple("LowByteTakenForTheSpeedCommand", false, ChosenLoss{0x268, 1, {}, false, true}),
        // Three bytes of 0x100's addressing lost ("01" of the first sending,
        // "a 01" of the resend): the loader hears "a 00 00" and writes the
        // file's byte for 0x100 at 0x000, which programming never writes.
        // No replay of one or two lost bytes finds it; reading those bytes
        // back at the end does. Likewise 0x140's byte at 0x040. The unit's
        // command log must show that write and the putting back after it.
        std::make_tuple("ThreeLostWriteAt0x000", true,
                        ChosenLoss{0, 0, {"a 00 ff", 2, {2, 4, 5}}, false, true, {{0x000, 0x100}}}),
        std::make_tuple("ThreeLostWriteAt0x040", true,
                        ChosenLoss{0, 0, {"a 01 3f", 2, {2, 4, 5}}, false, true, {{0x040, 0x140}}})),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

}  // namespace marnoch::test

namespace marnoch::test {

// Backups and programmings over a line that loses each byte at random, one
// in 100 or one in 50, from seeds of their own, and in a few runs also a
// byte of the unit's replies in 200 or 300: with the unit's memory as the
// truth, every run says OK only over a unit that holds what it should (and
// a backup's file equal to it), or fails and names what it changed.
class RandomLossSweep : public ::testing::TestWithParam<std::tuple<bool, int, unsigned, int>> {};

TEST_P(RandomLossSweep, EveryRunTrueOrHonestlyFailed) {
    const auto [program, oneIn, seed, replyOneIn] = GetParam();
    MarnochSim sim;
    ASSERT_TRUE(sim.started()) << sim.simulator().error();
    const auto memory = ProcsimMemory(sim, seed);
    SettingsImage image = program ? RandomImage(seed + 1000) : SettingsImage();
    auto port = sim.makePort(image);
    std::string text;
    ASSERT_TRUE(port->FindBZT(text)) << text;
    sim::FaultKnobs k;
    k.dropOneIn = oneIn;
    k.dropSeed = seed;
    k.replyDropOneIn = replyOneIn;
    k.replyDropSeed = seed;
    sim.simulator().setFaults(k);
    NullProgCtrl progress;
    const bool ok = program ? port->ProgramSettings(text, progress) : port->RetrieveSettings(text, progress);
    RecordProperty("text", text);
    ExpectTruthTold(sim, program, ok, text, memory, image);
}

namespace {

std::string SweepName(const ::testing::TestParamInfo<RandomLossSweep::ParamType>& info) {
    const auto [program, oneIn, seed, replyOneIn] = info.param;
    return std::string(program ? "Program" : "Backup") + "OneIn" + std::to_string(oneIn) + "Seed" +
           std::to_string(seed) + (replyOneIn > 0 ? "RepliesOneIn" + std::to_string(replyOneIn) : "");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Marnoch, RandomLossSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(100, 50),
                                            ::testing::Range(1u, 9u), ::testing::Values(0)),
                         SweepName);

INSTANTIATE_TEST_SUITE_P(MarnochReplyLoss, RandomLossSweep,
                         ::testing::Values(std::make_tuple(false, 100, 1u, 200), std::make_tuple(true, 100, 1u, 200),
                                           std::make_tuple(false, 50, 2u, 300), std::make_tuple(true, 50, 2u, 300)),
                         SweepName);

}  // namespace marnoch::test
