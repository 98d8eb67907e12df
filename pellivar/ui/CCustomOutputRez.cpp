/*
 * Binds one slider per output-resolution value of the current document, plus the page's own
 * refresh rate and a pixel-rate text field, and keeps their ranges consistent through
 * OutputTiming. OnInitialUpdate binds and shows the values; every change runs Recalc, which with
 * Cause::Edit settles and writes back the values and with Cause::Show only widens ranges to fit
 * them. SendAll refuses an unplayable timing and otherwise queues each value's set and both
 * pixel-rate halves. QueryAll queues the same values as read-back queries, and the pixel-rate half
 * replies come back through OnPixelRateHalf.
 */
#include "pellivar/ui/CCustomOutputRez.h"

#include "pellivar/ReadBack.h"
#include "pellivar/ValueEntry.h"
#include "pellivar/ui/CLoadStdOutputFormatDlg.h"
#include "pellivar/ui/CPellivarApp.h"
#include "pellivar/ui/CSliderPInt.h"
#include "pellivar/ui/MessageBoxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace pellivar::ui {

namespace {

using F = CustomOutputResolutionSettings::Field;

// One control: its field, the id that makes its object name ("control" + id), its caption, and the
// group box it goes in, matched by name against the four group names.
struct ControlSpec {
    F field;
    int id;
    const char* caption;
    const char* group;
};

// Eleven controls, added to their group boxes in this order; "Field" matches none of the four
// group names, so those three land in the Field box.
constexpr ControlSpec kControls[] = {
    {F::TotalHSize, 1057, "Total", "Horizontal Size"},   {F::ActiveHSize, 1065, "Active", "Horizontal Size"},
    {F::TotalVSize, 1073, "Total", "Vertical Size"},     {F::ActiveVSize, 1074, "Active", "Vertical Size"},
    {F::HSyncStart, 1075, "Start", "Horizontal Sync"},   {F::HSyncEnd, 1076, "End", "Horizontal Sync"},
    {F::VSyncStart, 1077, "Start", "Vertical Sync"},     {F::VSyncEnd, 1078, "End", "Vertical Sync"},
    {F::ActiveF1Size, 1079, "Active Size", "Field"},     {F::BlankF1Size, 1080, "Blank Size", "Field"},
    {F::OffsetF1F2, 1081, "Offset", "Field"},
};

// Narrows by clamping, not wrapping: 3000000000 becomes 2147483647.
int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A value as its control is captioned on the page ("Horizontal Size Active").
std::string Caption(F field) {
    // The first spec of the field gives group then caption; a field without a spec is named by its
    // key in kKeys.
    for (const ControlSpec& c : kControls)
        if (c.field == field) return std::string(c.group) + " " + c.caption;
    return CustomOutputResolutionSettings::kKeys[static_cast<std::size_t>(field)];
}

}  // namespace

// The read-back name of a value, the page title then its caption, as the upload and Retrieve
// reports list it.
std::string CCustomOutputRez::Name(CustomOutputResolutionSettings::Field field) {
    return std::string(kTitle) + ", " + Caption(field);
}

std::string CCustomOutputRez::PixelRateName() { return std::string(kTitle) + ", " + kPixelRateLabel; }

CCustomOutputRez::CCustomOutputRez(CPellivarApp& app, QWidget* parent)
    : CPageView(app, parent), refreshControl_(new CSliderPInt("Vertical Refresh Rate (Hz)", this)),
      pixelEdit_(new QLineEdit(this)), usePixel_(new QCheckBox("Use Pixel Rate", this)) {
    setObjectName(kTitle);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QString("<b>%1</b>").arg(kTitle), this));
    auto* grid = new QGridLayout();
    outer->addLayout(grid);
    // The four groups fill a 2×2 grid (row g / 2, column g % 2); the Field box spans both columns
    // of row 2 below them.
    QGroupBox* groups[4] = {};
    const char* names[4] = {"Horizontal Size", "Vertical Size", "Horizontal Sync", "Vertical Sync"};
    for (int g = 0; g < 4; ++g) {
        groups[g] = new QGroupBox(names[g], this);
        new QHBoxLayout(groups[g]);
        grid->addWidget(groups[g], g / 2, g % 2);
    }
    auto* field = new QGroupBox("Field", this);
    new QHBoxLayout(field);
    grid->addWidget(field, 2, 0, 1, 2);
    for (const ControlSpec& c : kControls) {
        QGroupBox* host = field;
        for (int g = 0; g < 4; ++g)
            if (std::string(names[g]) == c.group) host = groups[g];
        auto* control = new CSliderPInt(c.caption, host);
        control->setObjectName(QString("control%1").arg(c.id));
        control->SetLive(false);
        host->layout()->addWidget(control);
        controls_[c.field] = control;
        // Any slider change marks the document modified and recalculates the other ranges.
        connect(control, &CSliderPInt::valueChanged, this, [this] {
            app_.GetCurrentDoc().SetModifiedFlag();
            Recalc();
        });
    }
    // These three are computed from the active and total sizes, so they are shown but not edited.
    for (F f : {F::ActiveF1Size, F::BlankF1Size, F::OffsetF1F2}) controls_[f]->setEnabled(false);

    auto* rates = new QGroupBox("Rates", this);
    auto* rl = new QGridLayout(rates);
    refreshControl_->setObjectName("control1068");
    refreshControl_->SetLive(false);
    // The refresh slider holds the page's own refresh_, not a document value, between 24 and 85.
    refreshControl_->BindRaw(refresh_, 24, 85, nullptr, CommandSpec());
    connect(refreshControl_, &CSliderPInt::valueChanged, this, [this] { Recalc(); });
    rl->addWidget(refreshControl_, 0, 0, 2, 1);
    rl->addWidget(new QLabel(kPixelRateLabel, rates), 0, 1);
    pixelEdit_->setObjectName("edit1067");
    rl->addWidget(pixelEdit_, 0, 2);
    usePixel_->setObjectName("check1100");
    usePixel_->setChecked(true);
    rl->addWidget(usePixel_, 1, 1);
    auto* load = new QPushButton("Load Standard", rates);
    load->setObjectName("Load Standard");
    auto* help = new QPushButton("?", rates);
    help->setObjectName("?");
    rl->addWidget(load, 1, 2);
    rl->addWidget(help, 1, 3);
    grid->addWidget(rates, 3, 0, 1, 2);
    outer->addStretch(1);

    // Marked modified by the recalculation when the rate (or what follows
    // from it) changed; leaving the field unchanged changes nothing.
    connect(pixelEdit_, &QLineEdit::editingFinished, this, [this] { Recalc(Cause::Edit); });
    // Held reads the mode from this box, so the enables are set before the recalculation runs.
    connect(usePixel_, &QCheckBox::toggled, this, [this] {
        ApplyMode();
        Recalc();
    });
    connect(load, &QPushButton::clicked, this, &CCustomOutputRez::OnLoadStandard);
    connect(help, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, "Pellivar", QString("%1\n\n%2").arg(kHelpText1, kHelpText2));
    });
    ApplyMode();
}

CCustomOutputRez::~CCustomOutputRez() = default;

// Exactly one of the two rate inputs is enabled: the pixel-rate field in pixel mode, the refresh
// slider otherwise.
void CCustomOutputRez::ApplyMode() {
    pixelEdit_->setEnabled(usePixel_->isChecked());
    refreshControl_->setEnabled(!usePixel_->isChecked());
}

// A control with no command prefix yet is bound for the first time with 0..5000; a rebound control
// keeps the range Recalc last gave it.
void CCustomOutputRez::Bind() {
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    for (const ControlSpec& c : kControls) {
        CSliderPInt* control = controls_[c.field];
        const bool first = control->Command().Prefix().empty();
        control->Bind(res.Value(c.field), first ? 0 : control->Minimum(), first ? 5000 : control->Maximum());
    }
}

// Bind must come first so the controls hold the current document's values; Cause::Show then only
// fits ranges around them.
void CCustomOutputRez::OnInitialUpdate() {
    Bind();
    ShowPixelRate();
    Recalc(Cause::Show);
}

void CCustomOutputRez::ShowPixelRate() {
    pixelEdit_->setText(QString::number(app_.GetCurrentDoc().GetOutputResolution().PixelRate()));
}

// Returns false for text that does not parse or equals the held rate; Recalc ignores the result
// and judges a change by the snapshot instead.
bool CCustomOutputRez::StorePixelRate() {
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    const auto v = ValueEntry::ParseInteger(pixelEdit_->text().toStdString());
    if (!v || toInt(*v) == res.PixelRate()) return false;
    res.SetPixelRate(toInt(*v));
    return true;
}

namespace {

// Everything of the output resolution the page may change.
std::array<int, CustomOutputResolutionSettings::kFieldCount + 1> Snapshot(CustomOutputResolutionSettings& res) {
    // The kFieldCount values, then the pixel rate in the last slot; Recalc compares two snapshots
    // to decide whether an edit changed anything.
    std::array<int, CustomOutputResolutionSettings::kFieldCount + 1> s{};
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f) s[static_cast<std::size_t>(f)] = res.Value(static_cast<F>(f)).Value();
    s.back() = res.PixelRate();
    return s;
}

// The box that refuses a timing: each value out of its limits, what the page
// holds and what is allowed. A pixel clock too fast alone keeps its own text.
std::string RefusalText(const OutputTiming::Input& held, const std::vector<OutputTiming::OutOfLimits>& limits) {
    using Rez = CCustomOutputRez;
    using L = OutputTiming::Limited;
    // A pixel clock that is the only fault gets kTooFastText alone; otherwise a heading, one line
    // per value out of its limits, then the advice.
    const bool tooFast = held.pixelRate > OutputTiming::kMaxPixelRate;
    if (tooFast && limits.size() == 1) return Rez::kTooFastText;
    const auto n = [](std::int64_t v) { return std::to_string(v); };
    std::string text = std::string(tooFast ? Rez::kTooFastText : Rez::kUnplayableText) + "\n\n";
    for (const OutputTiming::OutOfLimits& l : limits) {
        const std::string allowed = ", allowed " + n(l.minimum) + " to " + n(l.maximum) + ".\n";
        if (l.value == L::PixelRate) {
            text += Rez::kPixelRateLabel + (": " + n(l.held) + allowed);
        } else if (l.value == L::Refresh) {
            text += "Vertical Refresh Rate: " + n(l.held) + " Hz (" + n(held.pixelRate) + " / (" + n(held.totalH) +
                    " x " + n(held.totalV) + "))" + allowed;
        } else {
            // For an active size the upper limit is shown as "below its Total", with the held
            // total as the bound.
            const bool h = l.value == L::ActiveH;
            text += Caption(h ? F::ActiveHSize : F::ActiveVSize) + ": " + n(l.held) + ", allowed " + n(l.minimum) +
                    " to below its Total, " + n(h ? held.totalH : held.totalV) + ".\n";
        }
    }
    return text + "\n" + Rez::kUnplayableAdvice;
}

}  // namespace

// Reads the eight timing values and pixel rate from the document, the refresh from the page and
// the mode from the checkbox; the three field values are not inputs.
OutputTiming::Input CCustomOutputRez::Held() const {
    const CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    OutputTiming::Input in;
    in.totalH = res.Value(F::TotalHSize).Value();
    in.totalV = res.Value(F::TotalVSize).Value();
    in.activeH = res.Value(F::ActiveHSize).Value();
    in.activeV = res.Value(F::ActiveVSize).Value();
    in.hSyncStart = res.Value(F::HSyncStart).Value();
    in.hSyncEnd = res.Value(F::HSyncEnd).Value();
    in.vSyncStart = res.Value(F::VSyncStart).Value();
    in.vSyncEnd = res.Value(F::VSyncEnd).Value();
    in.pixelRate = res.PixelRate();
    in.refresh = refresh_;
    in.pixelMode = usePixel_->isChecked();
    return in;
}

// The guard drops calls made while a recalculation runs, such as those the sliders' valueChanged
// would make as their values and ranges are set.
void CCustomOutputRez::Recalc(Cause cause) {
    if (recalculating_) return;
    recalculating_ = true;
    CPellivarDoc& doc = app_.GetCurrentDoc();
    CustomOutputResolutionSettings& res = doc.GetOutputResolution();
    const auto before = Snapshot(res);
    const bool edit = cause == Cause::Edit;
    // The typed pixel rate is stored first so Held and the settling see it.
    if (edit) StorePixelRate();
    OutputTiming::Input in = Held();
    if (edit) {
        // What the edit made inconsistent is clamped before the ranges are
        // shown, so each range follows from the values the page ends with.
        in = OutputTiming::Settle(in);
        res.Value(F::TotalHSize).SetValue(in.totalH);
        res.Value(F::TotalVSize).SetValue(in.totalV);
        res.Value(F::ActiveHSize).SetValue(in.activeH);
        res.Value(F::ActiveVSize).SetValue(in.activeV);
        res.Value(F::HSyncStart).SetValue(in.hSyncStart);
        res.Value(F::HSyncEnd).SetValue(in.hSyncEnd);
        res.Value(F::VSyncStart).SetValue(in.vSyncStart);
        res.Value(F::VSyncEnd).SetValue(in.vSyncEnd);
    }
    const OutputTiming::Result r = OutputTiming::Recalc(in);

    // Shown, a range also holds the value as it is, so nothing is clamped.
    const auto fit = [edit](const OutputTiming::Range& rg, int v) {
        // Outside an edit a range is widened to hold the current value: range 100..200 with value
        // 250 is shown as 100..250, so showing never clamps.
        return edit ? rg : OutputTiming::Range{std::min(rg.minimum, v), std::max(rg.maximum, v)};
    };
    // Only an edit writes the computed field values, pixel rate and refresh; a Show derives the
    // refresh from the held pixel rate and totals.
    if (edit) {
        res.Value(F::ActiveF1Size).SetValue(r.f1Active);
        res.Value(F::BlankF1Size).SetValue(r.f1Blank);
        res.Value(F::OffsetF1F2).SetValue(r.offset);
        res.SetPixelRate(toInt(r.pixelRate));
        refresh_ = r.refresh;
    } else {
        refresh_ = OutputTiming::RefreshOf(res.PixelRate(), in.totalH, in.totalV, 0);
    }
    // A refresh or total range the result leaves unset keeps the control's present range.
    if (r.refreshRange) {
        const OutputTiming::Range rr = fit(*r.refreshRange, refresh_);
        refreshControl_->SetRange(rr.minimum, rr.maximum);
    }
    auto range = [&](F f, const OutputTiming::Range& rg) {
        const OutputTiming::Range shown = fit(rg, res.Value(f).Value());
        controls_[f]->SetRange(shown.minimum, shown.maximum);
    };
    if (r.totalH) range(F::TotalHSize, *r.totalH);
    if (r.totalV) range(F::TotalVSize, *r.totalV);
    range(F::ActiveHSize, r.activeH);
    range(F::ActiveVSize, r.activeV);
    range(F::HSyncStart, r.hSyncStart);
    range(F::HSyncEnd, r.hSyncEnd);
    range(F::VSyncStart, r.vSyncStart);
    range(F::VSyncEnd, r.vSyncEnd);
    // The field values follow the active and total sizes; no range applies.
    for (F f : {F::ActiveF1Size, F::BlankF1Size, F::OffsetF1F2}) {
        const int v = res.Value(f).Value();
        controls_[f]->SetRange(std::min(0, v), std::max(5000, v));
    }
    ShowPixelRate();
    for (CSliderPInt* c : controls_) c->Refresh();
    refreshControl_->Refresh();
    // Only an edit that changed the snapshot marks the document modified; a Show never does.
    if (edit && Snapshot(res) != before) doc.SetModifiedFlag();
    recalculating_ = false;
}

// Returns 1 when the sends were queued and 0 when the timing was refused; CAdvancedVideoView
// counts this toward its expected parts.
int CCustomOutputRez::SendAll() {
    // A pixel rate typed and not yet taken is an edit like any other.
    const auto typed = ValueEntry::ParseInteger(pixelEdit_->text().toStdString());
    // A typed rate differing from the held one is settled by Recalc(Cause::Edit) first, so what is
    // checked and sent includes it.
    if (typed && toInt(*typed) != app_.GetCurrentDoc().GetOutputResolution().PixelRate()) Recalc(Cause::Edit);
    const OutputTiming::Input held = Held();
    // The unit runs the timing it was confirmed to hold (VGA60 at its own
    // 25174800 Hz): sent back unchanged, it is not held to the page's limits.
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    // A timing the unit was confirmed to hold skips the limit check entirely.
    if (!res.AsTheUnitHolds()) {
        const auto limits = OutputTiming::Unplayable(held);
        if (!limits.empty()) {
            ShowErrorBox(RefusalText(held, limits));
            return 0;
        }
    }
    // What the unit holds is known again once the upload's read-back has
    // confirmed it.
    res.ForgetUnitValues();
    const std::int64_t p = held.pixelRate;
    // Every slider's set goes out, then the pixel rate as two half commands built from the held
    // rate.
    for (CSliderPInt* c : controls_) c->SendSetNow();
    app_.UpdateUnitWithString(OutputTiming::HighHalfCommand(p));
    app_.UpdateUnitWithString(OutputTiming::LowHalfCommand(p));
    return 1;
}

// Each field becomes a query under its Name; the two half replies go to OnPixelRateHalf. Always
// returns 1.
int CCustomOutputRez::QueryAll(ReadBack& check) {
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    // What the unit holds is what it confirms now: a value it answers
    // otherwise, too few times alike, is no longer known as held.
    res.ForgetUnitValues();
    for (int f = 0; f < CustomOutputResolutionSettings::kFieldCount; ++f) {
        const auto field = static_cast<CustomOutputResolutionSettings::Field>(f);
        check.AddQuery(Name(field), res.Value(field));
    }
    const auto half = [this](const std::string& line) { OnPixelRateHalf(line); };
    check.AddQuery(PixelRateName() + " (high half)", OutputTiming::kHighQuery, half);
    check.AddQuery(PixelRateName() + " (low half)", OutputTiming::kLowQuery, half);
    return 1;
}

// The held rate is reinterpreted as unsigned 32-bit before a half replaces its part; a reply
// ApplyHalfReply rejects changes nothing. A taken half is recorded as the unit's, stored, shown
// and fitted with a Show recalculation.
void CCustomOutputRez::OnPixelRateHalf(const std::string& reply) {
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    std::int64_t p = static_cast<std::uint32_t>(res.PixelRate());
    if (!OutputTiming::ApplyHalfReply(reply, p)) return;
    res.TakeUnitHalf(reply);
    res.SetPixelRate(toInt(p));
    ShowPixelRate();
    Recalc(Cause::Show);
}

// Loads a 13-value row into the document, marks it modified and recalculates; the refresh is
// derived from the row's pixel rate and totals.
void CCustomOutputRez::LoadStandard(const std::array<int, 13>& row) {
    CustomOutputResolutionSettings& res = app_.GetCurrentDoc().GetOutputResolution();
    res.LoadFormat(row);
    // Wide ranges first, so the recalculation starts from the row as it is.
    for (CSliderPInt* c : controls_) c->SetRange(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
    refresh_ = OutputTiming::RefreshOf(res.PixelRate(), res.Value(F::TotalHSize).Value(), res.Value(F::TotalVSize).Value(),
                                       refresh_);
    refreshControl_->SetRange(0, std::numeric_limits<int>::max() / 2);
    ShowPixelRate();
    app_.GetCurrentDoc().SetModifiedFlag();
    Recalc();
}

// A dialog closed without accepting loads nothing.
void CCustomOutputRez::OnLoadStandard() {
    CLoadStdOutputFormatDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    LoadStandard(dialog.GetFormat().Row());
}

}  // namespace pellivar::ui
