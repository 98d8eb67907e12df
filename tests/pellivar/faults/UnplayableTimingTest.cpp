// Advanced Upload of an output timing no video output runs at: refused before
// anything goes to the unit, unless the unit holds it, while every timing the
// page computes goes out.

#include "GuiFixture.h"

#include "pellivar/StandardOutputFormat.h"
#include "pellivar/ui/CAdvancedVideoView.h"
#include "pellivar/ui/CCustomOutputRez.h"
#include "pellivar/ui/CSliderPInt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace pellivar::test {
namespace {

using Res = CustomOutputResolutionSettings;

class UnplayableTiming : public GuiFixture {
protected:
    // The pixel rate, then every value, as the unit holds them and as the
    // page shows them.
    std::vector<std::string> unitTiming() {
        std::vector<std::string> unit{std::to_string(dialect([](sim::PellivarDialect& d) { return d.pixelRate(); }))};
        for (const int channel : Res::kChannels)
            unit.push_back(std::to_string(dialect([&](sim::PellivarDialect& d) { return d.resolution(channel); })));
        return unit;
    }
    std::vector<std::string> shownTiming() {
        CCustomOutputRez* rez = frame_->ResolutionView();
        std::vector<std::string> shown{rez->PixelEdit()->text().toStdString()};
        for (int f = 0; f < Res::kFieldCount; ++f)
            shown.push_back(rez->Control(static_cast<Res::Field>(f))->Edit()->text().toStdString());
        return shown;
    }
    // What the unit then holds comes from the next upload.
    void clearUnitTiming() {
        dialect([](sim::PellivarDialect& d) {
            d.setPixelRate(1);
            for (int channel : Res::kChannels) d.setResolution(channel, -1);
        });
    }
};

// A new user's first Upload, with the curves, at the document's start-up
// timing (5 x 5 at 5000000 Hz: 200000 Hz) sends nothing and says why. As the
// box advises, the unit's timing retrieved, then every row of "Load Standard"
// as the page takes it (VGA60's clock raised to 27000000), goes out as shown.
TEST_F(UnplayableTiming, StartUpTimingIsRefusedAndRetrievedOrStandardTimingsGoOutAsShown) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    page->GammaCheck()->setChecked(true);
    closeModalsAfter(400000);
    page->OnUpload();
    ASSERT_TRUE(waitForEditsDone());
    for (const char* sent : {"fUs", "fIs", "fT?j"}) EXPECT_EQ(raw().find(sent), std::string::npos) << sent;
    EXPECT_EQ(dialect([](sim::PellivarDialect& d) { return d.pixelRate(); }), 27000000u);
    EXPECT_TRUE(asked("Can't upload the custom output resolution: no video output runs at the timing it holds.\n\n"
                      "Pixel Clock Rate: 5000000, allowed 27000000 to 165000000.\n"
                      "Vertical Refresh Rate: 200000 Hz (5000000 / (5 x 5)), allowed 23 to 100.\n\n"
                      "Correct them on \"Custom Output Resolution\", or use Retrieve or Load Standard first.",
                      "Error"));
    EXPECT_TRUE(asked(CAdvancedVideoView::kUploadFailedText, "Error"));

    page->GammaCheck()->setChecked(false);
    page->OnRetrieve();
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    const std::size_t boxes = asks().size();
    for (std::size_t row = 0; row <= kStandardOutputFormats.size(); ++row) {
        const std::string name = row == 0 ? "retrieved" : kStandardOutputFormats[row - 1].name;
        if (row > 0) frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[row - 1].Row());
        clearUnitTiming();
        page->OnUpload();
        const std::vector<std::string> shown = shownTiming();
        EXPECT_EQ(unitTiming(), shown) << name;
        EXPECT_TRUE(name != "VGA60" || shown[0] == "27000000");
    }
    EXPECT_EQ(asks().size(), boxes);
}

// The timings the page holds go out as shown. 480p60 in refresh mode keeps
// 60 Hz (27000000 / (858 x 525) = 59.94 would be below the least clock):
// 27027000 Hz. A unit at VGA60's own clock (25174800 Hz, below the least),
// retrieved over lost reply bytes, goes back out unchanged, twice. One sync
// apart (as a file's) that timing is refused again.
TEST_F(UnplayableTiming, RefreshModeAndRetrievedTimingsGoOutAsShown) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = frame_->AdvancedView();
    page->ResolutionCheck()->setChecked(true);
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    closeModalsAfter(400000);
    frame_->ResolutionView()->LoadStandard(kStandardOutputFormats[0].Row());  // 480p60
    frame_->ResolutionView()->UsePixelRate()->setChecked(false);
    clearUnitTiming();
    page->OnUpload();
    EXPECT_EQ(unitTiming(), shownTiming());
    EXPECT_EQ(shownTiming()[0], "27027000");

    dialect([](sim::PellivarDialect& d) { d.setPixelRate(25174800); });
    const std::vector<std::string> held = unitTiming();
    sim::FaultKnobs lossy;
    lossy.replyDropOneIn = 40;
    sim_->setFaults(lossy);
    for (std::size_t seen = 0, tries = 0; seen != asks().size() && tries < 4; ++tries) {  // as its box advises
        seen = asks().size();
        page->OnRetrieve();
    }
    sim_->setFaults({});
    const std::size_t boxes = asks().size();
    for (int upload = 0; upload < 2; ++upload) {  // the second as the first's read-back confirmed it
        clearUnitTiming();
        page->OnUpload();
        EXPECT_EQ(unitTiming(), held) << upload;
        EXPECT_EQ(shownTiming(), held) << upload;
    }
    EXPECT_EQ(asks().size(), boxes) << asks().back().text;

    SubscribedInt& sync = app_->GetCurrentDoc().GetOutputResolution().Value(Res::HSyncStart);
    sync.SetValue(sync.Value() + 1);
    clearRaw();
    page->OnUpload();
    EXPECT_EQ(raw().find("fUs"), std::string::npos);
    EXPECT_TRUE(asked("Can't upload the custom output resolution: no video output runs at the timing it holds.\n\n"
                      "Pixel Clock Rate: 25174800, allowed 27000000 to 165000000.\n\n"
                      "Correct them on \"Custom Output Resolution\", or use Retrieve or Load Standard first.",
                      "Error"));
}

}  // namespace
}  // namespace pellivar::test
