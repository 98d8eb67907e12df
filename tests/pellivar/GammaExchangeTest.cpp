// The gamma curves' exchange with the processor: the command strings, the
// in-place rebuild from replies, and both against the simulated processor.

#include "LinkFixture.h"
#include "pellivar/CSItemVector.h"
#include "pellivar/GammaCurveExchange.h"
#include "pellivar/ReadBack.h"
#include "pellivar/SettledEdits.h"
#include "platform/ScriptedUserPrompt.h"
#include "tests/support/RecordingLink.h"

#include <gtest/gtest.h>

namespace pellivar {
namespace {

using testsupport::RecordingLink;

using Reply = GammaCurveExchange::Reply;

class GammaExchange : public ::testing::Test {
protected:
    std::array<CGammaList, 4> curves;
    RecordingLink link;
    platform::ScriptedUserPrompt prompt;
    GammaCurveExchange exchange{curves, &link, &prompt};

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& a : prompt.asks()) {
            EXPECT_EQ(a.caption, "Error");
            out.push_back(a.text);
        }
        return out;
    }

    // A round of `check` in which the unit, holding `points` on `curve`,
    // answers each slot `times` times, but never `skip`.
    void answer(ReadBack& check, int curve, const std::vector<std::string>& points, int skip, int times = 2) {
        check.QueueQueries();
        for (int i = 0; i < 30; ++i) {
            char line[16];
            const std::string text = i < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(i)] : "AAAAAA";
            std::snprintf(line, sizeof line, "fI%d%02x%s", curve, i, text.c_str());
            for (int n = 0; n < times && i != skip; ++n) link.list->Dispatch(line);
        }
        link.poster.drain();
        check.Settle();
    }
};

TEST_F(GammaExchange, TheDefaultCurveGoesOutAsSeventeenPointsAndItsEndMarker) {
    ASSERT_TRUE(exchange.SendCurve(0));
    ASSERT_EQ(link.sent.size(), 19u);
    EXPECT_EQ(link.sent[0], "\n\n");  // the empty line
    EXPECT_EQ(link.sent[1], "fIs000000000\n");
    EXPECT_EQ(link.sent[3], "fIs002080080\n");
    EXPECT_EQ(link.sent[16], "fIs00f3c03c0\n");  // index 15 is "0f"
    EXPECT_EQ(link.sent[17], "fIs0103ff3ff\n");  // index 16 is "10"
    EXPECT_EQ(link.sent[18], "fIs011AAAAAA\n");
    EXPECT_EQ(GammaCurveExchange::PointCommand(2, 2, {128, 128}), "fIs202080080");

    link.sent.clear();
    EXPECT_TRUE(exchange.SendPoint(3, curves[3].GetAt(4), 4));
    EXPECT_TRUE(exchange.SendPoint(3, nullptr, 4));
    EXPECT_FALSE(exchange.SendPoint(4, nullptr, 0));
    EXPECT_FALSE(exchange.SendPoint(0, curves[0].GetAt(0), 30));
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fIs304100100\n", "fIs311AAAAAA\n"}));
}

TEST_F(GammaExchange, SelectionsAndRequests) {
    EXPECT_EQ(exchange.SendCurves(2), 1);
    EXPECT_EQ(link.sent.size(), 3u * 19u);
    EXPECT_EQ(link.sent[19], "\n\n");
    EXPECT_EQ(link.sent[20], "fIs200000000\n");
    link.sent.clear();
    EXPECT_EQ(exchange.SendCurves(3), 0);
    ReadBack check(link);
    EXPECT_EQ(exchange.RequestCurves(check, -1), 0);
    EXPECT_TRUE(link.sent.empty());

    // Every slot is asked, after an empty line, twice on the check's first
    // round (a clean line confirms it at once).
    EXPECT_EQ(exchange.RequestCurves(check, 1), 1);
    EXPECT_EQ(check.size(), 30u);
    EXPECT_EQ(check.item(15).name, "Custom Gamma Correction, Custom Gamma 1, point 16");
    check.QueueQueries();
    ASSERT_EQ(link.sent.size(), 61u);
    EXPECT_EQ(link.sent[0], "\n\n");
    EXPECT_EQ(link.sent[1], "fI?000\n");
    EXPECT_EQ(link.sent[31], "fI?00f\n");
    EXPECT_EQ(link.sent[60], "fI?01d\n");
    link.sent.clear();
    ReadBack all(link);
    EXPECT_EQ(exchange.RequestCurves(all, 0), 1);
    EXPECT_EQ(all.size(), 4u * 30u);
    EXPECT_EQ(all.item(90).query, "fI?300");
    EXPECT_TRUE(link.sent.empty());  // queued only by the check

    // A curve the processor would not take is not sent at all.
    link.sent.clear();
    curves[1].SetPoints({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_FALSE(exchange.SendCurve(1));
    EXPECT_EQ(exchange.SendCurves(0), 0);  // curves 0, 2 and 3 still go
    EXPECT_EQ(link.sent.size(), 3u * 19u);
}

TEST_F(GammaExchange, RepliesRebuildTheCurveInPlace) {
    std::vector<int> changed;
    exchange.SetChangedHandler([&](int c) { changed.push_back(c); });
    EXPECT_EQ(exchange.OnGammaReply("fI0050ff0ff"), Reply::Updated);
    EXPECT_EQ(*curves[0].GetAt(5), (CGammaPoint{255, 255}));
    EXPECT_EQ(exchange.OnGammaReply("fI?005"), Reply::Echo);
    // Index equal to the count appends; beyond it is ignored.
    curves[1].SetPoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}});
    EXPECT_EQ(exchange.OnGammaReply("fI10a3ff000"), Reply::Updated);
    EXPECT_EQ(curves[1].GetCount(), 11);
    EXPECT_EQ(*curves[1].GetAt(10), (CGammaPoint{1023, 0}));
    EXPECT_EQ(exchange.OnGammaReply("fI10c001001"), Reply::Ignored);
    // The end marker cuts the curve at its index.
    EXPECT_EQ(exchange.OnGammaReply("fI107AAAAAA"), Reply::Cut);
    EXPECT_EQ(curves[1].GetCount(), 7);
    EXPECT_EQ(exchange.OnGammaReply("fI108AAAAAA"), Reply::Ignored);
    EXPECT_EQ(curves[1].GetCount(), 7);
    EXPECT_TRUE(prompt.asks().empty());
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 1}));
}

TEST_F(GammaExchange, MalformedRepliesAreReportedAndRecoveredFrom) {
    // Wrong length: warned about, parsed as far as it goes (y = "0f").
    EXPECT_EQ(exchange.OnGammaReply("fI2030100f"), Reply::Updated);
    EXPECT_EQ(*curves[2].GetAt(3), (CGammaPoint{16, 15}));
    // Blanks read as '0'.
    EXPECT_EQ(exchange.OnGammaReply("fI2 4 10 20"), Reply::Updated);
    EXPECT_EQ(*curves[2].GetAt(4), (CGammaPoint{16, 32}));
    // No curve, or no point index, or no coordinates: ignored with a message.
    const CGammaList before = curves[2];
    EXPECT_EQ(exchange.OnGammaReply("fI7050ff0ff"), Reply::Unparsable);
    EXPECT_EQ(exchange.OnGammaReply("fI"), Reply::Unparsable);
    EXPECT_EQ(exchange.OnGammaReply("fI2"), Reply::Unparsable);
    EXPECT_EQ(exchange.OnGammaReply("fI2zz0ff0ff"), Reply::Unparsable);
    EXPECT_EQ(exchange.OnGammaReply("fI203"), Reply::Unparsable);
    EXPECT_EQ(curves[2], before);
    const std::string wrong = GammaCurveExchange::kWrongLengthText;
    const std::string cannot = GammaCurveExchange::kCannotParseText;
    EXPECT_EQ(texts(), (std::vector<std::string>{wrong, cannot, wrong, cannot, wrong, cannot, cannot, wrong, cannot}));

    // While checks run (they may overlap) one warning shows, of whichever
    // kind came first; the next check shows one again, and a line after the
    // last check ended gets its own.
    const std::size_t shown = texts().size();
    for (int check = 0; check < 2; ++check) {
        exchange.CheckBegins();
        exchange.CheckBegins();
        for (const char* line : {"fI2030100f", "fI7050ff0ff", "fI203", "fI2zz0ff0ff"}) exchange.OnGammaReply(line);
        exchange.CheckEnds();
        exchange.OnGammaReply("fI203");
        exchange.CheckEnds();
    }
    exchange.OnGammaReply("fI203");
    const std::vector<std::string> all = texts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end()),
              (std::vector<std::string>{wrong, wrong, wrong, cannot}));
}

// A retrieved curve is built from the slots the unit confirmed, in order, up
// to its end: a curve of 3 points becomes the default, with one message; a
// curve with a point not confirmed is not taken, and what it keeps is
// named; a line as it came changes no curve (only its message is shown).
TEST_F(GammaExchange, ARetrievedCurveIsTakenWholeFromConfirmedSlotsOnly) {
    exchange.Subscribe();
    {
        ReadBack check(link);
        ASSERT_TRUE(exchange.RequestCurve(check, 3));
        answer(check, 3, {"000000", "200300", "3ff3ff"}, -1);
        EXPECT_EQ(check.Outstanding(), 0u);  // the slots past the end are not needed
        EXPECT_EQ(curves[3], CGammaList());  // nothing before the check is over
        EXPECT_TRUE(exchange.TakeRetrieved(3));
        EXPECT_EQ(curves[3], CGammaList());
        EXPECT_EQ(texts(), std::vector<std::string>{
                               "Can't parse gamma curve responce from unit for curve 3. Using standard linear curve."});
    }
    {
        const std::vector<std::string> unit = {"000000", "050090", "0c812c", "1901f4", "258280", "3ff3ff"};
        ReadBack check(link);
        ASSERT_TRUE(exchange.RequestCurve(check, 1));
        answer(check, 1, unit, 4);  // point 5 never answered: each point needs three answers
        EXPECT_EQ(check.Outstanding(), 30u);
        answer(check, 1, unit, 4, 1);
        EXPECT_EQ(check.Outstanding(), 1u);
        EXPECT_EQ(check.Unanswered(), "\nCustom Gamma Correction, Custom Gamma 2 Red, point 5: no reply");
        // Not taken: every point the page does not show as the unit is
        // named, to the page's last, under a heading that counts them.
        std::string kept;
        EXPECT_FALSE(exchange.TakeRetrieved(1, &kept));
        EXPECT_EQ(curves[1], CGammaList());
        const std::string curve = "\nCustom Gamma Correction, Custom Gamma 2 Red, point ";
        std::string past;
        for (int i = 7; i < 17; ++i) {
            const std::string at = std::to_string(i == 16 ? 1023 : i * 64);
            past += curve + std::to_string(i + 1) + ": the unit has no such point, the page keeps (" + at + ", " + at + ")";
        }
        EXPECT_EQ(kept, "\nCustom Gamma Correction, Custom Gamma 2 Red: the page keeps its curve, 15 point(s) of it "
                        "otherwise than the unit holds them:" +
                            curve + "2: the unit holds (80, 144), the page keeps (64, 64)" + curve +
                            "3: the unit holds (200, 300), the page keeps (128, 128)" + curve +
                            "4: the unit holds (400, 500), the page keeps (192, 192)" + curve +
                            "6: the unit holds (1023, 1023), the page keeps (320, 320)" + curve +
                            "7: the unit has no such point, the page keeps (384, 384)" + past);
        const CGammaList before = curves[1];
        link.list->Dispatch("fI1042582");  // a reply that lost a byte: its message only
        link.poster.drain();
        EXPECT_EQ(curves[1], before);
        EXPECT_EQ(texts().back(), GammaCurveExchange::kWrongLengthText);
        ReadBack again(link);
        ASSERT_TRUE(exchange.RequestCurve(again, 1));
        answer(again, 1, unit, -1);
        EXPECT_TRUE(exchange.TakeRetrieved(1));
        EXPECT_EQ(curves[1].Points(), (std::vector<CGammaPoint>{{0, 0}, {80, 144}, {200, 300}, {400, 500}, {600, 640},
                                                                 {1023, 1023}}));
    }
}

// The unit holds 14 points and the page 17, and the unit's end marker never
// came back: the check names point 15, and what the page keeps is added
// under its own heading, every point past it too.
TEST_F(GammaExchange, ACurveKeptNamesThePagesPointsPastTheUnitsEnd) {
    exchange.Subscribe();
    std::vector<std::string> unit;
    for (int i = 0; i < 13; ++i) unit.push_back(CGammaPoint{i * 64, i == 2 ? 150 : i * 64}.ToHex());
    unit.push_back("3ff3ff");
    ReadBack check(link);
    ASSERT_TRUE(exchange.RequestCurve(check, 1));
    answer(check, 1, unit, 14);
    answer(check, 1, unit, 14, 1);
    EXPECT_EQ(check.Unanswered(), "\nCustom Gamma Correction, Custom Gamma 2 Red, point 15: no reply");
    std::string kept = "before";
    EXPECT_FALSE(exchange.TakeRetrieved(1, &kept));
    const std::string curve = "\nCustom Gamma Correction, Custom Gamma 2 Red";
    EXPECT_EQ(kept, "before" + curve + ": the page keeps its curve, 4 point(s) of it otherwise than the unit holds them:" +
                        curve + ", point 3: the unit holds (128, 150), the page keeps (128, 128)" + curve +
                        ", point 14: the unit holds (1023, 1023), the page keeps (832, 832)" + curve +
                        ", point 16: the unit has no such point, the page keeps (960, 960)" + curve +
                        ", point 17: the unit has no such point, the page keeps (1023, 1023)");
}

// A curve whose x does not rise from point to point is not sent, and one
// read back so from the processor becomes the default at its end marker.
TEST_F(GammaExchange, ACurveOutOfOrderIsNeitherSentNorKept) {
    curves[1].SetPoints({{0, 0}, {300, 300}, {200, 200}, {600, 600}, {1023, 1023}});
    EXPECT_FALSE(exchange.SendCurve(1));
    EXPECT_EQ(exchange.SendCurves(2), 0);
    curves[1].SetPoints({{0, 0}, {200, 200}, {200, 300}, {600, 600}, {1023, 1023}});
    EXPECT_FALSE(exchange.SendCurve(1));
    EXPECT_TRUE(link.sent.size() == 2u * 19u);  // curves 2 and 3 only

    prompt.answers({});
    const char* replies[] = {"fI200000000", "fI201100100", "fI202080080", "fI203200200", "fI2043ff3ff"};
    for (const char* r : replies) EXPECT_EQ(exchange.OnGammaReply(r), Reply::Updated);
    EXPECT_EQ(exchange.OnGammaReply("fI205AAAAAA"), Reply::Reset);
    EXPECT_EQ(curves[2], CGammaList());
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Can't parse gamma curve responce from unit for curve 2. Using standard linear curve."});
}

// A line as it came changes no curve: only a malformed one's message shows.
TEST_F(GammaExchange, SubscribesToEveryGammaReply) {
    exchange.Subscribe();
    EXPECT_EQ(link.list->size(), 1u);
    link.list->Dispatch("fI0000100ff");
    link.list->Dispatch("fI00001");
    link.list->Dispatch("fc050");
    link.poster.drain();
    EXPECT_EQ(curves[0], CGammaList());
    EXPECT_EQ(texts(), (std::vector<std::string>{GammaCurveExchange::kWrongLengthText,
                                                 GammaCurveExchange::kCannotParseText}));
    exchange.Subscribe();  // again: still one
    EXPECT_EQ(link.list->size(), 1u);
    exchange.Unsubscribe();
    EXPECT_EQ(link.list->size(), 0u);
}

// Against the simulated processor through the pty.
class GammaOverLink : public test::LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        ASSERT_EQ(searchAll(), 1);
        clearRaw();
        exchange_ = std::make_unique<GammaCurveExchange>(curves_, link_.get(), &prompt_);
        exchange_->Subscribe();
    }
    void TearDown() override {
        exchange_.reset();
        LinkFixture::TearDown();
    }
    // The check's rounds, as Retrieve runs them: each waits until every
    // reply is in (a line the unit sends after them has arrived).
    void runCheck(ReadBack& check) {
        test::RecordingWindow end;
        auto endItem = std::make_shared<SHItem>("zz", &end);
        ASSERT_TRUE(comm_->Subscribe(endItem));
        int round = 0;
        do {
            check.QueueResends();
            check.QueueQueries();
            const std::uint64_t last = comm_->CommandsQueued();
            ASSERT_TRUE(poster_.drainUntil(
                [&] { return comm_->AnsweredThrough() >= last && comm_->QueriesAwaitingReply() == 0; }, 20000));
            ASSERT_TRUE(latch(end, "zz" + std::to_string(round++)));
        } while (check.Settle());
        endItem->Detach();
        comm_->Unsubscribe(endItem.get());
    }

    std::array<CGammaList, 4> curves_;
    platform::ScriptedUserPrompt prompt_;
    std::unique_ptr<GammaCurveExchange> exchange_;
};

TEST_F(GammaOverLink, ASentCurveArrivesOnTheProcessor) {
    curves_[2].SetPoints({{0, 10}, {100, 120}, {400, 380}, {800, 900}, {1000, 1010}, {1023, 1023}});
    ASSERT_TRUE(exchange_->SendCurve(2));
    ASSERT_TRUE(waitForRaw("fIs206AAAAAA;\n"));
    EXPECT_EQ(raw().substr(0, 3 + 14), "\n;\nfIs20000000a;\n");
    dialect([&](sim::PellivarDialect& d) {
        EXPECT_EQ(d.curveCount(2), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(d.curvePoint(2, i).x, curves_[2].GetAt(i)->x);
            EXPECT_EQ(d.curvePoint(2, i).y, curves_[2].GetAt(i)->y);
        }
        EXPECT_TRUE(d.anomalies().empty());
    });
}

TEST_F(GammaOverLink, ARequestedCurveIsRebuiltFromTheProcessorsReplies) {
    // The unit holds 8 points on curve 1 and 3 on curve 2; the document has
    // 17 on each. Curve 1 is cut to 8; curve 2 falls back to the default,
    // with one message. The unit echoes every query, which changes nothing.
    dialect([](sim::PellivarDialect& d) {
        d.setCurve(1, {{0, 0}, {50, 90}, {200, 300}, {400, 500}, {600, 640}, {800, 810}, {900, 1000}, {1023, 1023}});
        d.setCurve(2, {{0, 0}, {512, 700}, {1023, 1023}});
        d.knobs().echoQueries = true;
    });
    curves_[2].SetPoints({{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}});
    ReadBack check(*link_);
    ASSERT_EQ(exchange_->RequestCurves(check, 2), 1);
    runCheck(check);
    EXPECT_EQ(check.Rounds(), 1);  // a clean line confirms every point at once
    EXPECT_FALSE(check.LossSeen());
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(exchange_->TakeRetrieved(c));
    EXPECT_EQ(curves_[1].Points(),
              (std::vector<CGammaPoint>{{0, 0}, {50, 90}, {200, 300}, {400, 500}, {600, 640}, {800, 810}, {900, 1000},
                                        {1023, 1023}}));
    EXPECT_EQ(curves_[2], CGammaList());
    EXPECT_EQ(curves_[3], CGammaList());  // the unit's default curve, point for point
    const auto asks = prompt_.asks();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].text, "Can't parse gamma curve responce from unit for curve 2. Using standard linear curve.");
    EXPECT_NE(raw().find("\n;\nfI?100;\nfI?100;\nfI?101;\n"), std::string::npos);
}

// A point deleted, and the new end marker lost on the line: the unit still
// counts 17 points, the last two at x 1023, which no page can draw. A
// Retrieve during the read-back takes nothing from that: the edit's
// read-back decides, and the page ends as the unit's curve once it has sent
// the end marker again.
TEST_F(GammaOverLink, ARetrieveDuringACurvesReadBackEndsAsTheUnitsCurve) {
    SettledEdits edits(*comm_, *link_, 0);
    edits.SetCurveExchange(exchange_.get());
    curves_[0].RemoveAt(8);
    ASSERT_TRUE(exchange_->SendCurve(0));
    edits.CurveSent(0, curves_[0], "Custom Gamma 1");
    link_->UpdateUnitWithString(GammaCurveExchange::EndCommand(0, 17));  // the old count
    edits.Poll();  // the read-back begins
    ReadBack retrieve(*link_);
    ASSERT_TRUE(exchange_->RequestCurve(retrieve, 0));
    runCheck(retrieve);
    EXPECT_FALSE(exchange_->TakeRetrieved(0));
    ASSERT_TRUE(poster_.drainUntil([&] {
        edits.Poll();
        return !edits.Busy() && comm_->QueuedCommands() == 0 && comm_->QueriesAwaitingReply() == 0;
    }, 20000));
    std::vector<CGammaPoint> unit;
    dialect([&](sim::PellivarDialect& d) {
        for (int i = 0; i < d.curveCount(0); ++i) unit.push_back({d.curvePoint(0, i).x, d.curvePoint(0, i).y});
    });
    EXPECT_EQ(unit.size(), 16u);
    EXPECT_EQ(curves_[0].Points(), unit);
    EXPECT_TRUE(prompt_.asks().empty());
}

}  // namespace
}  // namespace pellivar
