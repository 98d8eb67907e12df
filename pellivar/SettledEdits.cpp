#include "pellivar/SettledEdits.h"

#include "pellivar/CTessikCommunicator.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace pellivar {

SettledEdits::SettledEdits(CTessikCommunicator& communicator, UnitLink& link, std::int64_t settleMs)
    : communicator_(communicator), link_(link), settleMs_(settleMs) {}

SettledEdits::~SettledEdits() { SetCurveExchange(nullptr); }

void SettledEdits::SetCurveExchange(GammaCurveExchange* exchange) {
    if (curves_ != nullptr) curves_->SetEditedHandler(nullptr);
    curves_ = exchange;
    if (curves_ != nullptr) curves_->SetEditedHandler([this](int curve) { return CurveEdited(curve); });
}

bool SettledEdits::CurveEdited(int curve) const {
    for (const auto& [k, p] : pending_)
        if (p.kind == Kind::Edit && p.curve == curve) return true;
    return std::any_of(checked_.begin(), checked_.end(),
                       [&](const Checked& c) { return c.kind == Kind::Edit && c.curve == curve && !c.handedOver; });
}

void SettledEdits::Edited(const std::string& key, Adder add, int curve, const std::string& send,
                          std::vector<Neighbour> others) {
    // Nothing reached a unit that is not there.
    if (!communicator_.GetPort().IsConnected()) return;
    const bool was = Busy();
    // A drag's earlier steps may have reached other sources than its last.
    std::vector<std::string> sends;
    const auto before = pending_.find(key);
    if (before != pending_.end()) sends = std::move(before->second.sends);
    if (!send.empty() && std::find(sends.begin(), sends.end(), send) == sends.end()) sends.push_back(send);
    pending_.insert_or_assign(key, Pending{Kind::Edit, std::move(add),
                                           platform::Deadline(communicator_.GetPort().clock(), settleMs_), curve,
                                           std::move(sends), std::move(others)});
    // The edit's own read-back judges the curve now.
    if (curve >= 0) pending_.erase(CurveKey(curve) + " retrieve");
    WithdrawSuperseded();
    if (!was && busy_) busy_();
}

void SettledEdits::ValueSent(SubscribedInt& value, std::string name, ReadBack::Shown shown,
                             const std::vector<Neighbour>& others) {
    const CommandSpec& c = value.Command();
    if (c.Prefix().empty()) return;
    const std::string set = c.BuildSet(value.Value());
    value.ForgetUnitValue();  // until the read-back confirms it
    Edited("value " + c.ReplyKey(),
           [name = std::move(name), set, query = c.BuildQuery(), shown = std::move(shown), &value](ReadBack& check) {
               check.AddSet(name, set, query, shown, &value);
           },
           -1, set, others);
}

void SettledEdits::PointSent(int curve, int index, const CGammaList& list, std::string curveName) {
    // A whole curve still to be read back takes the moved point with it.
    if (pending_.count(CurveKey(curve)) != 0) return CurveSent(curve, list, std::move(curveName));
    Edited(CurveKey(curve) + " point " + std::to_string(index),
           [curve, index, list, curveName = std::move(curveName)](ReadBack& check) {
               check.AddCurvePoint(curve, index, list, curveName);
           },
           curve);
}

void SettledEdits::CurveSent(int curve, const CGammaList& list, std::string curveName) {
    const std::string points = CurveKey(curve) + " point ";
    std::erase_if(pending_, [&](const auto& p) { return p.first.rfind(points, 0) == 0; });
    // Every point and the first slot past the end, which confirms the count.
    Edited(
        CurveKey(curve),
        [curve, list, curveName = std::move(curveName)](ReadBack& check) {
            check.AddCurve(curve, list, curveName, list.GetCount() + 1);
        },
        curve);
}

void SettledEdits::ValueReported(SubscribedInt& value, std::string name, const std::string& line) {
    if (!communicator_.GetPort().IsConnected()) return;
    const std::string replyKey = value.Command().ReplyKey();
    const std::string key = "value " + replyKey;
    if (replyKey.empty() || line.rfind(replyKey, 0) != 0) return;
    if (openedAfter_) {
        // Once a query asked since the opening is answered, or none is
        // awaited, no reply to one asked before can come.
        if (communicator_.QueriesAwaitingReply() > 0 && communicator_.AnsweredThrough() <= *openedAfter_) return;
        openedAfter_.reset();
    }
    // The unit's value may have changed since the round's answers.
    if (check_ && check_->Follows(replyKey)) {
        if (check_->Reported(replyKey) > 0) {
            lastQuery_ = communicator_.CommandsQueued();
            answered_ = false;
        }
        return;
    }
    const std::optional<int> said = ReadBack::NumberOf(line.substr(replyKey.size()));
    if (const auto waiting = pending_.find(key); waiting != pending_.end()) {
        if (waiting->second.kind == Kind::Edit) waiting->second.reportedSince = true;
        else waiting->second.said = said;  // asked once for the burst
        return;
    }
    if (AlreadyHeld(value, said)) return;
    const bool was = Busy();
    Pending p{Kind::Report, [name = std::move(name), &value](ReadBack& check) { check.AddQuery(name, value); },
              platform::Deadline(communicator_.GetPort().clock(), settleMs_)};
    p.reported = &value;
    p.said = said;
    pending_.emplace(key, std::move(p));
    if (!was && busy_) busy_();
}

void SettledEdits::CurvesReplaced(const std::vector<int>& curves) {
    const auto among = [&](int curve) { return std::find(curves.begin(), curves.end(), curve) != curves.end(); };
    std::erase_if(pending_, [&](const auto& p) { return p.second.curve >= 0 && among(p.second.curve); });
    for (Checked& c : checked_) {
        if (c.curve < 0 || !among(c.curve)) continue;
        c.handedOver = true;
        for (std::size_t i = c.first; i < c.last; ++i) check_->Withdraw(i);
    }
}

void SettledEdits::DocumentOpened() {
    pending_.clear();
    if (check_) {
        for (Checked& c : checked_) c.handedOver = true;
        for (std::size_t i = 0; i < check_->size(); ++i) check_->Withdraw(i);
    }
    openedAfter_ = communicator_.CommandsQueued();
}

// What the report said is what the page shows and the unit was confirmed to hold.
bool SettledEdits::AlreadyHeld(const SubscribedInt& value, std::optional<int> said) {
    return said && value.UnitValue() == said && value.Value() == *said;
}

bool SettledEdits::Superseded(const std::string& key) const {
    const auto p = pending_.find(key);
    if (p != pending_.end() && p->second.kind != Kind::Report) return true;
    // "curve 2 point 5" and "curve 2 retrieve" give way to "curve 2".
    if (key.rfind("curve ", 0) != 0) return false;
    const auto space = key.find(' ', 6);
    return space != std::string::npos && pending_.count(key.substr(0, space)) != 0;
}

std::string SettledEdits::Poll() {
    if (exchanges_ > 0) return {};
    if (!communicator_.GetPort().IsConnected()) {
        pending_.clear();
        if (check_) EndRound(false);
        return {};
    }
    if (check_) return Judge();
    Start();
    return {};
}

void SettledEdits::Start() {
    std::vector<std::string> settled;
    for (const auto& [key, p] : pending_)
        if (p.settles.expired()) settled.push_back(key);
    if (settled.empty()) return;
    check_ = std::make_unique<ReadBack>(link_);
    if (curves_ != nullptr) curves_->CheckBegins();
    for (const std::string& key : settled) {
        const std::size_t first = check_->size();
        const Pending& p = pending_.at(key);
        // A report the unit's value, confirmed since, already answers.
        if (p.kind == Kind::Report && AlreadyHeld(*p.reported, p.said)) continue;
        p.add(*check_);
        if (p.reportedSince)
            for (std::size_t i = first; i < check_->size(); ++i) check_->Reported(check_->item(i).key);
        checked_.push_back({key, p.kind, p.curve, first, check_->size()});
    }
    // Past the edits' own items: a newer edit withdraws them, not these.
    for (const std::string& key : settled) {
        const Pending& p = pending_.at(key);
        for (const Neighbour& n : p.others) check_->AddWatched(n.name(), *n.value, n.shown);
        for (const std::string& send : p.sends) check_->Sent(send);
    }
    for (const std::string& key : settled) pending_.erase(key);
    if (check_->QueueQueries() == 0) {
        EndRound(false);
        return;
    }
    lastQuery_ = communicator_.CommandsQueued();
    answered_ = false;
}

void SettledEdits::WithdrawSuperseded() {
    if (!check_) return;
    for (const Checked& c : checked_)
        if (Superseded(c.key))
            for (std::size_t i = c.first; i < c.last; ++i) check_->Withdraw(i);
    // Another source's value edited since it was taken to be watched: its
    // page no longer shows what this round would put back.
    for (std::size_t i = 0; i < check_->size(); ++i) {
        const auto p = pending_.find("value " + check_->item(i).key);
        if (p != pending_.end() && p->second.kind == Kind::Edit) check_->Withdraw(i);
    }
}

// A round is judged once every reply is in. A reply lost on the way is
// given up by the communicator when a later query is answered or asked
// again, or the last when only late or damaged lines come; either way its
// number passes the round's last. The replies it has
// judged are still on their way to the subscriptions then: the round is
// judged at the step after. A reply that may still come late (a query asked
// twice) would be taken for the next round's: that waits too.
std::string SettledEdits::Judge() {
    if (communicator_.QueriesAwaitingReply() != 0) {
        answered_ = false;
        return {};
    }
    if (check_->Awaited() > 0) {
        if (communicator_.SettledThrough() < lastQuery_) return {};
        if (!answered_) {
            answered_ = true;
            return {};
        }
    }
    WithdrawSuperseded();
    if (check_->Settle()) {
        check_->QueueResends();
        check_->QueueQueries();
        lastQuery_ = communicator_.CommandsQueued();
        answered_ = false;
        return {};
    }
    std::string report = check_->Report();
    if (!report.empty()) report = std::string(check_->NotTaken() > 0 ? kNotTakenText : kUnconfirmedText) + "\n" + report;
    const std::string unread = UnreadReport();
    if (!unread.empty()) report += (report.empty() ? "" : "\n") + unread;
    return report + EndRound(true);
}

std::string SettledEdits::UnreadReport() const {
    const std::size_t unread = check_->Unread();
    if (unread == 0) return {};
    bool values = false, curves = false;
    for (const Checked& c : checked_)
        for (std::size_t i = c.first; i < c.last; ++i)
            if (check_->Unread(i)) (c.curve >= 0 ? curves : values) = true;
    char head[256];
    std::snprintf(head, sizeof head, kUnreadFormat, unread, check_->Rounds());
    std::string text = head + check_->Unanswered();
    if (values) text += std::string("\n") + kGetAgainText;
    if (curves) text += std::string("\n") + kRetrieveAgainText;
    return text;
}

std::string SettledEdits::EndRound(bool request) {
    std::vector<int> retrieve;
    std::string kept;
    for (const Checked& c : checked_) {
        if (c.handedOver) continue;
        if (c.kind == Kind::Retrieval) {
            if (curves_ != nullptr && !Superseded(c.key)) curves_->TakeRetrieved(c.curve, &kept);
            continue;
        }
        if (c.curve < 0 || !request || Superseded(c.key)) continue;
        bool open = false;
        for (std::size_t i = c.first; i < c.last; ++i)
            open = open || (check_->state(i) != ReadBack::State::Confirmed && check_->state(i) != ReadBack::State::Withdrawn);
        if (open && std::find(retrieve.begin(), retrieve.end(), c.curve) == retrieve.end()) retrieve.push_back(c.curve);
    }
    check_.reset();
    if (curves_ != nullptr) curves_->CheckEnds();
    checked_.clear();
    // The unit holds another curve than the page: the page is to show the
    // unit's, read through a check of its own (which retrieves no further).
    for (const int curve : retrieve) {
        if (curves_ == nullptr) break;
        if (CurveEdited(curve)) continue;  // a newer edit's read-back decides
        pending_.emplace(CurveKey(curve) + " retrieve",
                         Pending{Kind::Retrieval,
                                 [this, curve](ReadBack& check) {
                                     if (curves_ != nullptr) curves_->RequestCurve(check, curve);
                                 },
                                 platform::Deadline(communicator_.GetPort().clock(), 0), curve});
    }
    return kept;
}

}  // namespace pellivar
