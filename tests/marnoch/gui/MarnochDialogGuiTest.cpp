// Marnoch's dialog offscreen: its controls and texts, and the workflows run
// from its buttons against the simulated processor.

#include "../MarnochSim.h"
#include "marnoch/MarnochTexts.h"
#include "marnoch/ui/CAboutBox.h"
#include "marnoch/ui/CMarnochDlg.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace marnoch::test {

using namespace marnoch::ui;

namespace {

// One QApplication serves every test in the process, through function-local statics; argc and argv
// are static too because QApplication keeps references to them for its whole life.
QApplication& app() {
    static int argc = 1;
    static char name[] = "marnoch_gui_tests";
    static char* argv[] = {name, nullptr};
    // This runs on every call to app(), not only the first, but it is ahead of the static's
    // construction on that first call.
    testsupport::UsePrivateXdgRuntimeDir();  // before the application is made
    static QApplication a(argc, argv);
    return a;
}

// Answers the dialog's request for a settings file from the test's script: with cancel set the
// choice fails and chosen is left untouched, otherwise answer is handed back whatever the other
// arguments say.
struct ScriptedChooser final : IFileChooser {
    std::string answer;
    bool cancel = false;
    bool ChooseSettingsFile(bool, const std::string&, std::string& chosen) override {
        if (cancel) return false;
        chosen = answer;
        return true;
    }
};

// findChild searches the whole child tree by objectName and yields null when no button has that
// name.
QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

// Counts the paints a widget gets.
struct PaintCounter final : QObject {
    int paints = 0;
    // Returning false only observes: the paint still reaches the widget.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST(MarnochDialog, ShowsItsControlsAndTexts) {
    app();
    CMarnochDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Marnoch");
    EXPECT_EQ(button(dialog, "aboutButton")->text(), "About");
    EXPECT_EQ(button(dialog, "createBackupButton")->text(), "Create Backup File");
    EXPECT_EQ(button(dialog, "uploadButton")->text(), "Upload Backup File to Processor");
    EXPECT_EQ(button(dialog, "exitButton")->text(), "Exit");
    EXPECT_TRUE(dialog.progressBar()->isVisible());
    EXPECT_TRUE(dialog.statusText().isEmpty());
    // Left to right as the template places them, none overlapping.
    const int aboutRight = button(dialog, "aboutButton")->geometry().right();
    const int createLeft = button(dialog, "createBackupButton")->geometry().left();
    const int uploadLeft = button(dialog, "uploadButton")->geometry().left();
    const int exitLeft = button(dialog, "exitButton")->geometry().left();
    EXPECT_LT(aboutRight, createLeft);
    EXPECT_LT(button(dialog, "createBackupButton")->geometry().right(), uploadLeft);
    EXPECT_LT(button(dialog, "uploadButton")->geometry().right(), exitLeft);

    // The about box is checked without being shown; its title and version text can be read
    // directly.
    CAboutBox about;
    EXPECT_EQ(about.windowTitle(), "About Marnoch");
    EXPECT_EQ(about.versionText(), "Version 1.03");
}

TEST(MarnochDialog, CreateBackupFromTheButton) {
    app();
    MarnochSim sim;
    ASSERT_TRUE(sim.started());
    sim.randomMemory(31);
    SettingsImage image;
    TempDir dir;
    ScriptedChooser chooser;
    // The file goes in the temporary directory, so the existence check after the backup proves
    // that this workflow wrote it.
    chooser.answer = dir.file("gui.k47");
    std::vector<QString> messages;
    CMarnochDlg::Hooks hooks;
    // A fresh port on the simulator is built each time a workflow asks for one.
    hooks.makePort = [&] { return sim.makePort(image); };
    hooks.chooser = &chooser;
    // Messages are collected here instead of shown in a box, so the test can count them and
    // nothing blocks.
    hooks.message = [&](const QString& m) { messages.push_back(m); };
    CMarnochDlg dialog(hooks);
    dialog.show();

    // The workflow holds the event loop; the status line paints each step
    // all the same.
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Events are pumped until the window is exposed, since an unexposed window gets no
            // paints to count.
            QApplication::processEvents();
            return dialog.windowHandle()->isExposed();
        },
        10000))
        << "the dialog was never shown";
    // One more pass lets the first paints go through before the counter is installed, so only the
    // workflow's repaints are counted.
    QApplication::processEvents();
    PaintCounter counter;
    dialog.findChild<QLabel*>("statusLine")->installEventFilter(&counter);
    // click() returns only once the workflow has finished, which is why its results are checked
    // straight after.
    button(dialog, "createBackupButton")->click();
    EXPECT_GE(counter.paints, 6);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.statusText().toStdString(), text::kSavedOk);
    EXPECT_FALSE(dialog.progressBar()->isVisible());
    EXPECT_TRUE(std::filesystem::exists(chooser.answer));
    EXPECT_TRUE(button(dialog, "createBackupButton")->isEnabled());

    // The upload then fails at the file choice, giving exactly one message, and the status line
    // holds the found-unit text instead of the saved one.
    chooser.cancel = true;
    button(dialog, "uploadButton")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(), text::kInvalidFileSelection);
    EXPECT_EQ(dialog.statusText(), "Bzt 50 found");
}

// The failure text in a real message box, captioned with the program's name.
TEST(MarnochDialog, FailureShowsAMessageBox) {
    app();
    SettingsImage image;
    platform::ScaledClock clock(kTimeScale);
    CMarnochDlg::Hooks hooks;
    // The port maps every COM number to an empty path, so no port has a device; the expected text
    // lists COM1 to COM8 for this reason.
    hooks.makePort = [&] { return std::make_unique<CSerialPort>(image, clock, [](int) { return std::string(); }); };
    CMarnochDlg dialog(hooks);
    dialog.show();
    QString title, text;
    QTimer poll;
    // The modal box runs its own event loop, in which this timer still fires; clicking Ok ends
    // that loop so the upload's click can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    // The timer has to be started before the click, because the click blocks until the box is
    // closed.
    poll.start(10);
    button(dialog, "uploadButton")->click();
    poll.stop();
    EXPECT_EQ(title, "Marnoch");
    EXPECT_EQ(text.toStdString(), text::kNotFound + "\n  COM1 to COM8: no device");
    EXPECT_EQ(dialog.statusText().toStdString(), text::kFindingUnit);
}

// The program as shipped: its own port on COM1, which the environment
// places at the simulator's device, at real time.
TEST(MarnochDialog, FindsTheUnitWhereCom1Points) {
    app();
    MarnochSim sim({}, 1, 1.0);
    ASSERT_TRUE(sim.started());
    ::setenv("COM1", sim.path().c_str(), 1);
    ScriptedChooser chooser;
    chooser.cancel = true;
    std::vector<QString> messages;
    CMarnochDlg::Hooks hooks;
    hooks.chooser = &chooser;
    hooks.message = [&](const QString& m) { messages.push_back(m); };
    CMarnochDlg dialog(hooks);
    button(dialog, "createBackupButton")->click();
    ::unsetenv("COM1");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(), text::kInvalidFileSelection);
    EXPECT_EQ(dialog.statusText(), "Bzt 50 found");
}

}  // namespace marnoch::test

namespace marnoch::test {

// While a backup runs (found at 38400 after five silent speeds) the window
// keeps handling its events: a timer keeps firing, the progress bar paints,
// the bar moves during the search as well as during the transfer, and the
// window will not close under the workflow.
TEST(MarnochDialog, KeepsPaintingAndMovingDuringAWorkflow) {
    app();
    sim::MarnochDialect::Config c;
    // The unit answers only at 38400, so the search goes through several speeds before it finds
    // the unit.
    c.firmwareBaud = 38400;
    MarnochSim sim(c);
    ASSERT_TRUE(sim.started());
    sim.randomMemory(32);
    SettingsImage image;
    TempDir dir;
    ScriptedChooser chooser;
    chooser.answer = dir.file("moving.k47");
    std::vector<QString> messages;
    CMarnochDlg::Hooks hooks;
    hooks.makePort = [&] { return sim.makePort(image); };
    hooks.chooser = &chooser;
    hooks.message = [&](const QString& m) { messages.push_back(m); };
    CMarnochDlg dialog(hooks);
    dialog.show();
    ASSERT_TRUE(WaitUntil(
        [&] {
            QApplication::processEvents();
            return dialog.windowHandle()->isExposed();
        },
        10000))
        << "the dialog was never shown";

    std::set<int> searchValues;
    int transferValues = 0;
    // Each value is filed by the status text at the moment it changes: distinct values under the
    // finding text show that the bar moves during the search.
    QObject::connect(dialog.progressBar(), &QProgressBar::valueChanged, [&](int v) {
        if (dialog.statusText().toStdString() == text::kFindingUnit) searchValues.insert(v);
        else ++transferValues;
    });
    PaintCounter barPaints;
    dialog.progressBar()->installEventFilter(&barPaints);
    int ticks = 0;
    bool closedWhileBusy = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // On the fifth tick, if a workflow is running, a close is attempted; closedWhileBusy
        // records whether the dialog hid.
        if (dialog.busy() && ticks == 5) {
            dialog.reject();
            closedWhileBusy = !dialog.isVisible();
        }
    });
    // At 20 ms a tick, 20 or more ticks mean the loop kept running for at least 400 ms of the
    // workflow.
    timer.start(20);
    button(dialog, "createBackupButton")->click();
    timer.stop();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.statusText().toStdString(), text::kSavedOk);
    EXPECT_GE(searchValues.size(), 5u);
    EXPECT_GE(transferValues, 100);
    EXPECT_GE(ticks, 20);
    EXPECT_GE(barPaints.paints, 10);
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.busy());
    EXPECT_TRUE(button(dialog, "exitButton")->isEnabled());
}

// "&About Marnoch.." in the window's context menu opens the about box.
TEST(MarnochDialog, AboutEntryInTheWindowMenu) {
    app();
    CMarnochDlg dialog;
    dialog.show();
    ASSERT_NE(dialog.aboutAction(), nullptr);
    EXPECT_EQ(dialog.aboutAction()->text(), "&About Marnoch..");
    // With ActionsContextMenu, a right-click shows the widget's own actions, so the about entry
    // appears in the window's menu.
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(dialog.actions().contains(dialog.aboutAction()));
    QString title, version;
    QTimer poll;
    // The about box's modal loop is ended with accept() once its title and version have been read,
    // letting trigger() return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            version = box->versionText();
            box->accept();
        }
    });
    poll.start(10);
    dialog.aboutAction()->trigger();
    poll.stop();
    EXPECT_EQ(title, "About Marnoch");
    EXPECT_EQ(version, "Version 1.03");
}

}  // namespace marnoch::test
