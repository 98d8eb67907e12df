#include "pellivar/ReadBack.h"

#include "pellivar/CTessikCommunicator.h"
#include "pellivar/GammaCurveExchange.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pellivar {

namespace {

// A decimal number and nothing else.
bool asNumber(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

ReadBack::ReadBack(UnitLink& link) : link_(link) {}

ReadBack::~ReadBack() {
    for (const auto& s : subscriptions_) {
        s->Detach();
        link_.Unsubscribe(s.get());
    }
}

void ReadBack::SubscribeFor(const std::string& key) {
    // One subscription per first character is enough: the check sorts the
    // replies out itself (every setting's reply begins with "f").
    const std::string first = key.substr(0, 1);
    for (const auto& s : subscriptions_)
        if (s->Key() == first) return;
    auto item = std::make_shared<SHItem>(first, static_cast<ReplyWindow*>(this));
    if (link_.Subscribe(item)) subscriptions_.push_back(std::move(item));
}

void ReadBack::AddSet(std::string name, const std::string& set, const std::string& query, Shown shown,
                      SubscribedInt* value) {
    const std::string key = CTessikCommunicator::ReplyKeyOfQuery(query);
    const auto q = query.find('?');
    // "<pp>s<ch><value>" against "<pp>?<ch>": the reply is the key and the value.
    if (key.empty() || set.size() < key.size() + 1 || set.compare(0, q, query, 0, q) != 0 || set[q] != 's' ||
        set.compare(q + 1, key.size() - q, key, q) != 0)
        return;
    AddItem({std::move(name), query, key, set.substr(key.size() + 1), {set}, false, false, std::move(shown), value, {}});
}

void ReadBack::AddWatched(std::string name, const std::string& set, const std::string& query, Shown shown,
                          SubscribedInt* value) {
    const std::size_t before = items_.size();
    AddSet(std::move(name), set, query, std::move(shown), value);
    if (items_.size() == before) return;
    items_.back().state = State::Confirmed;
}

// A set command sets the value whose set start ("fes9") begins what the
// unit hears, when more follows. With one of the command's first bytes
// lost, that start can be another value's.
void ReadBack::Sent(const std::string& command) {
    for (const std::size_t length : setStartLengths_)
        for (std::size_t lost = 0; lost <= length && command.size() >= length + 2; ++lost) {
            // The first `length` bytes the unit hears with byte `lost` gone.
            const std::string heard = command.substr(0, lost) + command.substr(lost + 1, length - lost);
            const auto it = bySetStart_.find(heard);
            if (it != bySetStart_.end() && items_[it->second].state == State::Confirmed)
                items_[it->second].state = State::Unchecked;
        }
}

void ReadBack::AddItem(Item item) {
    const std::string key = item.key;
    if (key.empty() || byKey_.count(key) != 0) return;
    byKey_[key] = items_.size();
    if (std::find(keyLengths_.begin(), keyLengths_.end(), key.size()) == keyLengths_.end()) {
        keyLengths_.push_back(key.size());
        std::sort(keyLengths_.rbegin(), keyLengths_.rend());  // the longest key first
    }
    const auto q = item.query.find('?');
    if (q != std::string::npos && q <= key.size()) {
        const std::string start = key.substr(0, q) + "s" + key.substr(q);
        bySetStart_[start] = items_.size();
        if (std::find(setStartLengths_.begin(), setStartLengths_.end(), start.size()) == setStartLengths_.end())
            setStartLengths_.push_back(start.size());
    }
    SubscribeFor(key);
    Entry entry;
    entry.item = std::move(item);
    items_.push_back(std::move(entry));
}

void ReadBack::AddValue(std::string name, SubscribedInt& value, Shown shown) {
    const CommandSpec& c = value.Command();
    if (c.Prefix().empty()) return;
    AddSet(std::move(name), c.BuildSet(value.Value()), c.BuildQuery(), std::move(shown), &value);
}

void ReadBack::AddQuery(std::string name, SubscribedInt& value) {
    const std::string query = value.Command().BuildQuery();
    const std::string key = CTessikCommunicator::ReplyKeyOfQuery(query);
    if (key.empty()) return;
    AddItem({std::move(name), query, key, {}, {}, false, true, {}, &value, {}});
}

void ReadBack::AddQuery(std::string name, const std::string& query, Told told) {
    const std::string key = CTessikCommunicator::ReplyKeyOfQuery(query);
    if (key.empty()) return;
    AddItem({std::move(name), query, key, {}, {}, false, true, {}, nullptr, std::move(told)});
}

void ReadBack::AddCurve(int curve, const CGammaList& list, const std::string& curveName, int slots) {
    const int count = list.GetCount();
    const std::string end = GammaCurveExchange::EndCommand(curve, count);
    for (int i = 0; i < std::min(slots, GammaCurveExchange::kSlots); ++i) {
        const std::string query = GammaCurveExchange::QueryCommand(curve, i);
        const std::string key = CTessikCommunicator::ReplyKeyOfQuery(query);
        const std::string name = curveName + ", point " + std::to_string(i + 1);
        if (i < count) {
            const std::string point = GammaCurveExchange::PointCommand(curve, i, *list.GetAt(i));
            AddItem({name, query, key, point.substr(key.size() + 1), {point, end}, true, false, {}, nullptr, {}});
        } else {
            AddItem({name, query, key, "AAAAAA", {end}, true, false, {}, nullptr, {}});
        }
    }
}

void ReadBack::AddCurvePoint(int curve, int index, const CGammaList& list, const std::string& curveName) {
    const CGammaPoint* p = list.GetAt(index);
    if (p == nullptr || index >= GammaCurveExchange::kSlots) return;
    const std::string query = GammaCurveExchange::QueryCommand(curve, index);
    const std::string key = CTessikCommunicator::ReplyKeyOfQuery(query);
    const std::string point = GammaCurveExchange::PointCommand(curve, index, *p);
    AddItem({curveName + ", point " + std::to_string(index + 1), query, key, point.substr(key.size() + 1),
             {point, GammaCurveExchange::EndCommand(curve, list.GetCount())}, true, false, {}, nullptr, {}});
}

std::size_t ReadBack::QueueQueries() {
    std::size_t queued = 0;
    for (Entry& e : items_) {
        e.asked = e.Open();
        if (!e.asked) continue;
        e.got.clear();
        e.agreed = false;
        if (e.state != State::Unsettled) e.state = State::NoReply;
        link_.UpdateUnitWithString(e.item.query);
        // A retrieved value that has no answer yet needs two.
        if (e.item.anyReply && e.heard.empty()) link_.UpdateUnitWithString(e.item.query);
        ++queued;
    }
    return queued;
}

bool ReadBack::Settle() {
    for (Entry& e : items_) e.asked = false;
    ++rounds_;
    return Outstanding() > 0 && rounds_ <= kMaxResends;
}

std::size_t ReadBack::QueueResends() {
    std::size_t again = 0;
    for (Entry& e : items_) {
        if (!e.Open() || e.item.resend.empty()) continue;
        for (const std::string& command : e.item.resend) link_.UpdateUnitWithString(command);
        ++again;
    }
    // What the commands sent again could have reached with a byte lost is
    // read again (also the values just sent, which stay open).
    for (Entry& e : items_)
        if (e.Open() && !e.item.resend.empty())
            for (const std::string& command : e.item.resend) Sent(command);
    return again;
}

std::size_t ReadBack::Outstanding() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const Entry& e) { return e.Open(); }));
}

std::size_t ReadBack::Awaited() const {
    return static_cast<std::size_t>(std::count_if(
        items_.begin(), items_.end(), [](const Entry& e) { return e.asked && e.state == State::NoReply; }));
}

void ReadBack::Withdraw(std::size_t i) {
    if (i < items_.size()) items_[i].state = State::Withdrawn;
}

bool ReadBack::SameText(const Item& item, const std::string& a, const std::string& b) {
    long long x = 0, y = 0;
    if (!item.curvePoint && asNumber(a, x) && asNumber(b, y)) return x == y;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

// Two answers agree on `text`, and no other answer is `text` with one more
// byte: that one may be the unit's, and `text` the same byte lost from it
// twice ("fX6101" heard as "fX610" in two replies).
bool ReadBack::Agreed(const Entry& e, const std::string& text) {
    const auto same = std::count_if(e.heard.begin(), e.heard.end(),
                                    [&](const std::string& h) { return SameText(e.item, h, text); });
    const auto longer = [&](const std::string& h) {
        if (h.size() != text.size() + 1 || SameText(e.item, h, text)) return false;
        for (std::size_t lost = 0; lost < h.size(); ++lost)
            if (SameText(e.item, h.substr(0, lost) + h.substr(lost + 1), text)) return true;
        return false;
    };
    return same >= 2 && std::none_of(e.heard.begin(), e.heard.end(), longer);
}

void ReadBack::Tell(const Entry& e, const std::string& text) {
    if (e.item.value != nullptr) e.item.value->OnReply(e.item.key + text);
    else if (e.item.told) e.item.told(e.item.key + text);
}

// The longest key that begins the line names the value. A sent value is
// confirmed by an answer equal to it; any other value the unit is taken to
// hold only once two answers agree on it, and only then does the page take
// it. The last reply of a round counts (a repeated query answers again).
void ReadBack::OnControlRequestCompleted(const std::string& reply) {
    std::string line = reply;
    while (!line.empty() && (line.back() == '\r' || line.back() == ';')) line.pop_back();
    for (const std::size_t length : keyLengths_) {
        if (line.size() < length) continue;
        const auto it = byKey_.find(line.substr(0, length));
        if (it == byKey_.end()) continue;
        Entry& e = items_[it->second];
        if (!e.asked || e.state == State::Withdrawn) return;
        const std::string text = line.substr(length);
        if (text.empty()) return;  // the key alone says nothing
        if (e.heard.size() < kAnswersKept) e.heard.push_back(text);
        const bool agrees = Agreed(e, text);
        e.got = text;
        if (e.item.anyReply) {
            if (e.state == State::Confirmed) return;
            e.state = agrees ? State::Confirmed : State::Unsettled;
            if (agrees) Tell(e, text);
        } else if (SameText(e.item, e.item.expected, text)) {
            e.state = State::Confirmed;
            e.agreed = false;
            Tell(e, e.item.expected);
        } else {
            e.state = State::Differs;
            e.agreed = agrees;
            if (agrees) Tell(e, text);
        }
        return;
    }
}

std::string ReadBack::AsShown(const Item& item, const std::string& text) {
    if (item.shown) return item.shown(text);
    if (!item.curvePoint) return text;
    if (text == "AAAAAA") return "no point (past the end)";
    unsigned x = 0, y = 0;
    if (text.size() != 6 || std::from_chars(text.data(), text.data() + 3, x, 16).ptr != text.data() + 3 ||
        std::from_chars(text.data() + 3, text.data() + 6, y, 16).ptr != text.data() + 6)
        return text;
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string ReadBack::Lines(const std::function<std::string(const Entry&)>& line) const {
    std::string text;
    std::size_t open = 0;
    for (const Entry& e : items_)
        if (e.Open() && open++ < kNamesShown) text += "\n" + e.item.name + ": " + line(e);
    if (open > kNamesShown) text += "\n... and " + std::to_string(open - kNamesShown) + " more.";
    return text;
}

std::string ReadBack::Report() const {
    std::size_t differ = 0, silent = 0;
    for (const Entry& e : items_)
        if (e.Open()) (e.agreed ? differ : silent) += 1;
    if (differ + silent == 0) return {};
    return std::to_string(differ + silent) + " value(s) in the unit may differ from what was sent (" +
           std::to_string(differ) + " read back different, " + std::to_string(silent) + " not confirmed):" +
           Lines([](const Entry& e) {
               return "sent " + AsShown(e.item, e.item.expected) +
                      (e.agreed ? ", the unit holds " + AsShown(e.item, e.got) : ", not confirmed");
           });
}

std::string ReadBack::Unanswered() const {
    return Lines([](const Entry& e) {
        if (e.heard.empty()) return std::string("no reply");
        std::string text = "answered ";
        for (std::size_t i = 0; i < e.heard.size(); ++i) text += (i == 0 ? "" : ", then ") + AsShown(e.item, e.heard[i]);
        return text + ", no two alike";
    });
}

}  // namespace pellivar
