/*
 * Builds the left bar: the Processor and Settings buttons, seventeen source radios and the page
 * tree. Tree items carry a source in kSourceRole and a page pointer in kPageRole, and selecting a
 * page sets its source and has the frame switch to it. Initialise subscribes a reply item for the
 * source prefix, so unit replies reach OnControlRequestCompleted and update the radios; the
 * destructor undoes this. Get and Load run checked exchanges through ReadBack while the edits'
 * rounds are held.
 */
#include "pellivar/ui/CTreeBar.h"

#include "pellivar/ReadBack.h"
#include "pellivar/SourcePageModel.h"
#include "pellivar/UnitCommands.h"
#include "pellivar/VideoSettingInfo.h"
#include "pellivar/ui/CMainFrame.h"
#include "pellivar/ui/CPageView.h"
#include "pellivar/ui/CPellivarApp.h"
#include "pellivar/ui/CheckedSend.h"
#include "pellivar/ui/MessageBoxes.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>
#include <vector>

namespace pellivar::ui {

namespace {

constexpr const char* kPageLabels[4] = {"Scaling", "Input", "Picture", "Output"};

}  // namespace

CTreeBar::CTreeBar(CPellivarApp& app, CMainFrame& frame, QWidget* parent)
    : QWidget(parent), app_(app), frame_(frame), tree_(new QTreeWidget(this)), radios_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* processor = new QGroupBox("Processor:", this);
    auto* pl = new QGridLayout(processor);
    auto add = [this](QGridLayout* grid, const char* text, int row, int column, auto handler) {
        auto* b = new QPushButton(text, this);
        // The object name is the button text, which is what Button() looks up with findChild.
        b->setObjectName(text);
        grid->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    add(pl, "Connect", 0, 0, [this] { OnConnect(); });
    add(pl, "Power On", 0, 1, [this] { OnPowerOn(); });
    layout->addWidget(processor);

    auto* settings = new QGroupBox("Settings:", this);
    auto* sl = new QGridLayout(settings);
    add(sl, "Get", 0, 0, [this] { OnGet(); });
    add(sl, "Save", 0, 1, [this] { frame_.OnFileSaveAs(); });
    add(sl, "Load", 0, 2, [this] { OnLoad(); });
    layout->addWidget(settings);

    auto* sources = new QGroupBox("Source Select:", this);
    auto* rl = new QGridLayout(sources);
    rl->setSpacing(2);
    // There are three radios per row, and each radio's id is its source number; source 7, for
    // example, sits at row 2, column 1.
    for (int s = 0; s < 17; ++s) {
        auto* r = new QRadioButton(kRadioLabels[s], sources);
        r->setObjectName(QString("source%1").arg(s));
        radios_->addButton(r, s);
        rl->addWidget(r, s / 3, s % 3);
    }
    connect(radios_, &QButtonGroup::idClicked, this, [this](int id) { OnSourceClicked(id); });
    layout->addWidget(sources);

    layout->addWidget(new QLabel("Edit:", this));
    tree_->setHeaderHidden(true);
    tree_->setObjectName("tree1001");
    layout->addWidget(tree_, 1);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CTreeBar::OnSelectionChanged);
    // Checks the radio for selected_. An id with no button changes nothing.
    RefreshRadios();
}

CTreeBar::~CTreeBar() {
    // The subscription exists only if Initialise ran.
    if (sourceItem_) {
        sourceItem_->Detach();
        app_.GetCommunicator().Unsubscribe(sourceItem_.get());
    }
}

QPushButton* CTreeBar::Button(const QString& text) const { return findChild<QPushButton*>(text); }

void CTreeBar::Initialise() {
    // A second call does nothing, so at most one subscription is made.
    if (sourceItem_) return;
    sourceItem_ = std::make_shared<SHItem>(UnitCommands::kSourcePrefix, static_cast<ReplyWindow*>(this));
    app_.GetCommunicator().Subscribe(sourceItem_);
}

void CTreeBar::BuildTree(CPageView* scaling, CPageView* input, CPageView* picture, CPageView* output,
                         CPageView* advanced, CPageView* resolution, CPageView* gamma) {
    CPageView* pages[4] = {scaling, input, picture, output};
    // Page pointers are stored as void* inside a QVariant and cast back in OnSelectionChanged.
    auto pageData = [](CPageView* p) { return QVariant::fromValue(static_cast<void*>(p)); };
    QTreeWidgetItem* first = nullptr;
    // Each source gets a top-level item with four page children, all sharing the same four views.
    // The Advanced group is added last, which ItemFor relies on.
    for (int source : kTreeOrder) {
        auto* item = new QTreeWidgetItem(tree_, QStringList(SourceNames::name(source)));
        item->setData(0, kSourceRole, source);
        for (int p = 0; p < 4; ++p) {
            auto* child = new QTreeWidgetItem(item, QStringList(kPageLabels[p]));
            child->setData(0, kSourceRole, source);
            child->setData(0, kPageRole, pageData(pages[p]));
            if (first == nullptr) first = child;
        }
    }
    auto* adv = new QTreeWidgetItem(tree_, QStringList("Advanced Video Settings"));
    adv->setData(0, kSourceRole, -1);
    adv->setData(0, kPageRole, pageData(advanced));
    auto* rez = new QTreeWidgetItem(adv, QStringList("Custom Output Resolution"));
    rez->setData(0, kSourceRole, -1);
    rez->setData(0, kPageRole, pageData(resolution));
    auto* gam = new QTreeWidgetItem(adv, QStringList("Custom Gamma Correction"));
    gam->setData(0, kSourceRole, -1);
    gam->setData(0, kPageRole, pageData(gamma));
    adv->setExpanded(true);
    // The first source's group is opened and its first page is made the current item.
    if (first != nullptr) {
        first->parent()->setExpanded(true);
        tree_->setCurrentItem(first);
    }
}

QTreeWidgetItem* CTreeBar::ItemFor(int source, int page) const {
    // A negative source means the Advanced group: page 0 is the group itself, 1 is the resolution
    // page and 2 is the gamma page.
    if (source < 0) {
        QTreeWidgetItem* adv = tree_->topLevelItem(tree_->topLevelItemCount() - 1);
        if (adv == nullptr) return nullptr;
        return page == 0 ? adv : adv->child(page - 1);
    }
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        // Only top-level items with four children count as source groups.
        if (top->data(0, kSourceRole).toInt() == source && top->childCount() == 4) return top->child(page);
    }
    return nullptr;
}

// A page item's parent carries the source the page serves (-1 for none).
void CTreeBar::OnSelectionChanged() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    auto* page = static_cast<CPageView*>(item->data(0, kPageRole).value<void*>());
    if (page == nullptr) return;
    QTreeWidgetItem* parent = item->parent();
    // A top-level item has no parent, so the Advanced group item gives -1 too, and SetSource is
    // skipped.
    const int source = parent != nullptr ? parent->data(0, kSourceRole).toInt() : -1;
    if (source != -1) page->SetSource(source);
    frame_.SwitchToView(page);
    // Focus returns to the tree so keyboard navigation continues after the page switch.
    tree_->setFocus();
}

void CTreeBar::OnConnect() { frame_.ChooseBaudRateAndSearch(); }

void CTreeBar::OnPowerOn() {
    // Nothing is handed to the link unless the port is open.
    if (!app_.GetCommunicator().GetPort().IsOpen()) {
        ShowErrorBox(kNotConnectedText);
        return;
    }
    // Power on, then ask; handed over as it is, without "\n".
    app_.Link().HandOver(UnitCommands::kPowerOnLine);
}

void CTreeBar::OnSourceClicked(int source) {
    // Ids at or beyond SourceNames::kCount are ignored.
    if (source < 0 || source >= SourceNames::kCount) return;
    // The radio choice is recorded at once; a later source reply from the unit can overwrite it.
    selected_ = source;
    app_.UpdateUnitWithString(UnitCommands::SelectSource(source));
    // The unit switches its source meanwhile (on the link's clock, like
    // every other wait of the program).
    app_.GetCommunicator().GetPort().clock().sleepMs(sourceWaitMs_);
}

void CTreeBar::OnControlRequestCompleted(const std::string& reply) {
    if (reply.find(UnitCommands::kPowerPrefix) != std::string::npos) {
        // The number after the first three characters is read into power_. If no number is found,
        // power_ keeps its old value.
        std::sscanf(reply.c_str() + 3, "%d", &power_);
    } else if (reply.find(UnitCommands::kSourcePrefix) != std::string::npos) {
        const int source = UnitCommands::SourceOfReply(reply);
        // A negative source from the reply leaves the selection as it was.
        if (source >= 0) selected_ = source;
    }
    RefreshRadios();
}

void CTreeBar::RefreshRadios() {
    if (QAbstractButton* b = radios_->button(selected_)) b->setChecked(true);
}

// Every value is asked for until two answers agree, and only then does its
// page take it; what did not come back so is asked again, and what still
// did not is named (those pages keep what they showed before).
void CTreeBar::OnGet() {
    CTessikCommunicator& comm = app_.GetCommunicator();
    // A unit that reports power 0 is not asked anything.
    if (comm.QueryPower() == 0) {
        ShowErrorBox(kNotPoweredText);
        return;
    }
    // The edits' rounds wait until the exchange and its boxes are done.
    const SettledEdits::ExchangeRuns running(app_.Edits());
    CPellivarDoc& doc = app_.GetCurrentDoc();
    ReadBack check(app_.Link());
    // Every source is paired with every setting in kVideoSettingListOrder, and each query is tied
    // to the document value its answer feeds.
    for (int s = 0; s < CPellivarDoc::kSources; ++s)
        for (const int i : kVideoSettingListOrder) {
            const auto setting = static_cast<VideoSetting>(i);
            check.AddQuery(SettingName(s, setting), doc.GetSourceSettings(s).Value(setting));
        }
    const CheckedSendOutcome outcome = CheckWithTheUnit(app_, &frame_, check, "Please wait.... Retrieving data....",
                                                        "Please wait.... Asking again....", kGetPause, kGetPause);
    // A lost line reports how many of the total went out. Otherwise, unless aborted, the count
    // still unanswered, the rounds taken and their names are shown.
    if (outcome.lost)
        ShowErrorBox(QString(kGetLostFormat).arg(outcome.sent).arg(outcome.total).toStdString());
    else if (!outcome.aborted && check.Outstanding() > 0)
        ShowErrorBox(QString(kUnansweredFormat).arg(check.Outstanding()).arg(check.Rounds()).toStdString() +
                     check.Unanswered());
}

void CTreeBar::OnLoad() {
    CTessikCommunicator& comm = app_.GetCommunicator();
    if (comm.QueryPower() == 0) {
        ShowErrorBox(kNotPoweredText);
        return;
    }
    // The edits' rounds wait until the exchange and its boxes are done.
    const SettledEdits::ExchangeRuns running(app_.Edits());
    // What is sent is what the document holds now; the read-back's replies
    // pass through the values, which get the document's back at the end.
    CPellivarDoc& doc = app_.GetCurrentDoc();
    ReadBack check(app_.Link());
    // Each value's current number is kept so it can be put back once the exchange ends.
    std::vector<std::pair<SubscribedInt*, int>> kept;
    for (int s = 0; s < CPellivarDoc::kSources; ++s) {
        CLiveVideoSettings& settings = doc.GetSourceSettings(s);
        for (std::size_t i = 0; i < kVideoSettingCount; ++i) {
            const auto setting = static_cast<VideoSetting>(i);
            SubscribedInt& v = settings.Value(setting);
            // ShownValue converts the reply text for its setting before comparison.
            check.AddValue(SettingName(s, setting), v,
                           [setting](const std::string& text) { return ShownValue(setting, text); });
            kept.emplace_back(&v, v.Value());
        }
    }
    CheckedSendOutcome outcome;
    // The batch forgets the unit values and sends every source's settings from the document.
    const bool sent = RunBatch(app_, &frame_, kLoadPause, "Please wait.... Uploading data....",
                               [&] {
                                   doc.ForgetUnitValues();
                                   doc.SetAllSources();
                                   return true;
                               }, outcome, kLoadMarkers);
    // The check runs only if the batch went out; otherwise the outcome just takes the read-back's
    // report.
    if (sent)
        outcome = CheckWithTheUnit(app_, &frame_, check, "Please wait.... Checking data....",
                                   "Please wait.... Sending again....", kGetPause, kLoadPause);
    else outcome.report = check.Report();
    // Puts back the document's numbers over whatever replies passed through the values.
    for (const auto& [value, was] : kept) value->SetValue(was);
    // The current page reloads its controls from the restored values.
    if (CPageView* page = frame_.CurrentView()) page->OnInitialUpdate();
    ShowCheckedSendOutcome(outcome, "Load");
}

}  // namespace pellivar::ui
