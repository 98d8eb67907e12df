/*
 * Keeps one source's video settings as range-checked integers tied to a unit link, each exposed to
 * XML through a child keyed by its xmlKey. The constructor builds values_ in kVideoSettings order,
 * then list_ picks them out in kVideoSettingListOrder. Query, set, channel, link and reset walk
 * list_, so only values named there take part, in that order; Find walks values_ by table index.
 */
#include "pellivar/CLiveVideoSettings.h"

#include "pellivar/TiXmlINT.h"


namespace pellivar {

CLiveVideoSettings::CLiveVideoSettings(UnitLink* link) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const VideoSettingInfo& info = kVideoSettings[i];
        values_[i] = std::make_unique<SubscribedInt>(SubscribedInt::Ranged{}, info.def, info.prefix,
                                                     CommandSpec::kDecimal, info.minimum, info.maximum, link);
        AddChild(std::make_unique<TiXmlINT>(info.xmlKey, *values_[i]));
    }
    // list_ holds pointers into values_, which keeps ownership, so values_ must outlive and never
    // replace them.
    for (const int i : kVideoSettingListOrder) list_.push_back(values_[static_cast<std::size_t>(i)].get());
}

void CLiveVideoSettings::SetSource(int source) {
    TiXmlSourceSettings::SetSource(source);
    // The values take no reply themselves: a value heard from the unit
    // enters them only once the read-back has confirmed it (ReadBack).
    for (SubscribedInt* v : list_) v->SetChannel(source);
}

void CLiveVideoSettings::QueryAll() {
    for (SubscribedInt* v : list_) v->SendQuery();
}

void CLiveVideoSettings::SetAll() {
    for (SubscribedInt* v : list_) v->SendSet();
}

SubscribedInt* CLiveVideoSettings::Find(const std::string& xmlKey) {
    // values_[i] was built from kVideoSettings[i], so the table index finds the value; no matching
    // key gives nullptr.
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (xmlKey == kVideoSettings[i].xmlKey) return values_[i].get();
    return nullptr;
}

void CLiveVideoSettings::SetLink(UnitLink* link) {
    for (SubscribedInt* v : list_) v->SetLink(link);
}

void CLiveVideoSettings::ResetToDefaults() {
    for (SubscribedInt* v : list_) v->SetValue(v->Default());
}

}  // namespace pellivar
