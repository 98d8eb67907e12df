// Advanced Upload of an output timing no video output runs at: refused before
// anything goes to the unit, while every timing the page can hold goes out.

#include "GuiFixture.h"

#include "pellivar/StandardOutputFormat.h"
#include "pellivar/ui/CAdvancedVideoView.h"
#include "pellivar/ui/CCustomOutputRez.h"
#include "pellivar/ui/CSliderPInt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdlib>

namespace pellivar::test {
namespace {

using Res = CustomOutputResolutionSettings;

// Of the unit's reply bytes one in kReplyDropOneIn is lost, drawn from kSeed.
constexpr int kReplyDropOneIn = 40;
constexpr std::uint64_t kSeed = 1;

class UnplayableTiming : public GuiFixture {
protected:
    // The timing as the unit holds it and as the page shows it: the pixel
    // rate, then every value in the order of its fields.
    std::vector<std::string> unitTiming() {
        std::vector<std::string> unit{std::to_string(dialect([](sim::PellivarDialect& d) { return d.pixelRate(); }))};
        for (const int channel : Res::kChannels)
            unit.push_back(std::to_string(dialect([&](sim::PellivarDialect& d) { return d.resolution(channel); })));
        return unit;
    }
    std::vector<std::string> shownTiming() {
        std::vector<std::string> shown{frame_->ResolutionView()->PixelEdit()->text().toStdString()};
        for (int f = 0; f < Res::kFieldCount; ++f)
            shown.push_back(frame_->ResolutionView()->Control(static_cast<Res::Field>(f))->Edit()->text().toStdString());
        return shown;
    }
    // Retrieve on a line that loses the unit's reply bytes (what the unit
    // holds is known only as far as it confirmed it), again as its box
    // advises until every value came back; the line is clean after.
    void retrieveAll() {
        sim::FaultKnobs lossy;
        lossy.replyDropOneIn = kReplyDropOneIn;
        lossy.replyDropSeed = kSeed;
        sim_->setFaults(lossy);
        for (std::size_t seen = 0, tries = 0; seen != asks().size() && tries < 4; ++tries) {
            seen = asks().size();
            frame_->AdvancedView()->OnRetrieve();
        }
        sim_->setFaults({});
    }
    // What the unit then holds comes from the next upload.
    void clearUnitTiming() {
        dialect([](sim::PellivarDialect& d) {
            d.setPixelRate(1);
            for (int channel : Res::kChannels) d.setResolution(channel, -1);
        });
    }
};

const StandardOutputFormat& format(const std::string& name) {
    for (const StandardOutputFormat& f : kStandardOutputFormats)
        if (name == f.name) return f;
    std::abort();
}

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

// The timings the page holds go out, and the unit ends at what the page
// shows. 480p60 in refresh mode: the refresh the page then keeps (60, as
// 27000000 / (858 x 525) = 59.94 is below it) holds the clock within its
// limits. A unit at VGA60's own clock (25174800 Hz, below them) retrieved and
// sent back unchanged: the unit runs it. Once the page holds another timing
// at that clock (a file's, one sync apart) it is refused again, and Retrieve,
// which the box advises, brings back a timing that goes out.
TEST_F(UnplayableTiming, RefreshModeAndRetrievedTimingsGoOutAsShown) {
    ASSERT_TRUE(connect());
    CAdvancedVideoView* page = frame_->AdvancedView();
    CCustomOutputRez* rez = frame_->ResolutionView();
    page->ResolutionCheck()->setChecked(true);
    page->GammaCheck()->setChecked(false);
    frame_->TreeBar()->Tree()->setCurrentItem(frame_->TreeBar()->ItemFor(-1, 1));
    closeModalsAfter(400000);
    std::size_t boxes = asks().size();
    rez->LoadStandard(format("480p60").Row());
    rez->UsePixelRate()->setChecked(false);
    clearUnitTiming();
    page->OnUpload();
    EXPECT_EQ(unitTiming(), shownTiming());
    EXPECT_EQ(shownTiming()[0], std::to_string(858 * 60 * 525));
    EXPECT_EQ(asks().size(), boxes) << asks().back().text;

    Res vga;
    vga.LoadFormat(format("VGA60").Row());
    dialect([&](sim::PellivarDialect& d) {
        d.setPixelRate(static_cast<unsigned>(vga.PixelRate()));
        for (int f = 0; f < Res::kFieldCount; ++f)
            d.setResolution(Res::kChannels[static_cast<std::size_t>(f)], vga.Value(static_cast<Res::Field>(f)).Value());
    });
    const std::vector<std::string> held = unitTiming();
    retrieveAll();
    boxes = asks().size();
    EXPECT_EQ(shownTiming(), held);
    for (int upload = 0; upload < 2; ++upload) {  // the second as the first's read-back confirmed it
        clearUnitTiming();
        page->OnUpload();
        EXPECT_EQ(unitTiming(), held) << upload;
    }
    EXPECT_EQ(shownTiming(), held);
    EXPECT_EQ(asks().size(), boxes) << asks().back().text;

    Res& res = app_->GetCurrentDoc().GetOutputResolution();
    res.Value(Res::HSyncStart).SetValue(vga.Value(Res::HSyncStart).Value() + 1);
    clearRaw();
    page->OnUpload();
    EXPECT_EQ(raw().find("fUs"), std::string::npos);
    EXPECT_TRUE(asked("Can't upload the custom output resolution: no video output runs at the timing it holds.\n\n"
                      "Pixel Clock Rate: 25174800, allowed 27000000 to 165000000.\n\n"
                      "Correct them on \"Custom Output Resolution\", or use Retrieve or Load Standard first.",
                      "Error"));
    retrieveAll();
    boxes = asks().size();
    clearUnitTiming();
    page->OnUpload();
    EXPECT_EQ(unitTiming(), held);
    EXPECT_EQ(asks().size(), boxes) << asks().back().text;
}

}  // namespace
}  // namespace pellivar::test
