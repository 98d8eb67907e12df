#include "pellivar/ReadBack.h"

#include "pellivar/CTessikCommunicator.h"
#include "pellivar/GammaCurveCommands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace pellivar {

namespace {

// A decimal number and nothing else.
bool asNumber(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<int> ReadBack::NumberOf(const std::string& text) {
    long long n = 0;
    if (!asNumber(text, n) || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

ReadBack::ReadBack(UnitLink& link) : link_(link) {}

ReadBack::Item ReadBack::NewItem(std::string name, const std::string& query) {
    Item item;
    item.name = std::move(name);
    item.query = query;
    item.key = CTessikCommunicator::ReplyKeyOfQuery(query);
    return item;
}

ReadBack::Item ReadBack::CurveItem(int curve, int index, const std::string& curveName) {
    Item item = NewItem(curveName + ", point " + std::to_string(index + 1), GammaCurveCommands::QueryCommand(curve, index));
    item.curvePoint = true;
    return item;
}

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
    Item item = NewItem(std::move(name), query);
    item.expected = set.substr(key.size() + 1);
    item.resend = {set};
    item.shown = std::move(shown);
    item.value = value;
    AddItem(std::move(item), Kind::Sent);
}

void ReadBack::AddWatched(std::string name, SubscribedInt& value, Shown shown) {
    const CommandSpec& c = value.Command();
    if (c.Prefix().empty()) return;
    const std::size_t before = items_.size();
    AddQuery(std::move(name), value);
    if (items_.size() == before) return;
    Entry& e = items_.back();
    e.item.shown = std::move(shown);
    e.kind = Kind::Watched;
    e.state = State::Confirmed;  // nothing to ask until a send reaches it
}

// A set command sets the value whose set start ("fes9") begins what the
// unit hears, when more follows. With one of the command's first bytes
// lost, that start can be another value's, and what follows it is the
// value set there ("fes091" heard as "fes91": source 9, "1").
void ReadBack::Sent(const std::string& command) {
    // The value the command sets as it was sent, if the check has it.
    std::string sender;
    for (const std::size_t length : setStartLengths_) {
        const auto own = bySetStart_.find(command.substr(0, length));
        if (command.size() > length && own != bySetStart_.end()) sender = items_[own->second].item.name;
    }
    for (const std::size_t length : setStartLengths_) {
        if (command.size() < length + 2) continue;
        for (std::size_t lost = 0; lost <= length; ++lost) {
            // The first `length` bytes the unit hears with byte `lost` gone.
            const std::string heard = command.substr(0, lost) + command.substr(lost + 1, length - lost);
            const auto it = bySetStart_.find(heard);
            if (it == bySetStart_.end()) continue;
            Entry& e = items_[it->second];
            if (e.state == State::Withdrawn) continue;
            if (e.kind == Kind::Watched) {
                e.kind = Kind::Reached;
                e.before = e.item.value->UnitValue();
                e.item.value->ForgetUnitValue();
                // Held before, it is confirmed still held as a sent value is.
                if (e.before) e.item.expected = std::to_string(*e.before);
            }
            // Judged again as reached (PutBack stays checked as sent).
            if (e.kind == Kind::Suspect) e.kind = Kind::Reached;
            if (e.kind == Kind::Reached || e.kind == Kind::PutBack) {
                const std::string value = command.substr(length + 1);
                if (std::find(e.reach.begin(), e.reach.end(), value) == e.reach.end()) e.reach.push_back(value);
                if (!sender.empty() && sender != e.item.name &&
                    std::find(e.reachedBy.begin(), e.reachedBy.end(), sender) == e.reachedBy.end())
                    e.reachedBy.push_back(sender);
            }
            if (e.state == State::Confirmed) {
                e.state = State::Unchecked;
                e.heard.clear();
            }
        }
    }
}

void ReadBack::AddItem(Item item, Kind kind) {
    const std::string key = item.key;
    if (key.empty() || byKey_.count(key) != 0) return;
    byKey_[key] = items_.size();
    if (std::find(keyLengths_.begin(), keyLengths_.end(), key.size()) == keyLengths_.end()) {
        keyLengths_.push_back(key.size());
        std::sort(keyLengths_.rbegin(), keyLengths_.rend());  // the longest key first
    }
    prefixes_.insert(key.substr(0, 2));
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
    entry.kind = kind;
    items_.push_back(std::move(entry));
}

void ReadBack::AddValue(std::string name, SubscribedInt& value, Shown shown) {
    const CommandSpec& c = value.Command();
    if (c.Prefix().empty()) return;
    AddSet(std::move(name), c.BuildSet(value.Value()), c.BuildQuery(), std::move(shown), &value);
}

void ReadBack::AddQuery(std::string name, SubscribedInt& value) {
    Item item = NewItem(std::move(name), value.Command().BuildQuery());
    item.value = &value;
    AddItem(std::move(item), Kind::Retrieved);
}

void ReadBack::AddQuery(std::string name, const std::string& query, Told told) {
    Item item = NewItem(std::move(name), query);
    item.told = std::move(told);
    AddItem(std::move(item), Kind::Retrieved);
}

void ReadBack::AddCurve(int curve, const CGammaList& list, const std::string& curveName, int slots) {
    const int count = list.GetCount();
    for (int i = 0; i < std::min(slots, GammaCurveCommands::kSlots); ++i) {
        if (i < count) {
            AddCurvePoint(curve, i, list, curveName);
            continue;
        }
        Item item = CurveItem(curve, i, curveName);
        item.expected = "AAAAAA";
        item.resend = {GammaCurveCommands::EndCommand(curve, count)};
        AddItem(std::move(item), Kind::Sent);
    }
}

void ReadBack::AddCurvePoint(int curve, int index, const CGammaList& list, const std::string& curveName) {
    const CGammaPoint* p = list.GetAt(index);
    if (p == nullptr || index >= GammaCurveCommands::kSlots) return;
    Item item = CurveItem(curve, index, curveName);
    const std::string point = GammaCurveCommands::PointCommand(curve, index, *p);
    item.expected = point.substr(item.key.size() + 1);
    item.resend = {point, GammaCurveCommands::EndCommand(curve, list.GetCount())};
    AddItem(std::move(item), Kind::Sent);
}

void ReadBack::AddCurveQuery(int curve, const std::string& curveName, Told told) {
    for (int i = 0; i < GammaCurveCommands::kSlots; ++i) {
        Item item = CurveItem(curve, i, curveName);
        item.told = told;
        item.curve = curve;
        item.slot = i;
        AddItem(std::move(item), Kind::Retrieved);
    }
}

// A value sent (again) on a line that loses bytes is asked so often that
// the answers can also agree on what the unit holds instead.
std::size_t ReadBack::Wanted(const Entry& e) const {
    if (!e.Retrieved() && e.heard.empty() && lossSeen_ && (e.state == State::Differs || e.state == State::NoReply))
        return NeedAlike();
    // Sent, or known and so far answered as known: as a sent value.
    const bool asSent = !e.Retrieved() || AsExpected(e);
    const std::size_t need = asSent ? NeedSent() : NeedAlike();
    const std::size_t have = asSent ? Alike(e, e.item.expected) : Best(e).second;
    return have >= need ? 1 : need - have;
}

std::size_t ReadBack::QueueQueries() {
    order_.clear();
    std::size_t queued = 0;
    int lead = -1;  // the curve whose retrieval began on a fresh command this round
    for (Entry& e : items_) {
        e.asked = e.Open();
        e.times = 0;
        e.answers = 0;
        if (!e.asked) continue;
        if (e.Retrieved() && e.item.curve >= 0 && e.item.curve != lead) {
            link_.UpdateUnitWithString("\n");
            lead = e.item.curve;
        }
        // Once the line has lost a byte, a value still short of answers
        // after a round gets a spare query in the next (one answer of two
        // gets two queries, not one), and the last round asks every value
        // once more than needed: one lost reply then leaves no value short.
        const bool spare = rounds_ == kMaxResends || (lossSeen_ && rounds_ > 0);
        e.times = Wanted(e) + (spare ? 1 : 0);
        for (std::size_t i = 0; i < e.times; ++i) {
            link_.UpdateUnitWithString(e.item.query);
            order_.push_back(static_cast<std::size_t>(&e - items_.data()));
        }
        ++queued;
    }
    return queued;
}

// A retrieved value the unit is known to have held, answered only so.
bool ReadBack::AsExpected(const Entry& e) {
    return e.Retrieved() && !e.item.expected.empty() &&
           std::all_of(e.heard.begin(), e.heard.end(), [&](const std::string& h) { return SameText(e.item, h, e.item.expected); });
}

void ReadBack::Judge(Entry& e) {
    if (e.heard.empty()) {
        e.state = State::NoReply;
        e.agreed = false;
        return;
    }
    const auto [best, alike] = Best(e);
    if (e.Retrieved()) {
        if (AsExpected(e) && Alike(e, e.item.expected) >= NeedSent()) Confirm(e, e.item.expected);
        else if (alike >= NeedAlike()) Confirm(e, best);
        else e.state = State::Unsettled;
        return;
    }
    if (Alike(e, e.item.expected) >= NeedSent()) {
        e.state = State::Confirmed;
        e.agreed = false;
        e.got = e.item.expected;
        Tell(e, e.item.expected);
        return;
    }
    // The unit holds something else when enough answers agree on it; one
    // more answer settles a value last heard as sent, else it is sent again.
    e.agreed = !SameText(e.item, best, e.item.expected) && alike >= NeedAlike();
    e.got = e.agreed ? best : e.heard.back();
    e.state = SameText(e.item, e.heard.back(), e.item.expected) ? State::Unsettled : State::Differs;
}

void ReadBack::Confirm(Entry& e, const std::string& text) {
    e.got = text;
    e.agreed = false;
    if (e.kind == Kind::Reached) {
        const std::optional<int> held = NumberOf(text);
        const bool reachable = std::any_of(e.reach.begin(), e.reach.end(),
                                           [&](const std::string& r) { return SameText(e.item, r, text); });
        if (held && reachable && e.before != held) {
            if (e.before) {
                // Put back as the unit held it before the send.
                const std::string set = e.item.value->Command().BuildSet(*e.before);
                e.kind = Kind::PutBack;
                e.item.expected = set.substr(e.item.key.size() + 1);
                e.item.resend = {set};
                e.agreed = true;
                e.state = State::Differs;
                return;
            }
            e.kind = Kind::Suspect;
            e.pageShowed = e.item.value->Value();
        }
    }
    e.state = State::Confirmed;
    Tell(e, text);
    if (e.item.curve >= 0 && SameText(e.item, text, "AAAAAA")) WithdrawPastTheEnd(e);
}

void ReadBack::WithdrawPastTheEnd(const Entry& end) {
    for (Entry& e : items_)
        if (e.Retrieved() && e.item.curve == end.item.curve && e.item.slot > end.item.slot && e.Open())
            e.state = State::Withdrawn;
}

bool ReadBack::Settle() {
    // A query that went without its answer: the line lost a byte.
    for (const Entry& e : items_)
        if (e.asked && e.Open() && e.answers < e.times) lossSeen_ = true;
    for (Entry& e : items_)
        if (e.asked && e.Open()) Judge(e);
    for (Entry& e : items_) e.asked = false;
    ++rounds_;
    const bool more = Outstanding() > 0 && rounds_ <= kMaxResends;
    // The last round: what the unit holds otherwise than sent is shown as it is.
    if (!more)
        for (const Entry& e : items_)
            if (e.Open() && e.agreed) Tell(e, e.got);
    return more;
}

std::size_t ReadBack::QueueResends() {
    std::vector<std::size_t> resent;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Entry& e = items_[i];
        if (!e.Open() || e.item.resend.empty() || (e.state != State::Differs && e.state != State::NoReply)) continue;
        for (const std::string& command : e.item.resend) link_.UpdateUnitWithString(command);
        e.heard.clear();  // what the unit said before no longer holds
        resent.push_back(i);
    }
    // What the commands sent again could have reached with a byte lost is
    // read again (also the values just sent, which stay open).
    for (const std::size_t i : resent)
        for (const std::string& command : std::vector<std::string>(items_[i].item.resend)) Sent(command);
    return resent.size();
}

std::size_t ReadBack::Outstanding() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const Entry& e) { return e.Open(); }));
}

std::size_t ReadBack::Awaited() const {
    return static_cast<std::size_t>(std::count_if(
        items_.begin(), items_.end(), [](const Entry& e) { return e.asked && e.answers < e.times; }));
}

bool ReadBack::Follows(const std::string& key) const {
    const auto it = byKey_.find(key);
    return it != byKey_.end() && items_[it->second].Open();
}

std::size_t ReadBack::Reported(const std::string& key) {
    const auto it = byKey_.find(key);
    if (it == byKey_.end() || !items_[it->second].Open()) return 0;
    Entry& e = items_[it->second];
    // The unit's own change wins: nothing of the edit is sent again, and no
    // neighbour is put back over it.
    e.kind = Kind::Retrieved;
    e.item.expected.clear();
    e.item.resend.clear();
    e.reach.clear();
    e.reachedBy.clear();
    e.before.reset();
    e.heard.clear();
    e.got.clear();
    e.agreed = false;
    if (e.state != State::Unchecked) e.state = State::Unsettled;
    if (!e.asked) return 0;  // asked with the next round
    // Its queries still out are answered after the report; the round waits
    // for as many more as a retrieved value needs.
    const std::size_t out = static_cast<std::size_t>(std::count(order_.begin(), order_.end(), it->second));
    const std::size_t wanted = Wanted(e);
    const std::size_t more = wanted > out ? wanted - out : 0;
    for (std::size_t i = 0; i < more; ++i) {
        link_.UpdateUnitWithString(e.item.query);
        order_.push_back(it->second);
    }
    e.times = out + more;
    e.answers = 0;
    return more;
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

bool ReadBack::Parses(const Item& item, const std::string& text) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (item.curvePoint) return text.size() == 6 && std::all_of(text.begin(), text.end(), hex);
    long long n = 0;
    if (item.value != nullptr) return asNumber(text, n);
    return !text.empty() && std::all_of(text.begin(), text.end(), hex);
}

std::size_t ReadBack::Alike(const Entry& e, const std::string& text) {
    const auto same = std::count_if(e.heard.begin(), e.heard.end(),
                                    [&](const std::string& h) { return SameText(e.item, h, text); });
    const auto longer = [&](const std::string& h) {
        if (h.size() != text.size() + 1 || SameText(e.item, h, text)) return false;
        for (std::size_t lost = 0; lost < h.size(); ++lost)
            if (SameText(e.item, h.substr(0, lost) + h.substr(lost + 1), text)) return true;
        return false;
    };
    return std::any_of(e.heard.begin(), e.heard.end(), longer) ? 0 : static_cast<std::size_t>(same);
}

std::pair<std::string, std::size_t> ReadBack::Best(const Entry& e) {
    std::pair<std::string, std::size_t> best{e.heard.empty() ? std::string() : e.heard.back(), 0};
    for (const std::string& h : e.heard) {
        const std::size_t n = Alike(e, h);
        if (n > best.second) best = {h, n};
    }
    return best;
}

void ReadBack::Tell(const Entry& e, const std::string& text) {
    if (e.item.value != nullptr) {
        if (const std::optional<int> held = NumberOf(text)) e.item.value->SetUnitValue(*held);
        e.item.value->OnReply(e.item.key + text);
    } else if (e.item.told) {
        e.item.told(e.item.key + text);
    }
}

// The longest key that begins the line names the value; its answers are
// kept until the round's end judges them. An answer that differs from
// another, or from what was sent, a line the check cannot read, and one of
// its commands that no key matches, show that the line loses bytes.
void ReadBack::OnControlRequestCompleted(const std::string& reply) {
    std::string line = reply;
    while (!line.empty() && (line.back() == '\r' || line.back() == ';')) line.pop_back();
    if (line.find('?') != std::string::npos) return;  // a query echoed back
    for (const std::size_t length : keyLengths_) {
        if (line.size() < length) continue;
        const auto it = byKey_.find(line.substr(0, length));
        if (it == byKey_.end()) continue;
        Entry& e = items_[it->second];
        if (e.state == State::Withdrawn) return;
        const std::string text = line.substr(length);
        // Unasked: another check's reply, or the unit's report of a change
        // (a reply that lost its channel leaves its own query unanswered).
        if (!e.asked) return;
        // The key alone, or no value of its kind: a reply the line changed.
        if (!Parses(e.item, text)) {
            lossSeen_ = true;
            return;
        }
        // The unit answers in order. A reply for a query further on than
        // the next passes the replies of those before it, lost on the way,
        // and uses up their queries up to its own, so one lost reply does
        // not make the round's later replies count for nothing. But it may
        // also be the reply of one of the first few it passes, with a byte
        // lost ("fv151" heard as "fv51", source 5's), or a line the unit
        // sent of itself (a report): then it is no answer, and it uses up
        // only the queries up to the first of that value's, whose reply it
        // is: the replies of the values after it are still to come.
        auto at = order_.begin();
        auto run = order_.begin();  // the first query of the value at `at`
        std::size_t passed = 0;     // values whose queries it passes
        for (; at != order_.end() && *at != it->second; ++at) {
            if (at + 1 != order_.end() && at[1] == *at) continue;  // the same value asked again
            if (++passed > kReplyWindow) return;
            if (passed <= kImpostorWindow && CouldBeDamaged(items_[*at], line)) {
                order_.erase(order_.begin(), run + 1);
                lossSeen_ = true;
                return;
            }
            run = at + 1;
        }
        if (at == order_.end()) return;
        order_.erase(order_.begin(), at + 1);
        const bool differs = e.Retrieved() ? std::any_of(e.heard.begin(), e.heard.end(),
                                                         [&](const std::string& h) { return !SameText(e.item, h, text); })
                                           : !SameText(e.item, e.item.expected, text);
        if (differs) lossSeen_ = true;
        if (e.heard.size() < kAnswersKept) e.heard.push_back(text);
        e.got = text;
        ++e.answers;
        return;
    }
    if (line.size() >= 2 && prefixes_.count(line.substr(0, 2)) != 0) lossSeen_ = true;
}

bool ReadBack::CouldBeDamaged(const Entry& e, const std::string& line) const {
    const std::string& key = e.item.key;
    const bool known = !e.Retrieved() || (!e.item.expected.empty() && AsExpected(e));
    if (known) {
        // Its reply, one byte longer than the line, with one byte lost.
        const std::string reply = key + e.item.expected;
        if (reply.size() != line.size() + 1) return false;
        for (std::size_t lost = 0; lost < reply.size(); ++lost)
            if (reply.compare(0, lost, line, 0, lost) == 0 && reply.compare(lost + 1, std::string::npos, line, lost) == 0)
                return true;
        return false;
    }
    // A value not known: its key with one byte lost, then a text of its
    // kind, or its whole key and a text of its kind with a byte lost.
    for (std::size_t lost = 0; lost < key.size(); ++lost) {
        const std::string heard = key.substr(0, lost) + key.substr(lost + 1);
        if (line.size() > heard.size() && line.compare(0, heard.size(), heard) == 0 &&
            Parses(e.item, line.substr(heard.size())))
            return true;
    }
    if (line.size() < key.size() || line.compare(0, key.size(), key) != 0) return false;
    const std::string rest = line.substr(key.size());
    if (e.item.curvePoint) return rest.size() == 5 && std::all_of(rest.begin(), rest.end(), [](char c) {
                                      return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                                  });
    return rest.empty() || Parses(e.item, rest);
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

std::string ReadBack::Lines(const std::function<bool(const Entry&)>& which,
                            const std::function<std::string(const Entry&)>& line) const {
    std::string text;
    std::size_t open = 0;
    for (const Entry& e : items_)
        if (e.Open() && which(e) && open++ < kNamesShown) text += "\n" + e.item.name + ": " + line(e);
    if (open > kNamesShown) text += "\n... and " + std::to_string(open - kNamesShown) + " more.";
    return text;
}

std::string ReadBack::Answers(const Entry& e, std::size_t needed) {
    if (e.heard.empty()) return "no reply";
    std::string text = "answered ";
    std::size_t most = 0;
    for (std::size_t i = 0; i < e.heard.size(); ++i) {
        text += (i == 0 ? "" : ", then ") + AsShown(e.item, e.heard[i]);
        most = std::max(most, static_cast<std::size_t>(std::count_if(
                                  e.heard.begin(), e.heard.end(),
                                  [&](const std::string& h) { return SameText(e.item, h, e.heard[i]); })));
    }
    if (most < 2) return text + ", no two alike";
    // Once the line has lost bytes two answers alike may both have lost one.
    if (most < needed)
        return text + ", only " + std::to_string(most) + " alike of the " + std::to_string(needed) + " needed";
    return text + ", one the other with a byte lost";
}

std::string ReadBack::ReachedBy(const Entry& e) {
    std::string names;
    for (std::size_t i = 0; i < e.reachedBy.size(); ++i)
        names += (i == 0 ? "" : i + 1 == e.reachedBy.size() ? " or " : ", ") + e.reachedBy[i];
    return names.empty() ? "a change sent with a byte lost may have reached it"
                         : "a change to " + names + " may have reached it";
}

std::string ReadBack::ReportLine(const Entry& e) const {
    if (e.Retrieved()) return ReachedBy(e) + "; not confirmed, " + Answers(e, NeedAlike());
    const std::string sent = e.kind == Kind::PutBack ? ReachedBy(e) + "; put back to " : "sent ";
    return sent + AsShown(e.item, e.item.expected) + (e.agreed ? ", the unit holds " + AsShown(e.item, e.got) : ", not confirmed");
}

std::size_t ReadBack::NotTaken() const {
    return static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](const Entry& e) { return e.Open() && e.AboutASend() && e.agreed; }));
}

std::string ReadBack::Report() const {
    std::size_t unconfirmed = 0;
    for (const Entry& e : items_)
        if (e.Open() && e.AboutASend() && !e.agreed) ++unconfirmed;
    const std::size_t differ = NotTaken();
    const auto line = [this](const Entry& e) { return ReportLine(e); };
    std::string text;
    if (differ > 0)
        text = std::to_string(differ) + " value(s) read back different from what was sent:" +
               Lines([](const Entry& e) { return e.AboutASend() && e.agreed; }, line);
    if (unconfirmed > 0)
        text += (text.empty() ? "" : "\n") + std::to_string(unconfirmed) +
                " value(s) could not be confirmed (their answers did not agree, or did not come):" +
                Lines([](const Entry& e) { return e.AboutASend() && !e.agreed; }, line);
    std::string suspects;
    std::size_t count = 0;
    for (const Entry& e : items_)
        if (e.kind == Kind::Suspect && e.state == State::Confirmed && count++ < kNamesShown)
            suspects += "\n" + e.item.name + ": the unit holds " + AsShown(e.item, e.got) + ", the page showed " +
                        AsShown(e.item, std::to_string(e.pageShowed));
    if (count == 0) return text;
    if (count > kNamesShown) suspects += "\n... and " + std::to_string(count - kNamesShown) + " more.";
    return text + (text.empty() ? "" : "\n") + std::to_string(count) +
           " other value(s) may have been set by a byte lost on the line; what the unit held before is not known:" +
           suspects;
}

std::size_t ReadBack::Unread() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const Entry& e) { return e.Unread(); }));
}

std::string ReadBack::Unanswered() const {
    return Lines([](const Entry& e) { return e.Unread(); },
                 [this](const Entry& e) { return Answers(e, NeedAlike()); });
}

}  // namespace pellivar
