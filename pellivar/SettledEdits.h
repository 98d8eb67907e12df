#pragma once

#include "pellivar/CGammaList.h"
#include "pellivar/GammaCurveExchange.h"
#include "pellivar/ReadBack.h"
#include "pellivar/SubscribedInt.h"
#include "platform/Deadline.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellivar {

class CTessikCommunicator;

// The read-back of single edits, and of the values the unit reports
// changed. A value typed, slid or chosen, and a gamma point moved, added or
// deleted, is sent at once; the processor acknowledges nothing, and a byte
// lost on the line leaves it holding another value ("fes091" arrives as
// "fes09"). Once an edit has settled (no newer edit of the same thing for
// Timing::editSettleMs of the link's clock), what it sent is asked for; what
// came back different or not at all is sent again and asked again, at most
// ReadBack::kMaxResends times. A drag sends every step but is asked for
// once, and a clean line costs one query per settled value.
//
// What settled together is one batch; a batch that ends with values the
// unit still does not hold gives one report that names them. The values'
// pages take what the unit confirmed (ReadBack). A curve the unit still
// holds otherwise at the end is retrieved whole, through a check of its
// own, as "Retrieve" does. A thing edited again while its read-back runs is
// not sent again with its old value: the newer edit is checked in its own
// turn.
//
// A check belongs to the document and the exchange it began on: a document
// opened in place of it ends what waits and withdraws the round in flight
// (DocumentOpened), and a bulk exchange that has taken a curve over ends
// that curve's checks (CurvesReplaced). Neither tells the pages anything
// more: what was read for one document never reaches another.
class SettledEdits {
public:
    // Heads a report of values sent that the unit answered otherwise.
    static constexpr const char* kNotTakenText =
        "The unit did not take every change sent to it; the pages show what it holds.";
    // Heads a report of values an edit concerns (sent, or a change may have
    // reached them) that could only not be confirmed.
    static constexpr const char* kUnconfirmedText =
        "Not every value the changes concern could be confirmed with the unit.";
    // Heads a report of values only read (a report's value, a curve after
    // an edit's round) that could not be confirmed: the count and rounds.
    static constexpr const char* kUnreadFormat =
        "%zu value(s) could not be read back from the unit, though asked in %d round(s); their pages keep what "
        "they showed, which the unit may no longer hold:";
    static constexpr const char* kGetAgainText = "Use \"Get\" to read the values again.";
    static constexpr const char* kRetrieveAgainText =
        "Use \"Retrieve\" on the Advanced Video Settings page to read the curves again.";

    SettledEdits(CTessikCommunicator& communicator, UnitLink& link, std::int64_t settleMs);
    ~SettledEdits();
    SettledEdits(const SettledEdits&) = delete;
    SettledEdits& operator=(const SettledEdits&) = delete;

    // The same setting of another source. A set that loses its channel
    // character on the line sets it instead ("fes091" heard as "fes91" sets
    // AUX to 1): those any of an edit's sends could have reached so are
    // asked with its read-back, and put back as their pages show them.
    // The name is made only when the edit is read back: a drag's every
    // step passes them all.
    struct Neighbour {
        SubscribedInt* value;
        std::function<std::string()> name;
        ReadBack::Shown shown;
    };

    // What was just sent, named as the pages name it.
    void ValueSent(SubscribedInt& value, std::string name, ReadBack::Shown shown = {},
                   const std::vector<Neighbour>& others = {});
    void PointSent(int curve, int index, const CGammaList& list, std::string curveName);
    // The whole curve (a point added or deleted, a generated curve).
    void CurveSent(int curve, const CGammaList& list, std::string curveName);

    // A line the unit sent unasked for a value (a change made at the unit):
    // the value is asked, and its page takes what the unit confirms, never
    // the line itself. A line equal to what the page holds from the unit
    // asks nothing; a burst of them asks once. While the value is read
    // back, the answers heard before the line no longer decide it: it is
    // asked again, and an edit of it waiting to be read back is read back
    // as the unit holds it, not sent again.
    void ValueReported(SubscribedInt& value, std::string name, const std::string& line);

    // A bulk exchange has taken these curves over (an Advanced Upload that
    // queued them, a Retrieve that read them whole): what the edits still
    // had to read back or retrieve of them is left to it, so an answer heard
    // before it cannot put an older curve back on the page.
    void CurvesReplaced(const std::vector<int>& curves);

    // Another document was opened in the one the pages show: the edits and
    // reports waiting are dropped and the round in flight is withdrawn (its
    // replies still come, and change nothing). A line heard while queries
    // asked before the opening may still be answered may be a damaged reply
    // of one of them, not the unit's report: it asks nothing.
    void DocumentOpened();

    // The gamma page's exchange (null while there is none).
    void SetCurveExchange(GammaCurveExchange* exchange);
    // An edit of the curve waits or is being read back.
    bool CurveEdited(int curve) const;

    // A bulk exchange (Get, Load, Advanced Upload, Retrieve) runs, from its
    // first dialog to its last box: the edits' rounds are neither judged nor
    // sent meanwhile, also in the moments between its dialogs, so a round
    // begun before it is judged only once the exchange has said which curves
    // it took over. Exchanges that overlap count.
    class ExchangeRuns {
    public:
        explicit ExchangeRuns(SettledEdits& edits) : edits_(edits) { ++edits_.exchanges_; }
        ~ExchangeRuns() { --edits_.exchanges_; }
        ExchangeRuns(const ExchangeRuns&) = delete;
        ExchangeRuns& operator=(const ExchangeRuns&) = delete;

    private:
        SettledEdits& edits_;
    };

    // Something waits to settle or is being read back.
    bool Busy() const { return !pending_.empty() || check_ != nullptr; }
    // Told when an edit arrives while nothing was busy; the caller then
    // runs Poll until Busy() is false.
    void SetBusyHandler(std::function<void()> handler) { busy_ = std::move(handler); }

    // One step: reads back what has settled, judges a round whose replies
    // are in, sends again what differs. Returns the report of a batch that
    // ended with values the unit does not hold, else nothing. Without a
    // connected unit nothing was sent: what waits is dropped. While a bulk
    // exchange runs it does nothing.
    std::string Poll();

private:
    using Adder = std::function<void(ReadBack&)>;
    // Edit: a value, a point or a whole curve sent. Report: a value the
    // unit reported changed, asked. Retrieval: a curve the unit holds
    // otherwise than edited, read whole.
    enum class Kind { Edit, Report, Retrieval };
    struct Pending {
        Kind kind;
        Adder add;  // the items, as the edit sent them, or the queries
        platform::Deadline settles;
        int curve = -1;  // the curve edited or retrieved; -1 for a value
        // An edited value's sets, every step of a drag, and the other
        // sources they could have reached.
        std::vector<std::string> sends = {};
        std::vector<Neighbour> others = {};
        // An edited value the unit reported changed since: read back as
        // the unit holds it.
        bool reportedSince = false;
        // A reported value, and what the report said.
        SubscribedInt* reported = nullptr;
        std::optional<int> said = std::nullopt;
    };
    // A pending item's place in the round: items [first, last).
    struct Checked {
        std::string key;
        Kind kind;
        int curve;  // -1 for a value
        std::size_t first, last;
        // It no longer belongs to what the pages show: a bulk exchange took
        // the curve over, or another document was opened.
        bool handedOver = false;
    };

    void Edited(const std::string& key, Adder add, int curve = -1, const std::string& send = {},
                std::vector<Neighbour> others = {});
    // The values only read that the round could not confirm, with how to
    // read them again.
    std::string UnreadReport() const;
    // Withdraws from the round in flight what a newer edit replaced.
    void WithdrawSuperseded();
    void Start();
    std::string Judge();
    // The round is over: curves retrieved are taken (what a curve not
    // taken keeps is returned, named), and those the unit holds otherwise
    // than edited are retrieved next.
    std::string EndRound(bool request);
    static bool AlreadyHeld(const SubscribedInt& value, std::optional<int> said);
    // A newer edit of the thing waits (a whole curve covers its points and
    // its retrieval).
    bool Superseded(const std::string& key) const;
    static std::string CurveKey(int curve) { return "curve " + std::to_string(curve); }

    CTessikCommunicator& communicator_;
    UnitLink& link_;
    std::int64_t settleMs_;
    std::function<void()> busy_;
    GammaCurveExchange* curves_ = nullptr;
    std::map<std::string, Pending> pending_;

    // The round in flight.
    std::unique_ptr<ReadBack> check_;
    std::vector<Checked> checked_;
    std::uint64_t lastQuery_ = 0;  // the communicator's number of the round's last query
    bool answered_ = false;  // the last query was answered at the step before
    // The communicator's number of the last command queued before a
    // document was opened, while a reply to one of them may still come.
    std::optional<std::uint64_t> openedAfter_;
    int exchanges_ = 0;  // bulk exchanges running
};

}  // namespace pellivar
