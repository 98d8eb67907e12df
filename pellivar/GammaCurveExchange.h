#pragma once

#include "pellivar/CGammaList.h"
#include "pellivar/GammaCurveCommands.h"
#include "pellivar/SHItem.h"
#include "pellivar/UnitLink.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class UserPrompt;
}

namespace pellivar {

class ReadBack;

// The exchange of the four custom gamma curves with the processor, for the
// gamma page: sending a curve or one point, requesting a curve, and
// rebuilding a curve in place from the replies, with the commands of
// GammaCurveCommands. Each send or request starts with an empty line, so the
// processor begins it on a fresh command.
class GammaCurveExchange final : public ReplyWindow, public GammaCurveCommands {
public:
    static constexpr int kCurves = 4;
    static constexpr const char* kReplyKey = "fI";
    static constexpr const char* kErrorCaption = "Error";
    static constexpr const char* kWrongLengthText =
        "Warning gamma curve responce from unit with wrong length - Attempting to recover";
    static constexpr const char* kCannotParseText = "Can't parse gamma curve responce from unit. Ignoring";
    // printf form: the curve index.
    static constexpr const char* kResetText =
        "Can't parse gamma curve responce from unit for curve %d. Using standard linear curve.";

    // What one reply line did (for the view and for tests).
    enum class Reply {
        Echo,         // a query echoed back: ignored
        Unparsable,   // no curve or point index could be read: ignored
        Ignored,      // beyond the count
        Updated,      // a point overwritten or appended
        Cut,          // the end marker (or a bad point) cut the curve
        Reset,        // too few points were left: the default curve
    };

    using Changed = std::function<void(int curve)>;

    // `curves` are the document's; `prompt` null means the program's prompt.
    GammaCurveExchange(std::array<CGammaList, kCurves>& curves, UnitLink* link, platform::UserPrompt* prompt = nullptr);
    ~GammaCurveExchange() override;
    GammaCurveExchange(const GammaCurveExchange&) = delete;
    GammaCurveExchange& operator=(const GammaCurveExchange&) = delete;

    // Replies of every curve ("fI..."); again drops the previous subscription.
    void Subscribe();
    void Unsubscribe();
    // Told after a reply changed a curve (the view redraws).
    void SetChangedHandler(Changed handler) { changed_ = std::move(handler); }
    // Whether an edit of the curve waits or is being read back: then that
    // read-back decides what the page shows, and a retrieval takes nothing.
    using Edited = std::function<bool(int curve)>;
    void SetEditedHandler(Edited handler) { edited_ = std::move(handler); }

    // The point's command, or the curve's end marker when `point` is null.
    // False (nothing sent) for a bad curve or index or without a link.
    bool SendPoint(int curve, const CGammaPoint* point, int index);
    // The empty line, every point, the end marker. A curve that may not
    // reach the processor (fewer than 5 or more than 30 points, or a point
    // off the grid) is not sent: false.
    bool SendCurve(int curve);
    // A curve to be read from the unit through `check` (Retrieve, or the
    // end of an edit's read-back that left it otherwise): every slot is
    // asked until the unit's answers confirm it (ReadBack), named as the
    // gamma page names the curve. TakeRetrieved then builds it.
    bool RequestCurve(ReadBack& check, int curve);
    // The curves of a selection, in order: 0 all four, 1 curve 0, 2 curves
    // 1-3; none for any other selection.
    static std::vector<int> CurvesOf(int selection);
    // The curves of the selection (CurvesOf). A selection without curves
    // does nothing and gives 0; 1 when every curve was sent.
    int SendCurves(int selection);
    int RequestCurves(ReadBack& check, int selection);
    // The check of a request is over: the curve takes the confirmed slots
    // in order, as the unit's replies build it (OnGammaReply), when every
    // point up to the unit's end of the curve was confirmed. Otherwise the
    // page keeps its curve (false), and `kept`, if given, gets a heading
    // that names the curve and counts the points it lists, then a line for
    // each point the page keeps otherwise than the unit holds it: confirmed
    // ones that differ, and the page's points past the unit's confirmed end
    // (the check names the points it could not confirm). Nothing is added
    // when there is no such point. While an edit of the curve is read back
    // nothing is taken: that read-back decides what the page shows.
    bool TakeRetrieved(int curve, std::string* kept = nullptr);
    // Every point of the curve up to the unit's end of it was confirmed:
    // TakeRetrieved would take it, were no edit of it read back.
    bool RetrievedWhole(int curve) const;

    // A check that asks the unit for gamma replies is running (a Retrieve,
    // an edit round's read-back or retrieval). It asks a damaged line again
    // anyway, so one warning about a damaged line (of either kind) is shown
    // in it, not one for every line. Checks that overlap count as one, and the
    // warnings are due again once a check begins with none running; outside
    // a check every damaged line gets its box.
    void CheckBegins();
    void CheckEnds();

    // A curve as the gamma page names it ("Custom Gamma Correction, Custom
    // Gamma 2 Red").
    static std::string CurveName(int curve);

    // The unit's reply, applied in place: a point overwritten, appended or
    // cut, with the page's messages for a malformed line.
    Reply OnGammaReply(const std::string& line);
    // A line as it came from the unit changes no curve (only confirmed
    // slots do): a malformed one still gets its message.
    void OnControlRequestCompleted(const std::string& reply) override { Read(reply, nullptr); }

private:
    struct Parsed {
        int curve, index, x, y;
    };
    // The unit's end of a retrieved curve (its first slot confirmed past the
    // end, or kSlots), and whether every slot before it was confirmed.
    struct RetrievedEnd {
        std::size_t end;
        bool whole;
    };
    RetrievedEnd EndOfRetrieved(int curve) const;
    // The messages of a reply line, and what it says; Echo or Unparsable
    // for a line that says nothing, else Updated.
    Reply Read(const std::string& line, Parsed* out);
    void Error(const std::string& text);
    // A damaged line's message: once a check, while one runs.
    void Warn(const char* text);
    void Notify(int curve);
    template <class F>
    int ForSelection(int selection, F&& fn);

    std::array<CGammaList, kCurves>& curves_;
    UnitLink* link_;
    platform::UserPrompt* prompt_;
    Changed changed_;
    Edited edited_;
    std::shared_ptr<SHItem> item_;
    // The confirmed reply line of each slot of the curves being retrieved.
    std::array<std::array<std::string, kSlots>, kCurves> retrieved_{};
    // Checks running, and the damaged-line warnings shown since the first began.
    int checks_ = 0;
    bool damagedShown_ = false;
};

}  // namespace pellivar
