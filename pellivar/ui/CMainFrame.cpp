/*
 * Builds the main window: a fixed tree dock, a stack of page views (four source pages, advanced
 * video, custom output resolution, gamma), the menus and a status-bar connection label. The
 * communicator's lost-connection and report observers reach the frame through QPointer guards. A
 * timer drives the Edits read-back; Edits' busy handler starts it, and PollEdits stops it once
 * Edits is idle. Every way of opening a file (menu, recent list, drop) runs SaveModified first.
 * OpenDocument pauses sending to the unit while the file loads. A search disables the window and
 * shows the wait dialog until its callback lands in OnSearchDone.
 */
#include "pellivar/ui/CMainFrame.h"

#include "pellivar/SourcePageModel.h"

#include "pellivar/ui/CAdvancedVideoView.h"
#include "pellivar/ui/CChangeBaudRateDlg.h"
#include "pellivar/ui/CCustomOutputRez.h"
#include "pellivar/ui/CGammaCurveView.h"
#include "pellivar/ui/CPellivarApp.h"
#include "pellivar/ui/CSourcePageView.h"
#include "pellivar/ui/CTreeBar.h"
#include "pellivar/ui/CWaitDlg.h"
#include "pellivar/ui/MessageBoxes.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "platform/qt/TitleFit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace pellivar::ui {

CMainFrame::CMainFrame(CPellivarApp& app, QWidget* parent)
    : QMainWindow(parent), app_(app), stack_(new QStackedWidget(this)) {
    setObjectName("CMainFrame");
    auto* dock = new QDockWidget(this);
    dock->setObjectName("treeBar");
    // With no features and an empty title-bar widget, the tree dock cannot be moved, floated or
    // closed, and it shows no title.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    treeBar_ = new CTreeBar(app_, *this, dock);
    dock->setWidget(treeBar_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    setCentralWidget(stack_);

    // One page is made per SourcePage value 0-3, each starting on kInitialSource. They are added
    // first, so the stack begins with source page 0.
    for (int p = 0; p < 4; ++p) {
        sourcePages_[p] = new CSourcePageView(app_, static_cast<pellivar::SourcePage>(p), stack_);
        sourcePages_[p]->SetSource(CPellivarDoc::kInitialSource);
        stack_->addWidget(sourcePages_[p]);
    }
    advanced_ = new CAdvancedVideoView(app_, *this, stack_);
    resolution_ = new CCustomOutputRez(app_, stack_);
    gamma_ = new CGammaCurveView(app_, stack_);
    stack_->addWidget(advanced_);
    stack_->addWidget(resolution_);
    stack_->addWidget(gamma_);

    BuildMenus();
    connection_ = new QLabel(this);
    connection_->setObjectName("connection");
    statusBar()->addPermanentWidget(connection_);
    ShowConnection("Not connected");
    {
        // The QPointer makes a callback that arrives after the frame is gone do nothing.
        QPointer<CMainFrame> self(this);
        app_.GetCommunicator().SetLostObserver([self](const CTessikCommunicator::ConnectionLost& lost) {
            if (self) self->OnConnectionLost(lost);
        });
    }
    {
        QPointer<CMainFrame> self(this);
        app_.GetCommunicator().SetReportObserver([self](const std::string& line) {
            if (self) self->OnUnitReport(line);
        });
    }
    // The edits' read-back runs on this thread, stepped while it has work.
    edits_ = new QTimer(this);
    edits_->setInterval(kEditPollMs);
    connect(edits_, &QTimer::timeout, this, &CMainFrame::PollEdits);
    // Each time Edits becomes busy it restarts the timer; PollEdits stops the timer again.
    app_.Edits().SetBusyHandler([this] { edits_->start(); });
    setAcceptDrops(true);
    treeBar_->Initialise();
    treeBar_->BuildTree(sourcePages_[0], sourcePages_[1], sourcePages_[2], sourcePages_[3], advanced_, resolution_,
                        gamma_);
    // Source page 0 is forced current, with its initial update, unless the tree already made it
    // current.
    if (CurrentView() != sourcePages_[0]) SwitchToView(sourcePages_[0]);
    UpdateTitle();
    // Fits a 1024 x 768 screen with the window's frame.
    resize(1000, 720);
}

CMainFrame::~CMainFrame() {
    // All three handlers are cleared so neither Edits nor the communicator calls into a destroyed
    // frame.
    app_.Edits().SetBusyHandler(nullptr);
    app_.GetCommunicator().SetLostObserver(nullptr);
    app_.GetCommunicator().SetReportObserver(nullptr);
}

// A value the unit reports changed (or a reply the line changed so that it
// answers nothing) is asked; its page takes what the unit confirms.
void CMainFrame::OnUnitReport(const std::string& reply) {
    std::string line = reply;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ';')) line.pop_back();
    const CPellivarDoc::Found found = app_.GetCurrentDoc().FindByReply(line);
    // A reply that matches no document value is dropped.
    if (found.value == nullptr) return;
    // A non-negative source names a video setting of that source; a negative one names a custom
    // output resolution field.
    const std::string name =
        found.source >= 0 ? SettingName(found.source, static_cast<VideoSetting>(found.index))
                          : CCustomOutputRez::Name(static_cast<CustomOutputResolutionSettings::Field>(found.index));
    app_.Edits().ValueReported(*found.value, name, line);
}

// A bulk exchange (its dialog), a search or a box runs: its replies and
// questions go first.
void CMainFrame::PollEdits() {
    // While a modal box or dialog is open, or the window is disabled for a search, nothing is
    // polled. The timer keeps firing and tries again.
    if (QApplication::activeModalWidget() != nullptr || !isEnabled()) return;
    const std::string report = app_.Edits().Poll();
    // The timer stops only once Poll leaves Edits idle. A report from that last poll is still
    // shown.
    if (!app_.Edits().Busy()) edits_->stop();
    if (!report.empty()) ShowErrorBox(report);
}

QString CMainFrame::ConnectionText() const { return connection_->text(); }

void CMainFrame::ShowConnection(const QString& text) { connection_->setText(text); }

// The line went dead: whatever waits for the unit stops (the exchange
// dialogs close themselves), the status bar says so and a box says what was
// not sent.
void CMainFrame::OnConnectionLost(const CTessikCommunicator::ConnectionLost& lost) {
    // What the unit was confirmed to hold no longer counts once the line is dead.
    app_.GetCurrentDoc().ForgetUnitValues();
    ShowConnection(QString("Connection lost: %1").arg(QString::fromStdString(lost.reason)));
    QString text = QString(kLostFormat).arg(QString::fromStdString(lost.reason));
    // The not-sent line appears only when at least one item was not sent.
    if (lost.notSent > 0) text += "\n" + QString(kNotSentFormat).arg(lost.notSent);
    text += "\n" + QString(kReconnectText);
    ShowBox(text.toStdString(), kLostCaption);
}

void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Open...", QKeySequence::Open, this, &CMainFrame::OnFileOpen);
    file->addAction("&Save", QKeySequence::Save, this, &CMainFrame::OnFileSave);
    file->addAction("Save as...", this, &CMainFrame::OnFileSaveAs);
    recentMenu_ = file->addMenu("Recent Files");
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close);
    RebuildRecentFiles();

    QMenu* edit = menuBar()->addMenu("&Edit");
    // forward wraps a QLineEdit member function so the action applies it to the focused widget,
    // and does nothing when that widget is not a QLineEdit.
    auto forward = [](auto slot) {
        return [slot] {
            if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) (e->*slot)();
        };
    };
    edit->addAction("&Undo", QKeySequence::Undo, this, forward(&QLineEdit::undo));
    edit->addAction("Cu&t", QKeySequence::Cut, this, forward(&QLineEdit::cut));
    edit->addAction("&Copy", QKeySequence::Copy, this, forward(&QLineEdit::copy));
    edit->addAction("&Paste", QKeySequence::Paste, this, forward(&QLineEdit::paste));

    QMenu* options = menuBar()->addMenu("&Options");
    longWait_ = options->addAction("Long Wait");
    longWait_->setCheckable(true);
    longWait_->setChecked(app_.LongWait());
    longWait_->setStatusTip("Slows down serial transmission to prevent a miscommunication.");
    connect(longWait_, &QAction::toggled, this, [this](bool on) { app_.SetLongWait(on); });

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&About Pellivar...", this, &CMainFrame::OnAbout);
}

void CMainFrame::RebuildRecentFiles() {
    recentMenu_->clear();
    platform::Profile* profile = app_.Profile();
    // Without a profile the list is empty and the Recent Files menu is disabled.
    const auto files = profile != nullptr ? profile->recentFiles(CPellivarApp::kRecentFiles) : std::vector<std::string>{};
    recentMenu_->setEnabled(!files.empty());
    int n = 1;
    for (const std::string& f : files) {
        // Entries are numbered from 1 with an accelerator. Each action captures its own path and
        // asks about unsaved changes before opening.
        recentMenu_->addAction(QString("&%1 %2").arg(n++).arg(QString::fromStdString(f)), this, [this, f] {
            if (SaveModified()) OpenDocument(f);
        });
    }
}

// Yields null when the current widget is not a CPageView.
CPageView* CMainFrame::CurrentView() const { return qobject_cast<CPageView*>(stack_->currentWidget()); }

void CMainFrame::SwitchToView(CPageView* view) {
    if (view == nullptr) return;
    stack_->setCurrentWidget(view);
    // OnInitialUpdate runs on every switch, not only the first.
    view->OnInitialUpdate();
    view->update();
}

void CMainFrame::ChooseBaudRateAndSearch() {
    CChangeBaudRateDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    StartSearch(dialog.TryAll(), dialog.SpeedIndex());
}

void CMainFrame::StartSearch(bool allSpeeds, int speedIndex) {
    // The wait dialog is made once and reused by later searches.
    if (waitDlg_ == nullptr) waitDlg_ = new CWaitDlg(app_.GetCommunicator().GetPort(), this);
    ShowConnection("Searching...");
    waitDlg_->show();
    // The window is disabled for the search and the wait dialog explicitly re-enabled. The
    // disabled window also holds off PollEdits.
    setEnabled(false);
    waitDlg_->setEnabled(true);
    searching_ = true;
    QPointer<CMainFrame> self(this);
    auto done = [self](int found) {
        if (self) self->OnSearchDone(found);
    };
    if (allSpeeds) app_.GetCommunicator().SearchAllSpeeds(done);
    else app_.GetCommunicator().SearchAtSpeed(done, speedIndex);
}

void CMainFrame::OnSearchDone(int found) {
    searching_ = false;
    // Whichever unit answers now, nothing is known yet of what it holds.
    app_.GetCurrentDoc().ForgetUnitValues();
    setEnabled(true);
    if (waitDlg_ != nullptr) waitDlg_->hide();
    const CBasicTessikPort& port = app_.GetCommunicator().GetPort();
    if (found != 0)
        ShowConnection(QString("Connected: %1 on COM%2 at %3 baud")
                           .arg(port.GetModelName())
                           .arg(port.GetPortNumber())
                           .arg(PortSpeeds::baud(port.GetSpeedIndex())));
    else
        ShowConnection("Not connected");
    // On failure, the port report is appended on a new line only when it is not empty.
    if (found != 0) {
        ShowSuccessBox(QString(kFoundFormat).arg(app_.GetCommunicator().GetPort().GetModelName()).toStdString());
    } else {
        // What each port did, so that a port held by another program or
        // closed to this user is not taken for a loose cable.
        const std::string report = port.SearchReport();
        ShowErrorBox(report.empty() ? std::string(kNotFoundText) : kNotFoundText + ("\n" + report));
    }
}

bool CMainFrame::OpenDocument(const std::string& path) {
    bool ok = false;
    {
        // Values read from a file are not sent to the unit one by one.
        PellivarLink::SendingPaused paused(app_.Link());
        ok = app_.GetCurrentDoc().OnOpenDocument(path);
    }
    if (ok) {
        // What the edits' read-back and the unit's reports were reading
        // belongs to the document shown before: the file's values stay.
        app_.Edits().DocumentOpened();
        path_ = path;
        app_.GetCurrentDoc().SetModifiedFlag(false);
        if (platform::Profile* p = app_.Profile()) p->addRecentFile(path, CPellivarApp::kRecentFiles);
        RebuildRecentFiles();
    }
    // The current page is reshown whether or not the open succeeded.
    if (CPageView* v = CurrentView()) v->OnInitialUpdate();
    UpdateTitle();
    return ok;
}

bool CMainFrame::SaveDocument(const std::string& path) {
    // A failed save leaves the path, recent list and title unchanged.
    if (!app_.GetCurrentDoc().OnSaveDocument(path)) return false;
    path_ = path;
    if (platform::Profile* p = app_.Profile()) p->addRecentFile(path, CPellivarApp::kRecentFiles);
    RebuildRecentFiles();
    UpdateTitle();
    return true;
}

bool CMainFrame::SaveModified() {
    if (!app_.GetCurrentDoc().IsModified()) return true;
    const QString name = path_.empty() ? QString("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName();
    // Cancel stops the caller, No lets it go on unsaved, and Yes saves first.
    const int answer = platform::CurrentUserPrompt().MessageBox(
        QString("Save changes to %1?").arg(name).toStdString(), kTitle, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDNO) return true;
    // OnFileSaveAs returns nothing, so success is read back from the document's modified flag. A
    // cancelled dialog leaves the flag set and yields false.
    if (path_.empty()) {
        OnFileSaveAs();
        return !app_.GetCurrentDoc().IsModified();
    }
    return SaveDocument(path_);
}

void CMainFrame::OnFileOpen() {
    if (!SaveModified()) return;
    const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), kFilter);
    if (!path.isEmpty()) OpenDocument(path.toStdString());
}

void CMainFrame::OnFileSave() {
    if (path_.empty()) OnFileSaveAs();
    else SaveDocument(path_);
}

void CMainFrame::OnFileSaveAs() {
    QString path = QFileDialog::getSaveFileName(this, "Save As", QString::fromStdString(path_), kFilter);
    if (path.isEmpty()) return;
    // A name without a suffix gets ".kvx", so "setup" becomes "setup.kvx"; "setup.txt" is kept as
    // it is.
    if (QFileInfo(path).suffix().isEmpty()) path += ".kvx";
    SaveDocument(path.toStdString());
}

void CMainFrame::UpdateTitle() {
    const QString name = path_.empty() ? QString("Untitled") : QFileInfo(QString::fromStdString(path_)).fileName();
    setWindowTitle(QString("%1 - %2").arg(name, kTitle));
}

void CMainFrame::OnAbout() {
    QMessageBox box(QMessageBox::Information, "About Pellivar", QString("Pellivar\nVersion %1").arg(CPellivarApp::kVersion),
                    QMessageBox::Ok, this);
    platform::qt::FitTitle(box);
    box.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    // The closing flag is set only while the base close handling runs.
    SetClosingFlag(true);
    QMainWindow::closeEvent(event);
    SetClosingFlag(false);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; whether it is a local file is checked on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (OpenDropped(event->mimeData())) event->acceptProposedAction();
}

bool CMainFrame::OpenDropped(const QMimeData* mime) {
    if (mime == nullptr) return false;
    const auto urls = mime->urls();
    // Only the first URL counts, and it must be a local file.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
    // A drop the user cancels at the save prompt still counts as handled and is accepted, though
    // nothing is opened.
    if (!SaveModified()) return true;
    OpenDocument(urls.front().toLocalFile().toStdString());
    return true;
}

}  // namespace pellivar::ui
