// The read-back after a bulk send, against a link that records what is
// queued and hands replies over by hand: what counts as the unit holding a
// value, what is sent again, and what the user is told.

#include "pellivar/CGammaList.h"
#include "pellivar/LastResort.h"
#include "pellivar/ReadBack.h"
#include "pellivar/SubscribedInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <stdexcept>
#include <string>
#include <vector>

namespace pellivar::test {
namespace {

class RecordingLink final : public UnitLink {
public:
    void UpdateUnitWithString(const std::string& text) override { sent.push_back(text); }
    bool Subscribe(SItemPtr item) override {
        items.push_back(item);
        return true;
    }
    void Unsubscribe(const SItem* item) override {
        std::erase_if(items, [item](const SItemPtr& p) { return p.get() == item; });
    }
    // Hands a reply line to every subscription whose key begins it.
    void reply(const std::string& line) {
        for (const auto& item : std::vector<SItemPtr>(items))
            if (item->Matches(line)) item->OnReply(line);
    }
    std::vector<std::string> sent;
    std::vector<SItemPtr> items;
};

// A sent value is confirmed by its own reply with the value sent, judged at
// the round's end. On a clean line one answer does; once the line has lost
// or changed a byte anywhere in the check, every value needs two.
TEST(ReadBack, AValueIsConfirmedOnlyByItsOwnReplyWithTheValueSent) {
    RecordingLink link;
    {
        ReadBack clean(link);
        clean.AddSet("CD contrast", "fcs050", "fc?0");
        clean.AddSet("pixel rate (high half)", "fUse04ad", "fU?e");
        EXPECT_EQ(clean.QueueQueries(), 2u);
        link.reply("fc050");
        link.reply("fUe04AD");  // hex in either case
        EXPECT_FALSE(clean.Settle());
        EXPECT_FALSE(clean.LossSeen());
        EXPECT_EQ(clean.Outstanding(), 0u);
        EXPECT_EQ(clean.Report(), "");
    }
    link.sent.clear();
    {
        ReadBack check(link);
        check.AddSet("CD contrast", "fcs050", "fc?0");
        check.AddSet("TUNER width", "fWs41919", "fW?4");
        check.AddSet("pixel rate (high half)", "fUse04ad", "fU?e");
        ASSERT_EQ(check.size(), 3u);
        EXPECT_EQ(link.items.size(), 1u);  // one subscription serves every "f..." reply
        EXPECT_EQ(check.QueueQueries(), 3u);
        EXPECT_EQ(link.sent, (std::vector<std::string>{"fc?0", "fW?4", "fU?e"}));
        link.reply("fc050");
        link.reply("fW4191");  // "fWs41919" lost its last digit on the way
        link.reply("fUe04AD");
        link.reply("fc150");   // another source's value: not this one
        EXPECT_TRUE(check.Settle());
        EXPECT_TRUE(check.LossSeen());
        EXPECT_EQ(check.state(0), ReadBack::State::Unsettled);  // one answer is no longer enough
        EXPECT_EQ(check.state(1), ReadBack::State::Differs);
        EXPECT_EQ(check.got(1), "191");
        EXPECT_EQ(check.state(2), ReadBack::State::Unsettled);

        // Only what differs is sent again; what was heard as sent is asked
        // once more, what was sent again as often as the rule needs, each
        // with a spare query now that the line has lost a byte.
        link.sent.clear();
        EXPECT_EQ(check.QueueResends(), 1u);
        EXPECT_EQ(check.QueueQueries(), 3u);
        EXPECT_EQ(link.sent, (std::vector<std::string>{"fWs41919", "fc?0", "fc?0", "fW?4", "fW?4", "fW?4", "fW?4", "fU?e", "fU?e"}));
        for (const char* reply : {"fc050", "fW41919", "fUe04ad"}) link.reply(reply);
        EXPECT_TRUE(check.Settle());
        EXPECT_EQ(check.state(0), ReadBack::State::Confirmed);
        EXPECT_EQ(check.state(1), ReadBack::State::Unsettled);
        EXPECT_EQ(check.state(2), ReadBack::State::Confirmed);
        // Heard as sent once: asked again, not sent again. A reply that
        // never comes leaves it unconfirmed, and the report names it.
        link.sent.clear();
        EXPECT_EQ(check.QueueResends(), 0u);
        EXPECT_EQ(check.QueueQueries(), 1u);
        EXPECT_EQ(link.sent, (std::vector<std::string>{"fW?4", "fW?4"}));
        EXPECT_TRUE(check.Settle());
        EXPECT_EQ(check.state(1), ReadBack::State::Unsettled);
        EXPECT_EQ(check.Report(),
                  "1 value(s) could not be confirmed (their answers did not agree, or did not come):\n"
                  "TUNER width: sent 1919, not confirmed");
        check.QueueQueries();
        link.reply("fW41919");
        EXPECT_FALSE(check.Settle());
        EXPECT_EQ(check.Outstanding(), 0u);
        EXPECT_EQ(check.Report(), "");
    }
    EXPECT_TRUE(link.items.empty());  // the check leaves no subscription behind
}

// A reply has no check of its own: a retrieved value enters its page only
// at the end of a round whose answers agree, two of them on a clean line
// and three once the line has shown a loss, and not while another answer is
// the same with one byte more (the line may have lost that byte from all).
// Answers no query awaits, or under another key, change nothing.
TEST(ReadBack, AValueEntersItsPageOnlyOnceOneLostByteCannotHaveMadeIt) {
    RecordingLink link;
    SubscribedInt contrast(SubscribedInt::Ranged{}, 50, "fc", CommandSpec::kDecimal, 0, 100);
    contrast.SetChannel(0);
    ReadBack check(link);
    check.AddQuery("CD contrast", contrast);
    check.AddSet("CD saturation", "fss040", "fs?0");
    EXPECT_EQ(check.QueueQueries(), 2u);
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fc?0", "fc?0", "fs?0"}));
    for (const char* reply : {"fc051", "fc05", "fs41", "fs041"}) link.reply(reply);  // "fs41": source 4's
    EXPECT_EQ(contrast.Value(), 50);
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(0), ReadBack::State::Unsettled);
    EXPECT_EQ(check.state(1), ReadBack::State::Differs);
    // A value only read is named apart from those sent.
    EXPECT_EQ(check.Unread(), 1u);
    EXPECT_EQ(check.Unanswered(), "\nCD contrast: answered 51, then 5, no two alike");

    // "5" three times, but "51" may have lost its "1" each time.
    link.sent.clear();
    check.QueueResends();
    check.QueueQueries();
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fss040", "fc?0", "fc?0", "fc?0", "fs?0", "fs?0", "fs?0", "fs?0"}));
    for (const char* reply : {"fc05", "fc05", "fs041", "fs041", "fs041"}) link.reply(reply);
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(0), ReadBack::State::Unsettled);
    EXPECT_EQ(contrast.Value(), 50);
    EXPECT_EQ(check.Report(),
              "1 value(s) read back different from what was sent:\n"
              "CD saturation: sent 40, the unit holds 41");
    EXPECT_EQ(check.Unanswered(), "\nCD contrast: answered 51, then 5, then 5, then 5, one the other with a byte lost");
    check.QueueResends();
    check.QueueQueries();
    link.reply("fc051");
    link.reply("fc051");
    EXPECT_EQ(contrast.Value(), 50);  // not before the round's end
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(0), ReadBack::State::Confirmed);
    EXPECT_EQ(contrast.Value(), 51);
    EXPECT_EQ(contrast.UnitValue(), 51);
    check.QueueResends();
    check.QueueQueries();
    link.reply("fc099");  // a late or stray answer moves a confirmed value no more
    for (int i = 0; i < 3; ++i) link.reply("fs041");
    EXPECT_FALSE(check.Settle());
    EXPECT_EQ(contrast.Value(), 51);
    EXPECT_EQ(check.Report(),
              "1 value(s) read back different from what was sent:\n"
              "CD saturation: sent 40, the unit holds 41");
}

// Another source's value is asked when a send could have reached it with
// one byte lost ("fes091" heard as "fes91" sets AUX to 1). The unit's
// value stands, unless it is one such a send could have set there: then it
// is put back as the unit held it, or, where that is not known, named.
TEST(ReadBack, AWatchedValueIsPutBackOnlyWhereASendCouldHaveSetIt) {
    RecordingLink link;
    const auto zoom = [](int source) {
        auto v = std::make_unique<SubscribedInt>(SubscribedInt::Ranged{}, 100, "fe", CommandSpec::kDecimal, 1, 100);
        v->SetChannel(source);
        return v;
    };
    auto cd = zoom(0), tv1 = zoom(6), sat1 = zoom(7), aux = zoom(9), dvd2 = zoom(10);
    aux->SetUnitValue(100);
    tv1->SetUnitValue(30);
    ReadBack check(link);
    check.AddSet("CD", "fes078", "fe?0", {}, cd.get());
    check.AddWatched("TV1", *tv1);
    check.AddWatched("SAT1", *sat1);
    check.AddWatched("AUX", *aux);
    check.AddWatched("DVD2", *dvd2);
    for (const char* send : {"fes091", "fes078"}) check.Sent(send);  // a drag's two steps
    // What the unit held is confirmed by one answer so, as a sent value is.
    EXPECT_EQ(check.QueueQueries(), 3u);
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fe?0", "fe?7", "fe?7", "fe?9"}));
    EXPECT_FALSE(aux->UnitValue().has_value());  // the send may have changed it
    for (const char* reply : {"fe078", "fe78", "fe78", "fe91"}) link.reply(reply);
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(0), ReadBack::State::Confirmed);
    EXPECT_EQ(check.state(2), ReadBack::State::Confirmed);  // SAT1: 8 stands, named
    EXPECT_EQ(sat1->Value(), 8);
    EXPECT_EQ(check.state(3), ReadBack::State::Unsettled);  // AUX: another value, heard once
    EXPECT_EQ(check.state(1), ReadBack::State::Confirmed);  // no send reached TV1: not asked
    EXPECT_EQ(tv1->UnitValue(), 30);
    check.QueueQueries();
    link.reply("fe91");
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(3), ReadBack::State::Differs);  // put back
    EXPECT_EQ(aux->Value(), 100);
    link.sent.clear();
    EXPECT_EQ(check.QueueResends(), 1u);
    EXPECT_EQ(check.QueueQueries(), 1u);
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fes9100", "fe?9"}));
    link.reply("fe9100");
    EXPECT_FALSE(check.Settle());
    EXPECT_EQ(aux->UnitValue(), 100);
    EXPECT_EQ(check.Report(),
              "1 other value(s) may have been set by a byte lost on the line; what the unit held before is not known:\n"
              "SAT1: the unit holds 8, the page showed 100");

    // What no send could have set is the unit's own: the page takes it.
    ReadBack other(link);
    other.AddSet("CD", "fes091", "fe?0", {}, cd.get());
    other.AddWatched("AUX", *aux);
    other.Sent("fes091");
    other.QueueQueries();
    for (const char* reply : {"fe091", "fe980"}) link.reply(reply);
    EXPECT_TRUE(other.Settle());  // another value than AUX held, heard once
    other.QueueQueries();
    link.reply("fe980");
    EXPECT_FALSE(other.Settle());
    EXPECT_EQ(aux->Value(), 80);
    EXPECT_EQ(other.Report(), "");
}

// A command that loses a byte on the way can set another value: source
// 10's "fXsd101" arrives as "fXs101", source 1's. Sending a value again puts
// every value it could turn into back on the list to read.
TEST(ReadBack, ValuesASentAgainCommandCouldHitAreReadAgain) {
    RecordingLink link;
    ReadBack check(link);
    check.AddSet("source 1", "fXs1101", "fX?1");
    check.AddSet("source 10", "fXsd101", "fX?d");
    check.AddSet("source 10 saturation", "fssd50", "fs?d");
    check.AddSet("source 3", "fXs3101", "fX?3");
    check.QueueQueries();
    for (const char* reply : {"fX1101", "fXd100", "fsd50", "fX3101"}) link.reply(reply);
    check.Settle();  // source 10 differs: every value needs a second answer
    check.QueueResends();
    check.QueueQueries();
    for (const char* reply : {"fX1101", "fXd100", "fXd100", "fXd100", "fsd50", "fX3101"}) link.reply(reply);
    check.Settle();
    ASSERT_EQ(check.Outstanding(), 1u);
    link.sent.clear();
    check.QueueResends();
    EXPECT_EQ(check.QueueQueries(), 2u);
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fXsd101", "fX?1", "fX?1", "fX?1", "fX?d", "fX?d", "fX?d", "fX?d"}));
    // No byte lost from "fXsd101" makes a set of these ("fsd101" is none).
    EXPECT_EQ(check.state(2), ReadBack::State::Confirmed);
    EXPECT_EQ(check.state(3), ReadBack::State::Confirmed);
}

// The output resolution's keys differ only in their channel ("fU0", "fU1",
// ...): a reply that passes a lost one is set aside only where the lost
// value's own reply could read as it with a byte lost, and a reply set
// aside uses up the queries up to its own, so one lost reply leaves the
// round's later answers standing.
TEST(ReadBack, OneLostReplyLeavesTheRoundsLaterAnswersStanding) {
    RecordingLink link;
    ReadBack check(link);
    const std::vector<std::pair<std::string, std::string>> sets = {
        {"fUs01650", "fU?0"}, {"fUs11280", "fU?1"}, {"fUs2750", "fU?2"}, {"fUs3720", "fU?3"}, {"fUs4110", "fU?4"}};
    for (const auto& [set, query] : sets) check.AddSet(query, set, query);
    check.QueueQueries();
    // fU0's reply lost: every later reply passes it, and none could be
    // its "fU01650" with a byte lost.
    for (const char* reply : {"fU11280", "fU2750", "fU3720", "fU4110"}) link.reply(reply);
    EXPECT_TRUE(check.Settle());
    EXPECT_EQ(check.state(0), ReadBack::State::NoReply);
    for (std::size_t i = 1; i < sets.size(); ++i) {
        EXPECT_EQ(check.state(i), ReadBack::State::Unsettled) << i;  // heard as sent, once: one more answer
        EXPECT_EQ(check.got(i), check.item(i).expected) << i;
    }
    link.sent.clear();
    EXPECT_EQ(check.QueueResends(), 1u);
    check.QueueQueries();
    EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), "fU?3"), 2);  // one answer more, and a spare

    // A reply the lost value's own could have become is no answer.
    ReadBack other(link);
    other.AddSet("fU?0", "fUs01650", "fU?0");
    other.AddSet("fU?1", "fUs1650", "fU?1");
    other.AddSet("fU?2", "fUs2750", "fU?2");
    other.QueueQueries();
    link.reply("fU1650");  // fU0's "fU01650" with its "0" lost, or fU1's
    link.reply("fU2750");
    other.Settle();
    EXPECT_EQ(other.state(0), ReadBack::State::NoReply);
    EXPECT_EQ(other.state(1), ReadBack::State::NoReply);
    EXPECT_EQ(other.state(2), ReadBack::State::Unsettled);
    EXPECT_EQ(other.got(2), "750");

    // fU0's "fU0520" heard as "fU520", fU5's key: it is fU0's damaged reply
    // and uses up fU0's query alone; the replies of fU1 to fU5 still count.
    ReadBack far(link);
    for (int ch = 0; ch < 6; ++ch) {
        const std::string query = "fU?" + std::to_string(ch);
        far.AddSet(query, "fUs" + std::to_string(ch) + std::to_string(ch == 0 ? 520 : 700 + ch), query);
    }
    far.QueueQueries();
    link.reply("fU520");
    for (int ch = 1; ch < 6; ++ch) link.reply("fU" + std::to_string(ch) + std::to_string(700 + ch));
    far.Settle();
    EXPECT_EQ(far.state(0), ReadBack::State::NoReply);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(far.state(i), ReadBack::State::Unsettled) << i;  // heard as sent
}

// A line no query awaited (the unit's report of a change) after a value's
// answers: those answers no longer decide it. It is asked again at once,
// as a value retrieved, and its page takes what the unit then holds; a
// value sent is not sent again over the unit's own change, and a value a
// send may have reached is not put back over it.
TEST(ReadBack, AValueReportedChangedAfterItsAnswersIsAskedAgain) {
    RecordingLink link;
    SubscribedInt contrast(SubscribedInt::Ranged{}, 50, "fc", CommandSpec::kDecimal, 0, 100);
    contrast.SetChannel(0);
    SubscribedInt zoom(SubscribedInt::Ranged{}, 91, "fe", CommandSpec::kDecimal, 1, 100);
    zoom.SetChannel(0);
    SubscribedInt aux(SubscribedInt::Ranged{}, 80, "fe", CommandSpec::kDecimal, 1, 100);
    aux.SetChannel(9);
    aux.SetUnitValue(80);
    ReadBack check(link);
    check.AddQuery("CD contrast", contrast);
    check.AddValue("CD zoom", zoom);
    check.AddWatched("AUX zoom", aux);
    check.Sent("fes091");  // could be heard as "fes91": AUX set to 1
    check.QueueQueries();
    for (const char* reply : {"fc055", "fc055", "fe091", "fe91", "fe91"}) link.reply(reply);
    link.sent.clear();
    EXPECT_EQ(check.Reported("fc0"), 2u);
    EXPECT_EQ(check.Reported("fe0"), 2u);
    EXPECT_EQ(check.Reported("fe0"), 0u);  // a burst: its queries are out
    EXPECT_EQ(check.Reported("fe9"), 2u);
    EXPECT_EQ(check.Reported("fb0"), 0u);  // not followed
    EXPECT_EQ(link.sent, (std::vector<std::string>{"fc?0", "fc?0", "fe?0", "fe?0", "fe?9", "fe?9"}));
    for (const char* reply : {"fc060", "fc060", "fe077", "fe077", "fe91", "fe91"}) link.reply(reply);
    EXPECT_FALSE(check.Settle());
    EXPECT_FALSE(check.LossSeen());
    EXPECT_EQ(contrast.Value(), 60);
    EXPECT_EQ(zoom.Value(), 77);
    EXPECT_EQ(zoom.UnitValue(), 77);
    EXPECT_EQ(aux.Value(), 1);  // the unit's own change, not put back to 80
    EXPECT_EQ(check.Report(), "");
    EXPECT_EQ(check.QueueResends(), 0u);
}

TEST(ReadBack, AGammaCurveIsCheckedSlotBySlotAndReportsAreCut) {
    RecordingLink link;
    ReadBack check(link);
    CGammaList curve;  // the default: 17 points
    check.AddCurve(2, curve, "Custom Gamma 2 Green", 30);
    ASSERT_EQ(check.size(), 30u);
    EXPECT_EQ(check.item(0).query, "fI?200");
    EXPECT_EQ(check.item(0).key, "fI200");
    EXPECT_EQ(check.item(0).expected, "000000");
    EXPECT_EQ(check.item(29).expected, "AAAAAA");
    // A wrong point sends the point and the curve's end again.
    EXPECT_EQ(check.item(1).resend.size(), 2u);
    EXPECT_EQ(check.item(29).resend.size(), 1u);
    check.QueueQueries();
    check.Settle();
    const std::string report = check.Report();
    EXPECT_EQ(report.rfind("30 value(s) could not be confirmed", 0), 0u) << report;
    EXPECT_NE(report.find("\nCustom Gamma 2 Green, point 2: sent (64, 64), not confirmed"), std::string::npos) << report;
    EXPECT_NE(report.find("\nCustom Gamma 2 Green, point 12: sent"), std::string::npos) << report;
    EXPECT_EQ(report.find("point 13:"), std::string::npos) << report;
    EXPECT_NE(report.find("\n... and 18 more."), std::string::npos) << report;
}

TEST(LastResort, AFailureThatEscapesIsShownAndEndsWithAnErrorCode) {
    std::vector<std::string> shown;
    const auto show = [&](const std::string& t) { shown.push_back(t); };
    EXPECT_EQ(GuardedRun([] { return 0; }, show), 0);
    EXPECT_NE(GuardedRun([]() -> int { throw std::runtime_error("Port table damaged"); }, show), 0);
    EXPECT_NE(GuardedRun([]() -> int { throw 42; }, show), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Port table damaged\n\nApplication is closing.", "Unrecognized exception"}));
}

}  // namespace
}  // namespace pellivar::test
