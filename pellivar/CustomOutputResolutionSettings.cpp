/*
 * Builds the eleven timing values, each a SubscribedInt on its channel, and binds each to its XML
 * key; the pixel rate is a plain int with its own key. It also keeps what the unit confirmed: each
 * value's own unit value, and the pixel rate's two halves taken from replies. AsTheUnitHolds
 * compares all of these with the page's values.
 */
#include "pellivar/CustomOutputResolutionSettings.h"

#include "pellivar/OutputTiming.h"
#include "pellivar/TiXmlINT.h"

namespace pellivar {

CustomOutputResolutionSettings::CustomOutputResolutionSettings(UnitLink* link)
    : TiXmlContainer("CustomOutputResolutionSettings") {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // The value must exist before the TiXmlINT binds a reference to it.
        values_[i] = std::make_unique<SubscribedInt>(kDefaults[i], kPrefix, CommandSpec::kDecimal, kChannels[i], link);
        AddChild(std::make_unique<TiXmlINT>(kKeys[i], *values_[i]));
    }
    AddChild(std::make_unique<TiXmlINT_OLD>(kPixelRateKey, pixelRate_));
}

// Columns are not in field order: column 1 is the active and column 2 the total horizontal size.
void CustomOutputResolutionSettings::LoadFormat(const std::array<int, 13>& row) {
    Value(TotalHSize).SetValue(row[2]);
    Value(ActiveHSize).SetValue(row[1]);
    Value(TotalVSize).SetValue(row[6]);
    Value(ActiveVSize).SetValue(row[5]);
    Value(HSyncStart).SetValue(row[3]);
    Value(HSyncEnd).SetValue(row[4]);
    Value(VSyncStart).SetValue(row[7]);
    Value(VSyncEnd).SetValue(row[8]);
    Value(ActiveF1Size).SetValue(row[10]);
    Value(BlankF1Size).SetValue(row[9]);
    Value(OffsetF1F2).SetValue(row[11]);
    pixelRate_ = row[12];
}

std::optional<std::int64_t> CustomOutputResolutionSettings::UnitPixelRate() const {
    if (!unitHigh_ || !unitLow_) return std::nullopt;
    // High 0x4c and low 0x4b40 give 0x4c4b40, which is 5000000.
    return static_cast<std::int64_t>((*unitHigh_ << 16) | *unitLow_);
}

void CustomOutputResolutionSettings::TakeUnitHalf(const std::string& line) {
    std::int64_t half = 0;
    if (!OutputTiming::ApplyHalfReply(line, half)) return;
    // A high-key reply carries its half in bits 16 and up, so it is shifted down; any other
    // accepted line is taken as the low half.
    if (line.rfind(OutputTiming::kHighKey, 0) == 0) unitHigh_ = static_cast<unsigned>(half >> 16);
    else unitLow_ = static_cast<unsigned>(half);
}

void CustomOutputResolutionSettings::ForgetUnitValues() {
    for (auto& v : values_) v->ForgetUnitValue();
    unitHigh_.reset();
    unitLow_.reset();
}

bool CustomOutputResolutionSettings::AsTheUnitHolds() const {
    for (const auto& v : values_)
        if (v->UnitValue() != v->Value()) return false;
    // An unknown half gives nullopt, which never equals a value, so the result is false.
    return UnitPixelRate() == std::optional<std::int64_t>(pixelRate_);
}

void CustomOutputResolutionSettings::SubscribeReplies() {
    for (auto& v : values_) v->SubscribeReplies();
}

void CustomOutputResolutionSettings::SetLink(UnitLink* link) {
    for (auto& v : values_) v->SetLink(link);
}

}  // namespace pellivar
