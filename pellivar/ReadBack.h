#pragma once

#include "pellivar/CGammaList.h"
#include "pellivar/SHItem.h"
#include "pellivar/SubscribedInt.h"
#include "pellivar/UnitLink.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellivar {

// What the processor holds, read with the program's own queries. The
// processor acknowledges nothing it is sent, and a byte lost on the line
// turns "fas03" into "as03" (ignored) or "fPs115" into "fPs15" (the wrong
// value): only asking shows what arrived. A reply has no check of its own
// either: "fe0100" that lost a digit reads "fe010", and "fe019" that lost
// its channel character reads as source 1's "fe19". So a value heard is
// taken as the unit's only when one lost byte cannot have made it: an
// answer equal to what was sent, or two answers that agree (and no other
// answer is the same with one more byte, which the line may have lost from
// both). Once the check has seen the line lose or change a byte, every
// value of it needs one answer more: two equal to what was sent, or three
// that agree, since two answers may each have lost a byte and still agree.
// An answer that no query of this check awaits changes nothing.
//
// This is the one place that decides when a value heard is the unit's and
// what a send could have reached. Bulk sends (Load, Advanced Upload), Get,
// Retrieve, the read-back of single edits and the values the unit reports
// changed all run their rounds through it: each round asks what is still
// open, a value that came back different or not at all is sent again (at
// most kMaxResends times), and whatever is still open after the last round
// is named to the user. The answers of a round are judged at its end, by
// the rule in force then; a value the unit confirmed enters its page (the
// SubscribedInt given with it, or the Told callback), and the pages' values
// take no reply any other way.
class ReadBack final : public ReplyWindow {
public:
    // A reply's text (after the key) as the user reads the value.
    using Shown = std::function<std::string(const std::string& text)>;
    // Told a reply line the unit confirmed, for what is no SubscribedInt.
    using Told = std::function<void(const std::string& line)>;
    // What an entry is, and what the check holds its answers against.
    // Sent: the value sent, which one answer equal to it confirms on a
    // clean line. Retrieved: nothing sent, answers that agree confirm what
    // the unit holds (a known value, `expected`, is confirmed as a sent
    // one). Watched: another value a send may reach with a byte lost, not
    // asked until one could have (AddWatched). Reached: a watched value a
    // send could have reached, retrieved. PutBack: a reached value the unit
    // holds at a value the send could have set, sent back as the unit held
    // it before, then checked as sent. Suspect: a reached value confirmed at
    // a value the send could have set, with nothing known of before.
    enum class Kind { Sent, Retrieved, Watched, Reached, PutBack, Suspect };
    struct Item {
        std::string name;     // as the pages name the value
        std::string query;    // without "\n"
        std::string key;      // the reply begins with it
        std::string expected; // the reply's text after the key (of a retrieved value: what the unit is known to hold)
        std::vector<std::string> resend;
        bool curvePoint = false;  // the texts are "xxxyyy" in hex, or "AAAAAA" past the end
        Shown shown;              // empty: the text as it came
        SubscribedInt* value = nullptr;  // the page's value, told what the unit confirmed
        Told told;                       // else this, if any
        int curve = -1;  // a retrieved curve's slot: its curve and index
        int slot = -1;
    };
    // Unsettled: answers came, too few of them alike.
    // Withdrawn: no longer checked (a newer edit of the value replaced it).
    enum class State { Unchecked, Confirmed, Differs, Unsettled, NoReply, Withdrawn };

    // How often a value is sent again (or asked again) before it is reported.
    static constexpr int kMaxResends = 3;
    // How many answers of one value are kept to compare.
    static constexpr std::size_t kAnswersKept = 12;
    // A reply answers a query of one of the next kReplyWindow values of the
    // round (the replies to those before it lost); it is no answer when one
    // of the first kImpostorWindow values it passes could have given it
    // with a byte lost (CouldBeDamaged), and then uses up the queries only
    // up to that value's.
    static constexpr std::size_t kReplyWindow = 8;
    static constexpr std::size_t kImpostorWindow = 3;
    // How many values a report names before it only counts the rest.
    static constexpr std::size_t kNamesShown = 12;

    explicit ReadBack(UnitLink& link);
    ~ReadBack() override;
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    // An item from a set command "<pp>s<ch><value>" and its query
    // "<pp>?<ch>": the reply "<pp><ch><value>" is expected.
    void AddSet(std::string name, const std::string& set, const std::string& query, Shown shown = {},
                SubscribedInt* value = nullptr);
    void AddValue(std::string name, SubscribedInt& value, Shown shown = {});
    // Another value that a send may reach with one byte lost ("fes091"
    // heard as "fes91" sets source 9 to 1): left alone until a send told
    // with Sent(), or one sent again, could have reached it; then it is
    // retrieved. Its page takes what the unit holds, unless that is a value
    // such a send could have set there: then it is put back as the unit
    // held it before the send, where that is known (what the unit last
    // confirmed, SubscribedInt::UnitValue), and otherwise named in the
    // report. A key already checked is not watched again.
    void AddWatched(std::string name, SubscribedInt& value, Shown shown = {});
    // A command sent to the unit (before the check, or sent again by it):
    // the confirmed values it could have reached with one byte lost, the
    // watched ones among them, are asked at the next round.
    void Sent(const std::string& command);
    // A value to be retrieved: its query, answered by any reply.
    void AddQuery(std::string name, SubscribedInt& value);
    void AddQuery(std::string name, const std::string& query, Told told);
    // The first `slots` slots of a curve as it was sent (named "<curveName>,
    // point <n>" from 1): a point below the count, the "past the end"
    // answer above it. A slot that differs sends the point and the curve's
    // end again.
    void AddCurve(int curve, const CGammaList& list, const std::string& curveName, int slots);
    // One point of a curve as it was sent.
    void AddCurvePoint(int curve, int index, const CGammaList& list, const std::string& curveName);
    // A curve to be retrieved, every slot: `told` gets each slot's line the
    // unit confirmed. The slots past the first one confirmed "past the end"
    // are not needed and are withdrawn. The curve's queries go out after an
    // empty line, so the unit begins them on a fresh command.
    void AddCurveQuery(int curve, const std::string& curveName, Told told);

    std::size_t size() const { return items_.size(); }
    const Item& item(std::size_t i) const { return items_[i].item; }
    State state(std::size_t i) const { return items_[i].state; }
    // The reply text the unit gave last (after the key), empty without one.
    const std::string& got(std::size_t i) const { return items_[i].got; }
    // The check still follows the value of this reply key (not confirmed).
    bool Follows(const std::string& key) const;
    // The line has lost or changed a byte during this check.
    bool LossSeen() const { return lossSeen_; }
    // Rounds settled so far.
    int Rounds() const { return rounds_; }

    // Queues the query of every value not yet confirmed, as often as the
    // rule in force still needs answers of it (so that a clean line
    // confirms it in one round), once more after a round once the line has
    // lost a byte, and in the last round; the replies that come until
    // Settle() decide. Returns how many values were asked.
    std::size_t QueueQueries();
    // The round's replies are in (its end marker came back): its answers
    // are judged, the confirmed values enter their pages, and a value that
    // gave no reply stays open. True when values are still open and rounds
    // are left: the caller then runs another round (QueueResends,
    // QueueQueries). At the last round's end the pages of values the unit
    // holds otherwise than sent take the unit's value.
    bool Settle();
    // Queues the commands of every value that differs or gave no reply;
    // returns how many values are sent again. A command that loses one byte
    // on the way can become another value's set ("fXsd101" turns into
    // "fXs101", source 1's): such values are read back again too.
    std::size_t QueueResends();

    // The unit reported the value of this reply key changed since it
    // answered (a line no query awaited): those answers no longer decide
    // it. It is retrieved from here on (nothing is sent for it again), and
    // asked again at once when its round's queries are out. Returns how
    // many queries were queued; none for a key the check does not follow.
    std::size_t Reported(const std::string& key);

    // A reply's text as a decimal number and nothing else.
    static std::optional<int> NumberOf(const std::string& text);

    // Values not confirmed (different, unanswered or never asked).
    std::size_t Outstanding() const;
    // Values asked in the current round that have had fewer answers than
    // queries yet.
    std::size_t Awaited() const;
    // Values the check no longer follows: they count as neither confirmed
    // nor outstanding, are neither asked nor sent again, and tell their
    // page nothing more.
    void Withdraw(std::size_t i);
    // What a send concerns: empty when every value sent (or put back, or
    // reached by a send) is confirmed and no watched value may have been
    // set by a lost byte; otherwise the values the unit answered otherwise
    // than sent, with how many, then those that could not be confirmed (a
    // value only reached named as such), then those watched values. Values
    // only retrieved are not in it (Unread, Unanswered).
    std::string Report() const;
    // Values the unit answered otherwise than sent (its answers agree).
    std::size_t NotTaken() const;
    // Values only retrieved (nothing sent for them) that are not confirmed;
    // whether value i is one.
    std::size_t Unread() const;
    bool Unread(std::size_t i) const { return i < items_.size() && items_[i].Unread(); }
    // Those values, one line each ("\n<name>: no reply", or the answers
    // that did not agree), the first kNamesShown of them.
    std::string Unanswered() const;

    void OnControlRequestCompleted(const std::string& reply) override;

private:
    struct Entry {
        Item item;
        State state = State::Unchecked;
        bool asked = false;         // queried in the current round...
        std::size_t times = 0;      // ...so many times
        std::size_t answers = 0;    // and answered so often
        Kind kind = Kind::Sent;
        std::string got;
        std::vector<std::string> heard;  // the answers since the value was last sent, oldest first
        // got is the unit's value (its answers agree), though not the one
        // sent: a sent value that differs, or one to be put back.
        bool agreed = false;
        // Reached, PutBack, Suspect: what the unit held before the send (as
        // far as known), the values the sends could have set, and the
        // names of the values whose sends could have reached it.
        std::optional<int> before;
        std::vector<std::string> reach;
        std::vector<std::string> reachedBy;
        // Suspect: what its page showed.
        int pageShowed = 0;
        bool Open() const { return state != State::Confirmed && state != State::Withdrawn; }
        // Its answers are held against nothing sent.
        bool Retrieved() const { return kind != Kind::Sent && kind != Kind::PutBack; }
        // A send concerns it: sent, put back, or reached by a send.
        bool AboutASend() const { return kind != Kind::Retrieved && kind != Kind::Watched; }
        bool Unread() const { return Open() && !AboutASend(); }
    };
    // An item of the query, named, with its reply key; one of a curve's slot.
    static Item NewItem(std::string name, const std::string& query);
    static Item CurveItem(int curve, int index, const std::string& curveName);
    void AddItem(Item item, Kind kind);
    // Answers needed alike: of a retrieved value, and equal to what was sent.
    std::size_t NeedAlike() const { return lossSeen_ ? 3 : 2; }
    std::size_t NeedSent() const { return lossSeen_ ? 2 : 1; }
    // Answers equal to `text`; 0 while another answer is `text` with one
    // byte more ("fX6101" heard as "fX610" in two replies).
    static std::size_t Alike(const Entry& e, const std::string& text);
    // The answer heard most often, and how often (Alike).
    static std::pair<std::string, std::size_t> Best(const Entry& e);
    // How many more answers the entry needs by the rule in force.
    std::size_t Wanted(const Entry& e) const;
    // A reply's text that can be an answer of the item at all.
    static bool Parses(const Item& item, const std::string& text);
    // Whether the entry's own reply could read as `line` with one byte
    // lost: its expected reply tells where the value is known (sent, or
    // known and so far answered so); else any text the item parses.
    bool CouldBeDamaged(const Entry& e, const std::string& line) const;
    static bool AsExpected(const Entry& e);
    // Judges an entry's answers at the end of a round.
    void Judge(Entry& e);
    void Confirm(Entry& e, const std::string& text);
    void WithdrawPastTheEnd(const Entry& end);
    // The page's value takes what the unit holds.
    static void Tell(const Entry& e, const std::string& text);
    // A reply text as the user reads it: a curve point as "(x, y)".
    static std::string AsShown(const Item& item, const std::string& text);
    static bool SameText(const Item& item, const std::string& a, const std::string& b);
    // "a change to <names> may have reached it".
    static std::string ReachedBy(const Entry& e);
    // An open entry's line in Report(), after its name.
    std::string ReportLine(const Entry& e) const;
    // The answers of an entry, or "no reply".
    static std::string Answers(const Entry& e, std::size_t needed);
    // Up to kNamesShown lines of the open items `which` takes, then how many more.
    std::string Lines(const std::function<bool(const Entry&)>& which,
                      const std::function<std::string(const Entry&)>& line) const;
    void SubscribeFor(const std::string& key);

    UnitLink& link_;
    std::vector<Entry> items_;
    int rounds_ = 0;  // rounds settled
    bool lossSeen_ = false;
    std::map<std::string, std::size_t> byKey_;
    // By the start of the value's set command ("fcs3" for the key "fc3").
    std::map<std::string, std::size_t> bySetStart_;
    std::vector<std::size_t> setStartLengths_;
    std::vector<std::size_t> keyLengths_;
    // The commands' prefixes ("fe"): a line with one that no key matches
    // is a reply the line changed.
    std::set<std::string> prefixes_;
    std::vector<std::shared_ptr<SHItem>> subscriptions_;
    // The items of the round's queries not yet answered, in the order asked.
    std::deque<std::size_t> order_;
};

}  // namespace pellivar
