#include "pellivar/GammaCurveExchange.h"

#include "pellivar/ReadBack.h"
#include "platform/UserPrompt.h"

#include <algorithm>

#include <cstdio>
#include <utility>

namespace pellivar {

namespace {

// The hex number in up to `width` characters at `at`, read as far as the
// line goes: blanks read as '0', reading stops at the first other non-hex
// character. -1 when not one digit could be read.
int readHex(const std::string& line, std::size_t at, std::size_t width) {
    int value = 0;
    int digits = 0;
    for (std::size_t i = at; i < line.size() && i < at + width; ++i) {
        const char c = line[i] == ' ' ? '0' : line[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        value = value * 16 + d;
        ++digits;
    }
    return digits > 0 ? value : -1;
}

bool validCurve(int curve) { return curve >= 0 && curve < GammaCurveExchange::kCurves; }

// The point of a confirmed slot's reply line ("fI" c ii xxx yyy).
CGammaPoint pointOfReply(const std::string& line) { return CGammaPoint{readHex(line, 5, 3), readHex(line, 8, 3)}; }

}  // namespace

GammaCurveExchange::GammaCurveExchange(std::array<CGammaList, kCurves>& curves, UnitLink* link,
                                       platform::UserPrompt* prompt)
    : curves_(curves), link_(link), prompt_(prompt) {}

GammaCurveExchange::~GammaCurveExchange() { Unsubscribe(); }

void GammaCurveExchange::Subscribe() {
    Unsubscribe();
    if (link_ == nullptr) return;
    auto item = std::make_shared<SHItem>(kReplyKey, this);
    if (link_->Subscribe(item)) item_ = std::move(item);
}

// Replies already queued for the item reach nothing once it is detached.
void GammaCurveExchange::Unsubscribe() {
    if (!item_) return;
    item_->Detach();
    if (link_ != nullptr) link_->Unsubscribe(item_.get());
    item_.reset();
}

bool GammaCurveExchange::SendPoint(int curve, const CGammaPoint* point, int index) {
    if (link_ == nullptr || !validCurve(curve)) return false;
    if (point == nullptr) {
        link_->UpdateUnitWithString(EndCommand(curve, curves_[static_cast<std::size_t>(curve)].GetCount()));
        return true;
    }
    if (index < 0 || index >= kSlots || !point->InRange()) return false;
    link_->UpdateUnitWithString(PointCommand(curve, index, *point));
    return true;
}

bool GammaCurveExchange::SendCurve(int curve) {
    if (link_ == nullptr || !validCurve(curve)) return false;
    const CGammaList& list = curves_[static_cast<std::size_t>(curve)];
    if (!list.IsValid()) return false;
    link_->UpdateUnitWithString("\n");
    for (int i = 0; i < list.GetCount(); ++i) link_->UpdateUnitWithString(PointCommand(curve, i, *list.GetAt(i)));
    link_->UpdateUnitWithString(EndCommand(curve, list.GetCount()));
    return true;
}

bool GammaCurveExchange::RequestCurve(ReadBack& check, int curve) {
    if (link_ == nullptr || !validCurve(curve)) return false;
    auto& slots = retrieved_[static_cast<std::size_t>(curve)];
    slots.fill({});
    check.AddCurveQuery(curve, CurveName(curve), [&slots](const std::string& line) {
        const int index = readHex(line, 3, 2);
        if (index >= 0 && index < kSlots) slots[static_cast<std::size_t>(index)] = line;
    });
    return true;
}

GammaCurveExchange::RetrievedEnd GammaCurveExchange::EndOfRetrieved(int curve) const {
    const auto& slots = retrieved_[static_cast<std::size_t>(curve)];
    RetrievedEnd r{0, true};
    for (; r.end < slots.size(); ++r.end) {
        if (slots[r.end].empty()) r.whole = false;
        else if (!pointOfReply(slots[r.end]).InRange()) break;
    }
    return r;
}

bool GammaCurveExchange::RetrievedWhole(int curve) const { return validCurve(curve) && EndOfRetrieved(curve).whole; }

// Only a whole curve is taken: a curve built from the confirmed points and
// the page's own where one is missing may be no curve at all (x out of
// order), which would replace it by the linear one.
bool GammaCurveExchange::TakeRetrieved(int curve, std::string* kept) {
    if (!validCurve(curve) || (edited_ && edited_(curve))) return false;
    const auto& slots = retrieved_[static_cast<std::size_t>(curve)];
    const auto [end, whole] = EndOfRetrieved(curve);
    if (whole) {
        for (std::size_t i = 0; i < std::min(end + 1, slots.size()); ++i) OnGammaReply(slots[i]);
        return true;
    }
    if (kept == nullptr) return false;
    const CGammaList& list = curves_[static_cast<std::size_t>(curve)];
    const auto shown = [](const CGammaPoint& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; };
    std::string lines;
    int count = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const CGammaPoint* page = list.GetAt(static_cast<int>(i));
        const std::string name = "\n" + CurveName(curve) + ", point " + std::to_string(i + 1) + ": ";
        std::string line;
        if (i >= end) {
            // Past the unit's confirmed end every point of the page is one the unit lacks.
            if (page != nullptr) line = name + "the unit has no such point, the page keeps " + shown(*page);
        } else if (slots[i].empty()) {
            continue;  // not confirmed: the check names it
        } else if (page == nullptr) {
            line = name + "the unit holds " + shown(pointOfReply(slots[i])) + ", the page has no such point";
        } else if (!(*page == pointOfReply(slots[i]))) {
            line = name + "the unit holds " + shown(pointOfReply(slots[i])) + ", the page keeps " + shown(*page);
        }
        if (line.empty()) continue;
        lines += line;
        ++count;
    }
    if (count > 0)
        *kept += "\n" + CurveName(curve) + ": the page keeps its curve, " + std::to_string(count) +
                 " point(s) of it otherwise than the unit holds them:" + lines;
    return false;
}

std::string GammaCurveExchange::CurveName(int curve) {
    static constexpr const char* kColours[] = {"Red", "Green", "Blue"};
    const std::string page = "Custom Gamma Correction, ";
    if (curve >= 1 && curve <= 3) return page + "Custom Gamma 2 " + kColours[curve - 1];
    return page + "Custom Gamma 1";
}

std::vector<int> GammaCurveExchange::CurvesOf(int selection) {
    switch (selection) {
    case 0: return {0, 1, 2, 3};
    case 1: return {0};
    case 2: return {1, 2, 3};
    default: return {};
    }
}

template <class F>
int GammaCurveExchange::ForSelection(int selection, F&& fn) {
    const std::vector<int> curves = CurvesOf(selection);
    if (curves.empty()) return 0;
    bool all = true;
    for (const int c : curves) all = fn(c) && all;
    return all ? 1 : 0;
}

int GammaCurveExchange::SendCurves(int selection) {
    return ForSelection(selection, [this](int c) { return SendCurve(c); });
}

int GammaCurveExchange::RequestCurves(ReadBack& check, int selection) {
    return ForSelection(selection, [&](int c) { return RequestCurve(check, c); });
}

void GammaCurveExchange::Error(const std::string& text) {
    platform::UserPrompt& prompt = prompt_ != nullptr ? *prompt_ : platform::CurrentUserPrompt();
    prompt.MessageBox(text, kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
}

void GammaCurveExchange::CheckBegins() {
    if (checks_++ == 0) damagedShown_ = false;
}

void GammaCurveExchange::CheckEnds() {
    if (checks_ > 0) --checks_;
}

void GammaCurveExchange::Warn(const char* text) {
    if (checks_ > 0) {
        if (damagedShown_) return;
        damagedShown_ = true;
    }
    Error(text);
}

void GammaCurveExchange::Notify(int curve) {
    if (changed_) changed_(curve);
}

GammaCurveExchange::Reply GammaCurveExchange::Read(const std::string& line, Parsed* out) {
    if (line.find("fI?") != std::string::npos) return Reply::Echo;
    if (line.size() != 11) Warn(kWrongLengthText);
    const Parsed p{line.size() >= 3 ? line[2] - '0' : -1, readHex(line, 3, 2), readHex(line, 5, 3), readHex(line, 8, 3)};
    if (!validCurve(p.curve) || p.index < 0 || p.x < 0 || p.y < 0) {
        Warn(kCannotParseText);
        return Reply::Unparsable;
    }
    if (out != nullptr) *out = p;
    return Reply::Updated;
}

// A reply "fI" c ii xxx yyy overwrites point ii, or appends it when ii is
// the count; a coordinate off the grid (the end marker's "AAA" reads as
// 2730) cuts the curve there. A curve left with fewer than 5 points, or
// with its x out of order, is useless to draw or send: it becomes the
// default curve.
GammaCurveExchange::Reply GammaCurveExchange::OnGammaReply(const std::string& line) {
    Parsed p{};
    const Reply read = Read(line, &p);
    if (read != Reply::Updated) return read;
    const auto c = static_cast<std::size_t>(p.curve);
    CGammaList& list = curves_[c];
    if (p.index > list.GetCount() || p.index >= kSlots) return Reply::Ignored;
    CGammaPoint* point = p.index < list.GetCount() ? list.GetAt(p.index) : list.AddTail(0, 0);
    const CGammaPoint received{p.x, p.y};
    if (received.InRange()) {
        *point = received;
        Notify(p.curve);
        return Reply::Updated;
    }
    list.TruncateAt(point);
    // The end marker closes the curve: it must now be one the program can
    // draw and send (enough points, x rising), or it is replaced.
    if (list.IsValid()) {
        Notify(p.curve);
        return Reply::Cut;
    }
    list.Reset();
    char text[160];
    std::snprintf(text, sizeof text, kResetText, p.curve);
    Error(text);
    Notify(p.curve);
    return Reply::Reset;
}

}  // namespace pellivar
