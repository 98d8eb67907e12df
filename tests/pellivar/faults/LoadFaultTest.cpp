// Load, Advanced Upload, Get and single edits on a line that loses bytes:
// each ends with the processor holding what the pages show, or with a box
// that names what it does not hold. The truth is the simulated processor's
// own state; the program's word is what it showed the user.

#include "GuiFixture.h"

#include "pellivar/CPellivarDoc.h"
#include "pellivar/GammaCurveExchange.h"
#include "pellivar/ReadBack.h"
#include "pellivar/SettledEdits.h"
#include "pellivar/StandardOutputFormat.h"
#include "pellivar/VideoSettingInfo.h"
#include "pellivar/ui/CAdvancedVideoView.h"
#include "pellivar/SourcePageModel.h"
#include "pellivar/ui/CCubicSplineGraph.h"
#include "pellivar/ui/CCustomOutputRez.h"
#include "pellivar/ui/CGammaCurveView.h"
#include "pellivar/ui/CSliderPInt.h"
#include "pellivar/ui/CSourcePageView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pellivar::test {
namespace {

class LossyExchange : public GuiFixture {
protected:
    // The last box the program showed about `what`, empty when none.
    std::string boxAbout(const std::string& what) const {
        std::string text;
        for (const auto& a : asks())
            if (a.text.rfind(what, 0) == 0) text = a.text;
        return text;
    }

    // Whether a box shown since the first `since` asks names `name`.
    bool namedSince(std::size_t since, const std::string& name) const {
        const auto all = asks();
        for (std::size_t i = since; i < all.size(); ++i)
            if (all[i].text.find(name) != std::string::npos) return true;
        return false;
    }

    // The program is done with the last edit.
    void settle() { ASSERT_TRUE(waitForEditsDone()); }

    // Get's box about the values it could not read, empty when none.
    std::string getBox() const {
        std::string box;
        for (const auto& a : asks())
            if (a.text.find("did not come back") != std::string::npos) box = a.text;
        return box;
    }

    // Each byte of the unit's replies lost with probability 1/n.
    void loseReplyBytes(int n, std::uint64_t seed = 1) {
        sim::FaultKnobs k;
        k.replyDropOneIn = n;
        k.replyDropSeed = seed;
        sim_->setFaults(k);
    }

    // Each byte lost with probability 1/100 both ways, from the same seed.
    void loseBothWays(std::uint64_t seed) {
        sim::FaultKnobs k;
        k.dropOneIn = 100;
        k.dropSeed = seed;
        k.replyDropOneIn = 100;
        k.replyDropSeed = seed;
        sim_->setFaults(k);
    }

    // The settings whose page shows another value than the unit holds, of
    // every source, or of one setting's.
    std::vector<std::string> pagesNotAsTheUnit(int onlySetting = -1) {
        std::vector<std::string> differing;
        for (int s = 0; s < CPellivarDoc::kSources; ++s)
            for (std::size_t i = 0; i < kVideoSettingCount; ++i) {
                if (onlySetting >= 0 && static_cast<int>(i) != onlySetting) continue;
                const int unit = dialect([&](sim::PellivarDialect& d) { return d.value(kVideoSettings[i].prefix, s); });
                const int page = app_->GetCurrentDoc().GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value();
                if (page != unit)
                    differing.push_back(SettingName(s, static_cast<VideoSetting>(i)) + " (page " + std::to_string(page) +
                                        ", unit " + std::to_string(unit) + ")");
            }
        return differing;
    }

    // Values typed one after another into CD's Zoom Size over a line with
    // the faults `k`, each left to settle: every source's page ends showing
    // the Zoom Size the unit holds, or a box since the value was typed names
    // it.
    void typeIntoCdZoomSize(int count, int first, int step, const sim::FaultKnobs& k) {
        ASSERT_TRUE(connect());
        frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
        CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
        ASSERT_NE(size, nullptr);
        sim_->setFaults(k);
        std::vector<std::string> silent;
        for (int i = 0; i < count; ++i) {
            const std::size_t boxes = asks().size();
            const int typed = first + step * i;
            size->Edit()->clear();
            QTest::keyClicks(size->Edit(), QString::number(typed));
            settle();
            for (const std::string& w : pagesNotAsTheUnit(static_cast<int>(VideoSetting::ScaleZoomSize)))
                if (!namedSince(boxes, w.substr(0, w.find(" (page")))) silent.push_back("typed " + std::to_string(typed) + ": " + w);
        }
        RecordProperty("silently_wrong", static_cast<int>(silent.size()));
        EXPECT_TRUE(silent.empty()) << silent.size() << " of " << count << ", first: " << silent.front();
    }

    // Every value of the unit one step off its default, so a value Get does
    // not read shows.
    void unitOneOffTheDefaults() {
        dialect([](sim::PellivarDialect& d) {
            for (int s = 0; s < CPellivarDoc::kSources; ++s)
                for (const VideoSettingInfo& info : kVideoSettings)
                    d.setValue(info.prefix, s, info.def + 1 <= info.maximum ? info.def + 1 : info.def - 1);
        });
    }

    void loseEvery(int n) {
        sim::FaultKnobs k;
        k.dropEveryNthByte = n;
        sim_->setFaults(k);
    }

    // The line lost a byte so far.
    bool lossLanded() const { return sim_->bytesDropped() + sim_->replyBytesDropped() > 0; }

    // The line lost bytes in this test: a fault that hit nothing tests nothing.
    void expectLossLanded() {
        RecordProperty("bytes_lost_in", static_cast<int>(sim_->bytesDropped()));
        RecordProperty("bytes_lost_out", static_cast<int>(sim_->replyBytesDropped()));
        EXPECT_GT(sim_->bytesDropped() + sim_->replyBytesDropped(), 0) << "the line lost no byte";
    }

    // Every value the unit does not hold is named in the box, or the box
    // says there are more than it names; no box when the unit holds it all.
    void expectHonest(const std::vector<std::string>& differing, const std::string& box) {
        RecordProperty("values_differing", static_cast<int>(differing.size()));
        expectLossLanded();
        if (differing.empty()) return;
        ASSERT_FALSE(box.empty()) << differing.size() << " value(s) differ, no word; first: " << differing.front();
        if (differing.size() <= ReadBack::kNamesShown)
            for (const std::string& name : differing) EXPECT_NE(box.find("\n" + name + ":"), std::string::npos) << name << "\n" << box;
        else
            EXPECT_NE(box.find("more."), std::string::npos) << box;
    }

    // The exchange ended with its read-back on a line that still answers:
    // the connection stays once every reply is in (or would have been called
    // lost), and the box counts exactly the values the unit does not hold.
    void expectReadBackOnALiveLine(const std::vector<std::string>& differing, const std::string& box) {
        CTessikCommunicator& comm = app_->GetCommunicator();
        ASSERT_TRUE(waitFor([&] {
            return !comm.GetPort().IsConnected() || (comm.QueuedCommands() == 0 && comm.QueriesAwaitingReply() == 0);
        })) << comm.QueuedCommands() << " command(s) still queued, " << comm.QueriesAwaitingReply()
            << " repl(ies) still awaited";
        QApplication::processEvents();
        EXPECT_TRUE(comm.GetPort().IsConnected());
        EXPECT_EQ(boxAbout("The connection to the unit was lost"), "");
        std::size_t said = 0;
        for (const char* head : {" value(s) read back different", " value(s) could not be confirmed"}) {
            const std::size_t at = box.find(head);
            if (at != std::string::npos) said += std::stoul(box.substr(box.rfind('\n', at) + 1));
        }
        EXPECT_EQ(said, differing.size()) << box;
        expectHonest(differing, box);
    }

    // Every value one step off the unit's default, so a set that does not
    // arrive shows; returns what is sent.
    std::vector<int> setEveryValueOneOff() {
        CPellivarDoc& doc = app_->GetCurrentDoc();
        std::vector<int> sent;
        for (int s = 0; s < CPellivarDoc::kSources; ++s)
            for (std::size_t i = 0; i < kVideoSettingCount; ++i) {
                SubscribedInt& v = doc.GetSourceSettings(s).Value(static_cast<VideoSetting>(i));
                v.SetValue(v.InRange(v.Default() + 1) ? v.Default() + 1 : v.Default() - 1);
                sent.push_back(v.Value());
            }
        return sent;
    }

    // The values the unit does not hold after a Load of `sent`.
    std::vector<std::string> differingAfterLoad(const std::vector<int>& sent) {
        CPellivarDoc& doc = app_->GetCurrentDoc();
        std::vector<std::string> differing;
        std::size_t n = 0;
        for (int s = 0; s < CPellivarDoc::kSources; ++s)
            for (std::size_t i = 0; i < kVideoSettingCount; ++i, ++n) {
                const int unit = dialect([&](sim::PellivarDialect& d) { return d.value(kVideoSettings[i].prefix, s); });
                if (unit != sent[n]) differing.push_back(SettingName(s, static_cast<VideoSetting>(i)));
                // The document still holds what was sent, not the read-back.
                EXPECT_EQ(doc.GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value(), sent[n]);
            }
        return differing;
    }

    // The resolution (720p60) and all four curves changed, both parts chosen.
    CAdvancedVideoView* prepareAdvancedUpload() {
        CPellivarDoc& doc = app_->GetCurrentDoc();
        frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
        frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[7].Row());
        for (int c = 0; c < CPellivarDoc::kCurves; ++c) doc.GetGammaLists()[static_cast<std::size_t>(c)].GetAt(3)->y += 40 + c;
        CAdvancedVideoView* page = frame_->AdvancedView();
        page->ResolutionCheck()->setChecked(true);
        page->GammaCheck()->setChecked(true);
        page->CurveList()->setCurrentIndex(0);
        return page;
    }

    // The curve points the pages show otherwise than the unit holds them.
    std::vector<std::string> curvesNotAsTheUnit() {
        std::vector<std::string> differing;
        for (int c = 0; c < CPellivarDoc::kCurves; ++c) {
            const CGammaList& list = app_->GetCurrentDoc().GetGammaLists()[static_cast<std::size_t>(c)];
            const int unitCount = dialect([&](sim::PellivarDialect& d) { return d.curveCount(c); });
            for (int i = 0; i < GammaCurveExchange::kSlots; ++i) {
                bool same = (i < list.GetCount()) == (i < unitCount);
                if (same && i < list.GetCount()) {
                    const auto p = dialect([&](sim::PellivarDialect& d) { return d.curvePoint(c, i); });
                    same = p.x == list.GetAt(i)->x && p.y == list.GetAt(i)->y;
                }
                if (!same) differing.push_back(CGammaCurveView::CurveName(c) + ", point " + std::to_string(i + 1));
            }
        }
        return differing;
    }

    // The values the unit does not hold after an Advanced Upload.
    std::vector<std::string> differingAfterAdvancedUpload() {
        CPellivarDoc& doc = app_->GetCurrentDoc();
        CustomOutputResolutionSettings& res = doc.GetOutputResolution();
        std::vector<std::string> differing;
        for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f) {
            const SubscribedInt& v = res.Value(static_cast<CustomOutputResolutionSettings::Field>(f));
            if (dialect([&](sim::PellivarDialect& d) { return d.resolution(v.Command().Channel()); }) != v.Value())
                differing.push_back(CCustomOutputRez::Name(static_cast<CustomOutputResolutionSettings::Field>(f)));
        }
        const unsigned rate = dialect([](sim::PellivarDialect& d) { return d.pixelRate(); });
        const auto want = static_cast<unsigned>(res.PixelRate());
        if ((rate >> 16) != (want >> 16)) differing.push_back(CCustomOutputRez::PixelRateName() + " (high half)");
        if ((rate & 0xFFFF) != (want & 0xFFFF)) differing.push_back(CCustomOutputRez::PixelRateName() + " (low half)");
        for (const std::string& point : curvesNotAsTheUnit()) differing.push_back(point);
        return differing;
    }
};

class LossyLoad : public LossyExchange, public ::testing::WithParamInterface<int> {};

TEST_P(LossyLoad, LoadLeavesTheUnitAsTheDocumentOrNamesWhatDiffers) {
    ASSERT_TRUE(connect());
    const std::vector<int> sent = setEveryValueOneOff();
    loseEvery(GetParam());
    closeModalsAfter(120000);
    frame_->TreeBar()->OnLoad();
    expectHonest(differingAfterLoad(sent), boxAbout("Load"));
}

TEST_P(LossyLoad, AdvancedUploadLeavesTheUnitAsTheDocumentOrNamesWhatDiffers) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = prepareAdvancedUpload();
    loseEvery(GetParam());
    closeModalsAfter(240000);
    page->OnUpload();
    expectHonest(differingAfterAdvancedUpload(), boxAbout("Advanced Upload"));
}

INSTANTIATE_TEST_SUITE_P(DropEvery, LossyLoad, ::testing::Values(50, 200));

// What the page keeps from before is named in Get's box: here a value the
// unit never answers, on a line that loses bytes both ways.
TEST_F(LossyExchange, GetAsksAgainForWhatDidNotComeBackAndNamesWhatStillDidNot) {
    ASSERT_TRUE(connect());
    unitOneOffTheDefaults();
    dialect([](sim::PellivarDialect& d) { d.knobs().unansweredQuery = "fc?3"; });
    sim::FaultKnobs k;
    k.dropEveryNthByte = 200;
    k.replyDropOneIn = 300;
    sim_->setFaults(k);
    closeModalsAfter(120000);
    frame_->TreeBar()->OnGet();
    std::vector<std::string> differing;
    for (const std::string& d : pagesNotAsTheUnit()) differing.push_back(d.substr(0, d.find(" (page")));
    const std::string box = getBox();
    expectHonest(differing, box);
    EXPECT_NE(box.find("\n" + SettingName(3, VideoSetting::PictureImageColorContrast) + ": no reply"), std::string::npos)
        << box;
}

// A reply that lost a digit or its channel character ("fe0100" heard as
// "fe010", "fe019" as source 1's "fe19"), or two answers that lost the same
// digit, never becomes a page's value: every page ends as the unit holds it,
// or Get names it. The seeds are runs where two answers once agreed on a
// value the unit never held; PELLIVAR_GET_SEEDS ("1-100") runs a sweep.
class LossyGet : public LossyExchange, public ::testing::WithParamInterface<std::uint64_t> {};

// The seeds a variable names ("1-100"), else the given ones.
std::vector<std::uint64_t> seedsOr(const char* variable, std::vector<std::uint64_t> seeds) {
    const char* range = std::getenv(variable);
    if (range == nullptr) return seeds;
    std::uint64_t first = 1, last = 1;
    if (std::sscanf(range, "%lu-%lu", &first, &last) != 2) last = first;
    seeds.clear();
    for (std::uint64_t s = first; s <= last; ++s) seeds.push_back(s);
    return seeds;
}

TEST_P(LossyGet, OverLostReplyBytesShowsOnlyWhatTheUnitHolds) {
    ASSERT_TRUE(connect());
    unitOneOffTheDefaults();
    loseReplyBytes(100, GetParam());
    closeModalsAfter(120000);
    // The window is never busy (disabled) without a dialog that says why.
    int busyWithoutDialog = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!frame_->isEnabled() && QApplication::activeModalWidget() == nullptr) ++busyWithoutDialog;
    });
    sampler.start(5);
    frame_->TreeBar()->OnGet();
    sampler.stop();
    EXPECT_EQ(busyWithoutDialog, 0);
    const std::vector<std::string> wrong = pagesNotAsTheUnit();
    std::vector<std::string> silent;
    const std::string box = getBox();
    for (const std::string& w : wrong)
        if (box.find("\n" + w.substr(0, w.find(" (page")) + ":") == std::string::npos) silent.push_back(w);
    RecordProperty("silently_wrong", static_cast<int>(silent.size()));
    const auto texts = sim_->log().texts();
    RecordProperty("queries", static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
                       return t.find('?') != std::string::npos;
                   })));
    // How long the unit was busy with it, on the link's clock (a figure, not a limit).
    const auto log = sim_->log().entries();
    if (!log.empty()) RecordProperty("link_ms", static_cast<int>(log.back().timeMs - log.front().timeMs));
    EXPECT_TRUE(silent.empty()) << silent.size() << " of 612, first: " << silent.front();
    expectLossLanded();
}

INSTANTIATE_TEST_SUITE_P(ReplyLoss100, LossyGet, ::testing::ValuesIn(seedsOr("PELLIVAR_GET_SEEDS", {2, 14, 24, 66})));

// A document opened as soon as a Get over a line losing bytes both ways
// has ended shows its file's values: nothing the program still reads of the
// unit for the document shown before (Get's damaged replies, heard as the
// unit's reports, are asked after it) reaches the one opened.
class GetThenOpen : public LossyExchange, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(GetThenOpen, TheOpenedDocumentShowsItsFilesValues) {
    ASSERT_TRUE(connect());
    const testsupport::TempDir dir("pellivar-open-");
    const std::string file = dir.file("defaults.kvx");
    ASSERT_TRUE(app_->GetCurrentDoc().OnSaveDocument(file));
    std::vector<int> held;  // by the file
    for (int s = 0; s < CPellivarDoc::kSources; ++s)
        for (std::size_t i = 0; i < kVideoSettingCount; ++i)
            held.push_back(app_->GetCurrentDoc().GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value());
    unitOneOffTheDefaults();
    loseBothWays(GetParam());
    closeModalsAfter(120000);
    frame_->TreeBar()->OnGet();
    ASSERT_TRUE(frame_->OpenDocument(file));
    settle();
    std::vector<std::string> replaced;
    std::size_t n = 0;
    for (int s = 0; s < CPellivarDoc::kSources; ++s)
        for (std::size_t i = 0; i < kVideoSettingCount; ++i, ++n) {
            const int shown = app_->GetCurrentDoc().GetSourceSettings(s).Value(static_cast<VideoSetting>(i)).Value();
            if (shown != held[n])
                replaced.push_back(SettingName(s, static_cast<VideoSetting>(i)) + " " + std::to_string(shown) +
                                   " (the file holds " + std::to_string(held[n]) + ")");
        }
    RecordProperty("values_replaced", static_cast<int>(replaced.size()));
    EXPECT_TRUE(replaced.empty()) << replaced.size() << " of 612, first: " << replaced.front();
    expectLossLanded();
}

INSTANTIATE_TEST_SUITE_P(BothWays100, GetThenOpen, ::testing::ValuesIn(seedsOr("PELLIVAR_OPEN_SEEDS", {1, 2, 3})));

// Values typed one after another into CD's Zoom Size, and gamma points moved
// and added, each left to settle: the unit ends holding what the page
// shows, or a box names the setting.
using LossyEdits = LossyExchange;

TEST_F(LossyEdits, TypedValuesEndAsThePageShowsThemOrAreNamed) {
    sim::FaultKnobs k;
    k.dropEveryNthByte = 100;
    typeIntoCdZoomSize(20, 19, 4, k);
}

// A Retrieve of the output resolution over a line that loses bytes of the
// replies: the page shows the unit's timing, or the box names what it could
// not confirm.
TEST_F(LossyExchange, RetrieveOverLostReplyBytesShowsOnlyTheUnitsResolution) {
    ASSERT_TRUE(connect());
    dialect([](sim::PellivarDialect& d) {
        const int row[] = {2200, 1125, 1920, 1080, 148, 44, 36, 5, 4, 1, 0};
        const int channels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99};
        for (int i = 0; i < 11; ++i) d.setResolution(channels[i], row[i]);
        d.setPixelRate(148500000);
    });
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    loseReplyBytes(25, 2);
    closeModalsAfter(60000);
    page->OnRetrieve();
    const std::vector<std::string> differing = differingAfterAdvancedUpload();
    RecordProperty("values_differing", static_cast<int>(differing.size()));
    expectHonest(differing, getBox());
}

// Forty values typed into CD's Zoom Size over a line that loses bytes of
// the replies: no other source's page takes a reply that lost its channel
// character ("fe019" heard as "fe19"), and CD's shows the unit's value or
// is named.
TEST_F(LossyEdits, TypedValuesOverLostReplyBytesLeaveEveryPageAsTheUnit) {
    sim::FaultKnobs k;
    k.replyDropOneIn = 100;
    k.replyDropSeed = 5;
    typeIntoCdZoomSize(40, 10, 2, k);
}

// An edit changes no source it did not change. The unit's AUX (and TV1)
// hold what their pages do not show: nothing was read from the unit since
// the start. Typing into CD's Zoom Size, and a Brightness drag on DVD1,
// send commands that could reach them with one byte lost ("fes091" heard as
// "fes91" sets AUX): they are asked, their pages take what the unit holds,
// and nothing is sent to them.
TEST_F(LossyEdits, AnEditLeavesASourceWhosePageIsNotTheUnitsAsItWas) {
    ASSERT_TRUE(connect());
    constexpr int kAux = 9, kTv1 = 6;
    dialect([&](sim::PellivarDialect& d) {
        d.setValue("fe", kAux, 80);
        d.setValue("fb", kTv1, 30);
    });
    const std::size_t boxes = asks().size();
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
    CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
    ASSERT_NE(size, nullptr);
    size->Edit()->clear();
    QTest::keyClicks(size->Edit(), "91");
    settle();
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(5, 2));  // DVD1, "Picture"
    CSliderPInt* brightness = frame_->SourcePage(2)->SliderById(1010);
    ASSERT_NE(brightness, nullptr);
    for (int i = 0; i < 20; ++i) brightness->Slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    settle();
    dialect([&](sim::PellivarDialect& d) {
        EXPECT_EQ(d.value("fe", 0), 91);
        EXPECT_EQ(d.value("fe", kAux), 80) << "AUX's Zoom Size changed";
        EXPECT_EQ(d.value("fb", 5), 70);
        EXPECT_EQ(d.value("fb", kTv1), 30) << "TV1's Brightness changed";
    });
    EXPECT_EQ(sim_->log().count("fes9100"), 0u);
    EXPECT_EQ(sim_->log().count("fbs650"), 0u);
    CPellivarDoc& doc = app_->GetCurrentDoc();
    EXPECT_EQ(doc.GetSourceSettings(kAux).Value(VideoSetting::ScaleZoomSize).Value(), 80);
    EXPECT_EQ(doc.GetSourceSettings(kTv1).Value(VideoSetting::PictureImageColorBrightness).Value(), 30);
    EXPECT_EQ(asks().size(), boxes);
}

// "fes091" heard as "fes91": CD's Zoom Size stays as it was and AUX's
// becomes 1. CD's is sent again; AUX's is put back as the unit held it when
// a Get read it, not as its page shows it since (a document opened).
TEST_F(LossyEdits, ASetThatLostItsChannelIsPutBackAsTheUnitHeldIt) {
    ASSERT_TRUE(connect());
    constexpr int kAux = 9;
    dialect([&](sim::PellivarDialect& d) { d.setValue("fe", kAux, 80); });
    closeModalsAfter(60000);
    frame_->TreeBar()->OnGet();
    SubscribedInt& aux = app_->GetCurrentDoc().GetSourceSettings(kAux).Value(VideoSetting::ScaleZoomSize);
    ASSERT_EQ(aux.Value(), 80);
    aux.SetValue(55);  // as a document read from a file shows it
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
    CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
    ASSERT_NE(size, nullptr);
    dialect([&](sim::PellivarDialect& d) { d.knobs().loseChannelOfNextSet = "fe"; });
    const std::size_t boxes = asks().size();
    size->Edit()->clear();
    QTest::keyClicks(size->Edit(), "91");
    settle();
    dialect([&](sim::PellivarDialect& d) {
        EXPECT_TRUE(d.knobs().loseChannelOfNextSet.empty()) << "no set lost its channel";
        EXPECT_EQ(d.value("fe", 0), 91);
        EXPECT_EQ(d.value("fe", kAux), 80) << "AUX's Zoom Size changed without a word";
    });
    EXPECT_EQ(aux.Value(), 80);
    EXPECT_EQ(asks().size(), boxes);
}

// A drag whose first step lost its channel character ("fes099" heard as
// "fes99" sets AUX to 9) while its last arrived whole: AUX is asked all the
// same. Nothing was read from the unit before, so what AUX held is not
// known: the box names it with both values, and the page shows the unit's.
TEST_F(LossyEdits, ADragStepThatLostItsChannelIsNamedWhereTheUnitsValueWasNotKnown) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
    CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
    ASSERT_NE(size, nullptr);
    constexpr int kAux = 9;
    dialect([&](sim::PellivarDialect& d) { d.knobs().loseChannelOfNextSet = "fe"; });
    const std::size_t boxes = asks().size();
    for (int i = 0; i < 30; ++i) size->Slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    settle();
    dialect([&](sim::PellivarDialect& d) {
        EXPECT_TRUE(d.knobs().loseChannelOfNextSet.empty()) << "no set lost its channel";
        EXPECT_EQ(d.value("fe", 0), 70);
        EXPECT_EQ(d.value("fe", kAux), 9);
    });
    EXPECT_EQ(app_->GetCurrentDoc().GetSourceSettings(kAux).Value(VideoSetting::ScaleZoomSize).Value(), 9);
    ASSERT_EQ(asks().size(), boxes + 1);
    EXPECT_NE(asks().back().text.find("\n" + SettingName(kAux, VideoSetting::ScaleZoomSize) +
                                      ": the unit holds 9, the page showed 100"),
              std::string::npos)
        << asks().back().text;
}

// A change made at the unit reaches its page: the unit's report is asked
// and the page takes what the unit confirms. A report that lost a byte
// ("fe1100" heard as "fe110") puts nothing there. A burst of reports asks
// the value once; a report of what the page holds from the unit asks
// nothing.
TEST_F(LossyEdits, AChangeTheUnitReportsReachesItsPageAndADamagedReportDoesNot) {
    ASSERT_TRUE(connect());
    const std::size_t boxes = asks().size();
    CPellivarDoc& doc = app_->GetCurrentDoc();
    SubscribedInt& cd = doc.GetSourceSettings(0).Value(VideoSetting::ScaleZoomSize);
    SubscribedInt& twoCh = doc.GetSourceSettings(1).Value(VideoSetting::ScaleZoomSize);
    const auto report = [&](const std::string& lines) {
        sim_->inject(lines);
        ASSERT_TRUE(linesDelivered());
        settle();
    };
    dialect([](sim::PellivarDialect& d) { d.setValue("fe", 0, 55); });
    report("fe055\n");
    EXPECT_EQ(cd.Value(), 55);
    report("fe110\n");
    EXPECT_EQ(twoCh.Value(), 100);
    EXPECT_EQ(dialect([](sim::PellivarDialect& d) { return d.value("fe", 1); }), 100);

    dialect([](sim::PellivarDialect& d) { d.setValue("fe", 0, 60); });
    const std::size_t asked = sim_->log().count("fe?0");
    report("fe060\nfe060\nfe060\n");
    EXPECT_EQ(cd.Value(), 60);
    EXPECT_EQ(sim_->log().count("fe?0"), asked + 2);  // until two answers agree
    report("fe060\n");
    EXPECT_EQ(sim_->log().count("fe?0"), asked + 2);
    EXPECT_EQ(asks().size(), boxes);
}

// A line the unit reports while a check of that value runs, after its
// answers and before the round is judged: the value may have changed since
// the answers, so it is asked again and the page ends at what the unit
// holds. Nothing of an edit is sent again over the unit's own change. The
// unit's answers are held back and handed over with the report after them.
TEST_F(LossyEdits, AReportWhileItsValueIsCheckedHasItAskedAgain) {
    ASSERT_TRUE(connect());
    const std::size_t boxes = asks().size();
    SubscribedInt& cd = app_->GetCurrentDoc().GetSourceSettings(0).Value(VideoSetting::ScaleZoomSize);
    const auto heldThenReport = [&](std::size_t answers, int now, const std::string& report) {
        ASSERT_TRUE(waitFor([&] { return dialect([](sim::PellivarDialect& d) { return d.knobs().heldAnswers.size(); }) >= answers; }));
        std::string lines;
        for (const std::string& answer : dialect([&](sim::PellivarDialect& d) {
                 d.setValue("fe", 0, now);
                 d.knobs().holdSettingAnswers = false;
                 return std::exchange(d.knobs().heldAnswers, {});
             }))
            lines += answer + "\n";
        // Every line reaches the program before the round can be judged
        // (the window is busy meanwhile, as behind a box).
        frame_->setEnabled(false);
        sim_->inject(lines + report);
        ASSERT_TRUE(linesDelivered());
        frame_->setEnabled(true);
        settle();
    };
    // The unit's report of 55 is asked: two answers 55, then it reports 60.
    dialect([](sim::PellivarDialect& d) {
        d.setValue("fe", 0, 55);
        d.knobs().holdSettingAnswers = true;
    });
    sim_->inject("fe055\n");
    heldThenReport(2, 60, "fe060\n");
    EXPECT_EQ(cd.Value(), 60);

    // 91 typed; right after the read-back's "fe091" the unit reports 77.
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
    CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
    ASSERT_NE(size, nullptr);
    dialect([](sim::PellivarDialect& d) { d.knobs().holdSettingAnswers = true; });
    size->Edit()->clear();
    QTest::keyClicks(size->Edit(), "91");
    heldThenReport(1, 77, "fe077\n");
    EXPECT_EQ(cd.Value(), 77);
    EXPECT_EQ(size->Edit()->text(), "77");
    EXPECT_EQ(dialect([](sim::PellivarDialect& d) { return d.value("fe", 0); }), 77);
    EXPECT_EQ(sim_->log().count("fes091"), 1u);
    EXPECT_EQ(asks().size(), boxes);

    // Get asks a report that comes after Get read the value, once it is done.
    closeModalsAfter(60000);
    bool reported = false;
    const std::size_t asked = sim_->log().count("fe?0");
    QTimer reporter;
    QObject::connect(&reporter, &QTimer::timeout, [&] {
        if (reported || sim_->log().count("fe?0") < asked + 2) return;  // Get asked it twice
        dialect([](sim::PellivarDialect& d) { d.setValue("fe", 0, 33); });
        sim_->inject("fe033\n");
        reported = true;
    });
    reporter.start(1);
    frame_->TreeBar()->OnGet();
    reporter.stop();
    ASSERT_TRUE(reported);
    settle();
    EXPECT_EQ(cd.Value(), 33);
    EXPECT_EQ(asks().size(), boxes);
}

// A value the unit reported that could not be read back (its answers never
// agree): nothing was sent,
// so the box says it could not be read, that the page keeps what it showed,
// and how to read it again; the other value reported with it is taken.
TEST_F(LossyEdits, AReportedValueThatCannotBeReadBackIsNotCalledSent) {
    ASSERT_TRUE(connect());
    const std::size_t boxes = asks().size();
    CPellivarDoc& doc = app_->GetCurrentDoc();
    SubscribedInt& contrast = doc.GetSourceSettings(0).Value(VideoSetting::PictureImageColorContrast);
    const int shown = contrast.Value();
    dialect([&](sim::PellivarDialect& d) {
        d.knobs().restlessQuery = "fc?0";
        d.setValue("fc", 0, shown + 7);
        d.setValue("fe", 0, 55);
    });
    sim_->inject("fc0" + std::to_string(shown + 7) + "\nfe055\n");
    ASSERT_TRUE(linesDelivered());
    settle();
    EXPECT_EQ(doc.GetSourceSettings(0).Value(VideoSetting::ScaleZoomSize).Value(), 55);
    EXPECT_EQ(contrast.Value(), shown);
    ASSERT_EQ(asks().size(), boxes + 1) << asks().back().text;
    const std::string box = asks().back().text;
    EXPECT_EQ(box.find("sent"), std::string::npos) << box;
    EXPECT_EQ(box.rfind("1 value(s) could not be read back from the unit", 0), 0u) << box;
    EXPECT_NE(box.find("\n" + SettingName(0, VideoSetting::PictureImageColorContrast) + ": answered "), std::string::npos) << box;
    EXPECT_NE(box.find(SettledEdits::kGetAgainText), std::string::npos) << box;
}

// An edit of a curve the unit does not take ends its round with the unit's
// curve retrieved. An Advanced Upload of that curve while the retrieval's
// answers are coming in decides the curve: the page is not given the curve
// the unit held before the upload. The retrieval's round cannot be judged
// before the upload: the program still awaits its last answers, which the
// unit hands over only once the upload's dialog is up.
TEST_F(LossyEdits, AnUploadOfACurveBeingRetrievedAfterAnEditDecidesIt) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 2));
    CGammaList& curve = app_->GetCurrentDoc().GetGammaLists()[0];
    dialect([&](sim::PellivarDialect& d) {
        std::vector<sim::PellivarDialect::Point> unit;
        for (int i = 0; i < curve.GetCount(); ++i) unit.push_back({curve.GetAt(i)->x, curve.GetAt(i)->y});
        unit[3].y += 50;
        d.setCurve(0, unit);
        d.knobs().refuseSetsOf = "fI";
        d.knobs().holdSettingAnswers = true;
    });
    const int pageY3 = curve.GetAt(3)->y;
    curve.GetAt(1)->y += 9;
    emit frame_->GammaView()->Graph()->activePointChanged(1);
    // The edit's read-back of point 2 is answered; the retrieval's answers
    // (its last slot is asked only by it) are held.
    const auto release = [&](bool all) {
        std::string lines;
        for (const std::string& a : dialect([&](sim::PellivarDialect& d) {
                 std::vector<std::string> out;
                 auto& held = d.knobs().heldAnswers;
                 // In order, up to the retrieval's first (slot 1's, "fI000...").
                 while (!held.empty() && (all || held.front().rfind("fI001", 0) == 0)) {
                     out.push_back(held.front());
                     held.erase(held.begin());
                 }
                 if (all) d.knobs().holdSettingAnswers = false;
                 return out;
             }))
            lines += a + "\n";
        if (!lines.empty()) sim_->inject(lines);
        return sim_->log().count("fI?01d") > 0;
    };
    ASSERT_TRUE(waitFor([&] { return release(false); }, 30000));
    dialect([](sim::PellivarDialect& d) { d.knobs().refuseSetsOf.clear(); });
    bool released = false;
    QTimer releaser;
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        if (released || QApplication::activeModalWidget() == nullptr) return;
        release(true);
        released = true;
    });
    releaser.start(1);
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->GammaCheck()->setChecked(true);
    page->CurveList()->setCurrentIndex(1);  // "Custom #1"
    closeModalsAfter(60000);
    page->OnUpload();
    releaser.stop();
    ASSERT_TRUE(released);
    settle();
    EXPECT_EQ(curvesNotAsTheUnit(), std::vector<std::string>{});
    EXPECT_EQ(curve.GetAt(1)->y, dialect([](sim::PellivarDialect& d) { return d.curvePoint(0, 1).y; }));
    EXPECT_EQ(curve.GetAt(3)->y, pageY3) << "the page took the curve the unit held before the upload";
}

// An edit of a curve that the unit does not take waits on its read-back when
// the person starts a Retrieve or an Upload of that curve and stops it at
// once: the page ends as the unit holds the curve, or a box names every
// point it shows otherwise.
TEST_F(LossyEdits, AStoppedExchangeOfAnEditedCurveLeavesNoPointSilentlyWrong) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 2));
    CGammaList& curve = app_->GetCurrentDoc().GetGammaLists()[0];
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->GammaCheck()->setChecked(true);
    page->CurveList()->setCurrentIndex(1);  // "Custom #1"
    for (const bool retrieve : {true, false}) {
        SCOPED_TRACE(retrieve ? "Retrieve" : "Upload");
        dialect([&](sim::PellivarDialect& d) {
            std::vector<sim::PellivarDialect::Point> unit;
            for (int i = 0; i < curve.GetCount(); ++i) unit.push_back({curve.GetAt(i)->x, curve.GetAt(i)->y});
            unit[3].y += 50;
            d.setCurve(0, unit);
            d.knobs().refuseSetsOf = "fI";
        });
        const std::size_t boxes = asks().size();
        const std::size_t asked = sim_->log().count("fI?005");
        curve.GetAt(1)->y += 9;
        emit frame_->GammaView()->Graph()->activePointChanged(1);
        // The Retrieve is stopped once it has asked a few points, the
        // Upload as soon as its dialog is up.
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog != nullptr && (!retrieve || sim_->log().count("fI?005") > asked)) dialog->close();
        });
        stopper.start(1);
        retrieve ? page->OnRetrieve() : page->OnUpload();
        stopper.stop();
        settle();
        std::vector<std::string> silent;
        for (const std::string& point : curvesNotAsTheUnit())
            if (!namedSince(boxes, "\n" + point + ":")) silent.push_back(point);
        EXPECT_TRUE(silent.empty()) << silent.size() << " silently wrong, first: " << silent.front();
    }
}

// Advanced Upload of 720p60 alone over a line losing a byte in 100 both
// ways: the box names no value the unit holds as sent. The seeds are runs
// where a reply that passed a lost one was set aside, with every later one
// of the round, and such values were named; PELLIVAR_UPLOAD_SEEDS ("1-100")
// runs a sweep, which skips a seed whose line lost no byte.
class LossyResolutionUpload : public LossyExchange, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(LossyResolutionUpload, NamesNoValueTheUnitHolds) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[7].Row());
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    loseBothWays(GetParam());
    closeModalsAfter(240000);
    // Every round runs behind its dialog: nothing goes to the unit or is
    // awaited from it while none is up.
    CTessikCommunicator& comm = app_->GetCommunicator();
    int outside = 0;
    std::string first;  // what the first such sample saw
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr || (comm.QueuedCommands() == 0 && comm.QueriesAwaitingReply() == 0))
            return;
        if (outside++ > 0) return;
        first = "queued " + std::to_string(comm.QueuedCommands()) + ", awaited " +
                std::to_string(comm.QueriesAwaitingReply()) + ", settled through " +
                std::to_string(comm.SettledThrough()) + " of " + std::to_string(comm.CommandsQueued()) + "; shown:";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) first += std::string(" ") + w->metaObject()->className();
    });
    sampler.start(5);
    page->OnUpload();
    sampler.stop();
    EXPECT_EQ(outside, 0) << first;
    const std::vector<std::string> differing = differingAfterAdvancedUpload();
    const std::string box = boxAbout("Advanced Upload");
    std::vector<std::string> names;
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f)
        names.push_back(CCustomOutputRez::Name(static_cast<CustomOutputResolutionSettings::Field>(f)));
    names.push_back(CCustomOutputRez::PixelRateName() + " (high half)");
    names.push_back(CCustomOutputRez::PixelRateName() + " (low half)");
    std::vector<std::string> held;  // named, yet the unit holds them as sent
    for (const std::string& name : names)
        if (box.find("\n" + name + ":") != std::string::npos &&
            std::find(differing.begin(), differing.end(), name) == differing.end())
            held.push_back(name);
    const auto texts = sim_->log().texts();
    RecordProperty("fU_queries", static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
                       return t.rfind("fU?", 0) == 0;
                   })));
    RecordProperty("named_but_held", static_cast<int>(held.size()));
    EXPECT_TRUE(held.empty()) << held.size() << " named, first: " << held.front() << "\n" << box;
    if (!lossLanded()) GTEST_SKIP() << "the line lost no byte";
    expectHonest(differing, box);
}

INSTANTIATE_TEST_SUITE_P(BothWays100, LossyResolutionUpload, ::testing::ValuesIn(seedsOr("PELLIVAR_UPLOAD_SEEDS", {2, 16, 19})));

// A Retrieve of every custom curve (the unit holds 16 points each) over a
// line that loses 1 reply byte in 100: each curve ends as the unit's, or
// every point the page does not show as the unit is named. The damaged
// lines are asked again by the check, so the user is warned of them once,
// not with a box for every line.
class LossyRetrieve : public LossyExchange, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(LossyRetrieve, CurvesEndAsTheUnitsOrEveryPointIsNamed) {
    ASSERT_TRUE(connect());
    dialect([](sim::PellivarDialect& d) {
        for (int c = 0; c < CPellivarDoc::kCurves; ++c) {
            std::vector<sim::PellivarDialect::Point> points;
            for (int i = 0; i < 16; ++i) points.push_back({i * 68, std::min(1023, i * 60 + c * 11 + 7)});
            points.back() = {1023, 1023};
            d.setCurve(c, points);
        }
    });
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->GammaCheck()->setChecked(true);
    page->CurveList()->setCurrentIndex(0);  // "Both"
    loseReplyBytes(100, GetParam());
    closeModalsAfter(120000);
    page->OnRetrieve();
    std::vector<std::string> silent;
    const std::vector<std::string> differing = curvesNotAsTheUnit();
    for (const std::string& point : differing)
        if (!namedSince(0, "\n" + point + ":")) silent.push_back(point);
    RecordProperty("points_differing", static_cast<int>(differing.size()));
    RecordProperty("silently_wrong", static_cast<int>(silent.size()));
    EXPECT_TRUE(silent.empty()) << silent.size() << " of " << differing.size() << ", first: " << silent.front();
    expectLossLanded();
    int wrongLength = 0, cannotParse = 0;
    for (const auto& a : asks()) {
        wrongLength += a.text == GammaCurveExchange::kWrongLengthText ? 1 : 0;
        cannotParse += a.text == GammaCurveExchange::kCannotParseText ? 1 : 0;
    }
    RecordProperty("wrong_length_boxes", wrongLength);
    RecordProperty("cannot_parse_boxes", cannotParse);
    EXPECT_LE(wrongLength + cannotParse, 1);
}

INSTANTIATE_TEST_SUITE_P(CurvesOverReplyLoss100, LossyRetrieve, ::testing::Values(1, 2, 3));

TEST_F(LossyEdits, GammaPointsMovedAndAddedEndAsThePageShowsThemOrAreNamed) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 2));
    CGammaCurveView* page = frame_->GammaView();
    CGammaList& curve = app_->GetCurrentDoc().GetGammaLists()[0];
    loseEvery(60);
    int silent = 0;
    for (int i = 0; i < 12; ++i) {
        const std::size_t boxes = asks().size();
        if (i % 4 == 3) {
            curve.InsertAfter(i, curve.GetAt(i)->x + 20, curve.GetAt(i)->y + 30);
            emit page->Graph()->listChanged();
        } else {
            curve.GetAt(i + 1)->y += 9;
            emit page->Graph()->activePointChanged(i + 1);
        }
        settle();
        bool same = dialect([&](sim::PellivarDialect& d) { return d.curveCount(0); }) == curve.GetCount();
        for (int p = 0; same && p < curve.GetCount(); ++p) {
            const auto u = dialect([&](sim::PellivarDialect& d) { return d.curvePoint(0, p); });
            same = u.x == curve.GetAt(p)->x && u.y == curve.GetAt(p)->y;
        }
        if (!same && !namedSince(boxes, "Custom Gamma 1")) ++silent;
    }
    RecordProperty("silently_wrong", silent);
    EXPECT_EQ(silent, 0) << "of 12 edits";
}

// The reply to an exchange's final query lost on a line that answers the
// rest: the unit is asked again, and the exchange ends with its read-back.
// Each spacing of the lost bytes is chosen so that one lands in the final
// end marker; the log shows it did.
using FinalReplyLost = LossyExchange;

TEST_F(FinalReplyLost, LoadEndsWithItsReadBackAndTheLineStays) {
    ASSERT_TRUE(connect());
    const std::vector<int> sent = setEveryValueOneOff();
    loseEvery(397);
    closeModalsAfter(120000);
    frame_->TreeBar()->OnLoad();
    ASSERT_EQ(sim_->log().count("T?j"), 1u) << "the last read-back's last end marker no longer loses its \"f\"";
    expectReadBackOnALiveLine(differingAfterLoad(sent), boxAbout("Load"));
}

TEST_F(FinalReplyLost, AdvancedUploadEndsWithItsReadBackAndTheLineStays) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = prepareAdvancedUpload();
    loseEvery(229);
    closeModalsAfter(240000);
    page->OnUpload();
    ASSERT_EQ(sim_->log().count("fTj"), 1u) << "the upload's end marker no longer loses its \"?\"";
    expectReadBackOnALiveLine(differingAfterAdvancedUpload(), boxAbout("Advanced Upload"));
}

// What a read-back costs and what it leaves unconfirmed over a line that
// loses a byte in 100 both ways: a full Advanced Upload (720p60 and the
// four curves) and a Load of every per-source value. The box names no value
// the unit holds as sent. Each records its queries and the values named but
// held; PELLIVAR_FULL_UPLOAD_SEEDS and PELLIVAR_LOAD_SEEDS ("1-100") run a
// sweep, which skips a seed whose line lost no byte.
class ReadBackCost : public LossyExchange {
protected:
    int queriesSent() {
        const auto texts = sim_->log().texts();
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.find('?') != std::string::npos;
        }));
    }

    // The values a box names ("\n<name>: ...") that are not among `differing`.
    static std::vector<std::string> namedButHeld(const std::string& box, const std::vector<std::string>& differing) {
        std::vector<std::string> held;
        std::size_t at = 0;
        while ((at = box.find('\n', at)) != std::string::npos) {
            const std::size_t end = box.find('\n', ++at);
            const std::string line = box.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            const std::string name = line.substr(0, colon);
            if (std::find(differing.begin(), differing.end(), name) == differing.end()) held.push_back(name);
        }
        return held;
    }

    void expectNoneHeldNamed(const std::vector<std::string>& differing, const std::string& box) {
        const std::vector<std::string> held = namedButHeld(box, differing);
        RecordProperty("queries", queriesSent());
        RecordProperty("named_but_held", static_cast<int>(held.size()));
        if (!lossLanded()) GTEST_SKIP() << "the line lost no byte";
        EXPECT_TRUE(held.empty()) << held.size() << " named, first: " << held.front() << "\n" << box;
        expectHonest(differing, box);
    }
};

class LossyFullUpload : public ReadBackCost, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(LossyFullUpload, NamesNoValueTheUnitHolds) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = prepareAdvancedUpload();
    loseBothWays(GetParam());
    closeModalsAfter(240000);
    page->OnUpload();
    expectNoneHeldNamed(differingAfterAdvancedUpload(), boxAbout("Advanced Upload"));
}

INSTANTIATE_TEST_SUITE_P(BothWays100, LossyFullUpload, ::testing::ValuesIn(seedsOr("PELLIVAR_FULL_UPLOAD_SEEDS", {1})));

class LossyLoadBothWays : public ReadBackCost, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(LossyLoadBothWays, NamesNoValueTheUnitHolds) {
    ASSERT_TRUE(connect());
    const std::vector<int> sent = setEveryValueOneOff();
    loseBothWays(GetParam());
    closeModalsAfter(120000);
    frame_->TreeBar()->OnLoad();
    expectNoneHeldNamed(differingAfterLoad(sent), boxAbout("Load"));
}

INSTANTIATE_TEST_SUITE_P(BothWays100, LossyLoadBothWays, ::testing::ValuesIn(seedsOr("PELLIVAR_LOAD_SEEDS", {1})));

// On a clean line each exchange costs its one read-back: Get asks every
// value twice, an Advanced Upload every value sent once. Counted are the
// read-back's queries: a busy machine can hold a reply in the kernel past
// its limit, and the link's asking again, or the power query's, is not the
// read-back's cost.
TEST_F(ReadBackCost, ACleanLineCostsOneReadBack) {
    ASSERT_TRUE(connect());
    const std::size_t boxes = asks().size();
    const auto asked = [&] {
        const auto texts = sim_->log().texts();
        const auto power = std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.rfind("P1P?", 0) == 0;
        });
        return queriesSent() - static_cast<int>(power) -
               static_cast<int>(app_->GetCommunicator().QueriesAskedAgain());
    };
    closeModalsAfter(60000);
    frame_->TreeBar()->OnGet();
    const int get = asked();
    RecordProperty("get_queries", get);
    CAdvancedVideoView* page = prepareAdvancedUpload();
    page->OnUpload();
    const int upload = asked() - get;
    RecordProperty("asked_again", static_cast<int>(app_->GetCommunicator().QueriesAskedAgain()));
    RecordProperty("upload_queries", upload);
    EXPECT_EQ(asks().size(), boxes) << asks().back().text;
    EXPECT_LE(get, 1228);
    EXPECT_LE(upload, 137);
}

// A box says a value was not taken only where the unit answered it
// otherwise than sent. An upload whose values the unit all holds, one of
// them never answered, ends with that value under words that say it could
// not be confirmed; with the curves' sets refused as well, the box says the
// unit did not take every value and names the points apart.
TEST_F(LossyExchange, AnUploadSaysNotTakenOnlyOfWhatTheUnitAnsweredOtherwise) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[7].Row());
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    const auto first = static_cast<CustomOutputResolutionSettings::Field>(0);
    const SubscribedInt& value = app_->GetCurrentDoc().GetOutputResolution().Value(first);
    const std::string name = CCustomOutputRez::Name(first);
    dialect([&](sim::PellivarDialect& d) { d.knobs().unansweredQuery = value.Command().BuildQuery(); });
    closeModalsAfter(60000);
    page->OnUpload();
    EXPECT_EQ(differingAfterAdvancedUpload(), std::vector<std::string>{});
    std::string box = boxAbout("Advanced Upload");
    EXPECT_EQ(box, "Advanced Upload ended, but not every value could be confirmed.\n"
                   "1 value(s) could not be confirmed (their answers did not agree, or did not come):\n" +
                       name + ": sent " + std::to_string(value.Value()) + ", not confirmed");

    app_->GetCurrentDoc().GetGammaLists()[0].GetAt(3)->y += 40;
    page->GammaCheck()->setChecked(true);
    page->CurveList()->setCurrentIndex(1);  // "Custom #1"
    dialect([](sim::PellivarDialect& d) { d.knobs().refuseSetsOf = "fI"; });
    page->OnUpload();
    box = boxAbout("Advanced Upload");
    EXPECT_EQ(box.rfind("Advanced Upload ended, but the unit did not take every value.\n", 0), 0u) << box;
    EXPECT_NE(box.find("1 value(s) read back different from what was sent:\n" + CGammaCurveView::CurveName(0) +
                       ", point 4: sent"),
              std::string::npos) << box;
    EXPECT_NE(box.find("\n1 value(s) could not be confirmed (their answers did not agree, or did not come):\n" + name + ": sent"),
              std::string::npos) << box;
}

// A value read because an edit's send might have reached it ("fes091"
// heard as "fes91" sets AUX) whose answers never agree: nothing was sent
// to it and the unit holds what its page shows, so the box names it as a
// value the change may have reached and does not call a change not taken.
TEST_F(LossyEdits, AValueAChangeMayHaveReachedIsNotCalledNotTaken) {
    ASSERT_TRUE(connect());
    constexpr int kAux = 9;
    dialect([](sim::PellivarDialect& d) { d.knobs().restlessQuery = "fe?9"; });
    const std::size_t boxes = asks().size();
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(0, 0));  // CD, "Scaling"
    CSliderPInt* size = frame_->SourcePage(0)->SliderById(1036);
    ASSERT_NE(size, nullptr);
    size->Edit()->clear();
    QTest::keyClicks(size->Edit(), "91");
    settle();
    EXPECT_EQ(dialect([](sim::PellivarDialect& d) { return d.value("fe", 0); }), 91);
    EXPECT_EQ(dialect([](sim::PellivarDialect& d) { return d.value("fe", kAux); }), 100);
    EXPECT_EQ(app_->GetCurrentDoc().GetSourceSettings(kAux).Value(VideoSetting::ScaleZoomSize).Value(), 100);
    ASSERT_EQ(asks().size(), boxes + 1);
    const std::string box = asks().back().text;
    EXPECT_EQ(box.rfind(std::string(SettledEdits::kUnconfirmedText) + "\n1 value(s) could not be confirmed", 0), 0u) << box;
    EXPECT_NE(box.find("\n" + SettingName(kAux, VideoSetting::ScaleZoomSize) + ": a change to " +
                       SettingName(0, VideoSetting::ScaleZoomSize) + " may have reached it; not confirmed, answered 100"),
              std::string::npos) << box;
    EXPECT_EQ(box.find("sent"), std::string::npos) << box;
}

// The unit answers every write of one query only with its reply damaged on
// the way (no reply of its own comes), while it answers the rest: the unit
// is there, the query's value could not be confirmed, and the connection
// stays. The damaged lines are those a lossy line once made of the end
// markers' replies.
class DamagedRepliesOnly : public LossyExchange {
protected:
    void answerOnlyDamaged(const std::string& query, std::vector<std::string> damaged) {
        dialect([&](sim::PellivarDialect& d) { d.knobs().unansweredQuery = query; });
        QObject::connect(&injector_, &QTimer::timeout, [this, query, damaged = std::move(damaged)] {
            for (; writes_ < sim_->log().count(query); ++writes_) sim_->inject(damaged[writes_ % damaged.size()] + "\n");
        });
        injector_.start(1);
    }
    QTimer injector_;
    std::size_t writes_ = 0;
};

TEST_F(DamagedRepliesOnly, AnUploadWhoseEndMarkersComeBackDamagedEndsWithItsCheck) {
    ASSERT_TRUE(connect());
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[7].Row());
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    answerOnlyDamaged("fT?j", {"fT50", "fj50", "Tj50"});
    closeModalsAfter(60000);
    page->OnUpload();
    // The last marker was asked again until it was given up.
    EXPECT_GE(writes_, 3u + Timing{}.replyReasks);
    EXPECT_TRUE(waitForEditsDone());
    EXPECT_TRUE(app_->GetCommunicator().GetPort().IsConnected());
    EXPECT_EQ(boxAbout("The connection to the unit was lost"), "");
    EXPECT_EQ(differingAfterAdvancedUpload(), std::vector<std::string>{});
    EXPECT_EQ(boxAbout("Advanced Upload"), "");
}

// The unit reports a change; its value is asked, and every answer comes
// back damaged.
TEST_F(DamagedRepliesOnly, AReportedValueWhoseAnswersComeBackDamagedIsNamedAndTheLineStays) {
    ASSERT_TRUE(connect());
    SubscribedInt& cd = app_->GetCurrentDoc().GetSourceSettings(0).Value(VideoSetting::ScaleZoomSize);
    const int shown = cd.Value();
    dialect([](sim::PellivarDialect& d) { d.setValue("fe", 0, 75); });
    answerOnlyDamaged("fe?0", {"f075", "e075"});
    sim_->inject("fe075\n");
    ASSERT_TRUE(linesDelivered());
    settle();
    EXPECT_GE(writes_, 1u + Timing{}.replyReasks);
    EXPECT_TRUE(app_->GetCommunicator().GetPort().IsConnected());
    EXPECT_EQ(boxAbout("The connection to the unit was lost"), "");
    EXPECT_EQ(cd.Value(), shown);
    const std::string box = asks().back().text;
    EXPECT_EQ(box.rfind("1 value(s) could not be read back from the unit", 0), 0u) << box;
    EXPECT_NE(box.find("\n" + SettingName(0, VideoSetting::ScaleZoomSize) + ":"), std::string::npos) << box;
}

}  // namespace
}  // namespace pellivar::test
