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

namespace pellivar::test {
namespace {

using UnplayableTiming = GuiFixture;
using Res = CustomOutputResolutionSettings;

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
        dialect([](sim::PellivarDialect& d) {  // what the unit then holds comes from this upload
            d.setPixelRate(1);
            for (int channel : Res::kChannels) d.setResolution(channel, -1);
        });
        page->OnUpload();
        std::vector<std::string> unit{std::to_string(dialect([](sim::PellivarDialect& d) { return d.pixelRate(); }))};
        std::vector<std::string> shown{frame_->ResolutionView()->PixelEdit()->text().toStdString()};
        for (int f = 0; f < Res::kFieldCount; ++f) {
            const int channel = Res::kChannels[static_cast<std::size_t>(f)];
            unit.push_back(std::to_string(dialect([&](sim::PellivarDialect& d) { return d.resolution(channel); })));
            shown.push_back(frame_->ResolutionView()->Control(static_cast<Res::Field>(f))->Edit()->text().toStdString());
        }
        EXPECT_EQ(unit, shown) << name;
        EXPECT_TRUE(name != "VGA60" || shown[0] == "27000000");
    }
    EXPECT_EQ(asks().size(), boxes);
}

}  // namespace
}  // namespace pellivar::test
