#include "pellivar/ui/CheckedSend.h"

#include "pellivar/ReadBack.h"
#include "pellivar/ui/CPellivarApp.h"
#include "pellivar/ui/CWaitTimeDlg.h"
#include "pellivar/ui/MessageBoxes.h"

#include <QWidget>

namespace pellivar::ui {

namespace {

// End markers after each read-back batch: a byte lost in one of them leaves
// the others.
constexpr int kCheckMarkers = 3;

}  // namespace

bool RunBatch(CPellivarApp& app, QWidget* parent, int pause, const QString& text, const std::function<bool()>& queue,
              CheckedSendOutcome& outcome, int markers) {
    CTessikCommunicator& comm = app.GetCommunicator();
    if (!comm.GetPort().IsConnected()) {
        outcome.lost = true;
        return false;
    }
    comm.LockSection();
    comm.SetSendPauseFactor(pause);
    bool arrived = false;
    {
        CWaitTimeDlg dialog(app, parent);
        dialog.AdoptSectionLock();
        if (!queue()) {
            // Nothing of a half-queued batch goes out; the dialog's end
            // releases the section.
            comm.ClearQueue();
            comm.SetSendPauseFactor(0);
            return false;
        }
        for (int i = 0; i < markers; ++i) dialog.QueueEndMarker();
        dialog.SetText(text);
        dialog.exec();
        // The dialog closed on a quiet line: every reply of the batch is in,
        // or was given up on a unit that answers (the check names what it
        // could not confirm).
        arrived = dialog.MarkerArrived() && !dialog.ConnectionLost();
        if (!arrived) {
            if (dialog.ConnectionLost() || !comm.GetPort().IsConnected()) outcome.lost = true;
            else outcome.aborted = true;
            outcome.sent = dialog.Sent();
            outcome.total = dialog.Total();
        }
    }
    comm.SetSendPauseFactor(0);
    return arrived;
}

CheckedSendOutcome CheckWithTheUnit(CPellivarApp& app, QWidget* parent, ReadBack& check, const QString& firstText,
                                    const QString& againText, int queryPause, int resendPause,
                                    const std::function<bool()>& alsoFirst) {
    CheckedSendOutcome outcome;
    bool first = true;
    do {
        const bool arrived = RunBatch(app, parent, first ? queryPause : resendPause, first ? firstText : againText,
                                      [&] {
                                          const bool also = first && alsoFirst;
                                          if (also && !alsoFirst()) return false;
                                          if (!first) check.QueueResends();
                                          return check.QueueQueries() > 0 || also;
                                      },
                                      outcome, kCheckMarkers);
        first = false;
        if (!arrived) {
            check.Settle();
            break;
        }
    } while (check.Settle());
    outcome.report = check.Report();
    outcome.notTaken = check.NotTaken() > 0;
    return outcome;
}

void ShowCheckedSendOutcome(const CheckedSendOutcome& outcome, const std::string& what) {
    if (outcome.report.empty()) return;
    std::string text = what;
    if (outcome.lost) text += " was cut short: the connection to the unit was lost.\n";
    else if (outcome.aborted) text += " was stopped before the unit confirmed it.\n";
    // Not taken only where the unit answered otherwise than sent.
    else if (outcome.notTaken) text += " ended, but the unit did not take every value.\n";
    else text += " ended, but not every value could be confirmed.\n";
    ShowErrorBox(text + outcome.report);
}

}  // namespace pellivar::ui
