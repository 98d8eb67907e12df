// The Qt side of the platform layer under the offscreen platform: the 1 ms
// message pump (also inside modal loops), message boxes asked by workers,
// joins on the user-interface thread, progress to real widgets, QSettings.
#include "halvane/diagnostics/MultiThreadedProgress.h"
#include "halvane/diagnostics/SendStringWndMessage.h"
#include "halvane/diagnostics/ThreadHandler.h"
#include "platform/UiMessageQueue.h"
#include "platform/WindowBinding.h"
#include "platform/qt/ProgressBarWindow.h"
#include "platform/qt/QtProfile.h"
#include "platform/qt/QtUserPrompt.h"
#include "platform/qt/UiMessagePump.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

// Fontconfig keeps its caches until exit by design; LeakSanitizer would
// report them the first time a box lays out its text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using platform::qt::QtUserPrompt;
using platform::qt::UiMessagePump;

// Message id that the window handlers below compare against when a posted message reaches them.
constexpr std::uint32_t kTestMessage = 0x8020;

// Answers the next message box that opens on the user-interface thread,
// recording what it showed. kEscape closes it with the Escape key instead.
class BoxAnswerer {
public:
    // Sentinel for the lambda below: this value presses Escape, and any other value is cast to a
    // QMessageBox::StandardButton and clicked.
    static constexpr int kEscape = -1;

    // The box opens later, inside a modal loop, so the timer polls every afterMs milliseconds. It
    // only fires while the user-interface thread runs an event loop, such as processUntil, a box's
    // own exec, or a wait that keeps events running.
    explicit BoxAnswerer(int button, int afterMs = 1) {
        timer_.setInterval(afterMs);
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            // Until a QMessageBox is the active modal widget, each tick returns and polling goes
            // on.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            // Stopping before answering means each answerer answers at most one box.
            timer_.stop();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            answered = true;
            // Escape lets the box choose its escape button: the tests below expect Cancel when the
            // box offers it and No for a plain Yes/No box.
            if (button == kEscape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(static_cast<QMessageBox::StandardButton>(button))->click();
        });
        timer_.start();
    }

    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool answered = false;

private:
    // The timer is owned by value, so destroying the answerer also destroys the timer, and the
    // lambda that captures this cannot run afterwards.
    QTimer timer_;
};

// Processes events until `done` or the limit; true when done.
bool processUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class QtPlatformTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // These are static because QApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char* argv[] = {name, nullptr};
        // The application is built once per process, is never deleted, and is reused by later
        // suites.
        if (QApplication::instance() != nullptr) return;
        testsupport::UsePrivateXdgRuntimeDir();
        app_ = new QApplication(argc, argv);
    }
    void SetUp() override {
        // The shared queue is emptied at both ends of a test so that messages left by one test
        // never reach another test's handlers.
        platform::uiMessageQueue().discardAll();
        pump_ = std::make_unique<UiMessagePump>();
        prompt_ = std::make_unique<QtUserPrompt>(QStringLiteral("Halvane"));
        // The prompt is registered globally, so CurrentUserPrompt finds it from any thread.
        platform::SetUserPrompt(prompt_.get());
    }
    void TearDown() override {
        // The prompt is unregistered before it is destroyed, so no caller can reach a destroyed
        // prompt.
        platform::SetUserPrompt(nullptr);
        prompt_.reset();
        pump_.reset();
        platform::uiMessageQueue().discardAll();
    }

    static QApplication* app_;
    std::unique_ptr<UiMessagePump> pump_;
    std::unique_ptr<QtUserPrompt> prompt_;
};
QApplication* QtPlatformTest::app_ = nullptr;

}  // namespace

// The pump's timer belongs to the application's thread, so it cannot come
// before the application object (no static initialiser may build one).
TEST(UiMessagePumpAlone, RefusesToStartBeforeTheApplication) {
    // The application outlives its suite, so this case can only run when it comes first in the
    // process.
    if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "an application exists in this process";
    // A failed construction leaves no pump registered, as the next check shows.
    EXPECT_THROW(UiMessagePump pump, std::logic_error);
    EXPECT_EQ(platform::CurrentUiEventPump(), nullptr);
}

TEST_F(QtPlatformTest, AWorkersQuestionIsAnsweredOnTheUiThread) {
    // The answerer is created before the worker, so it is already polling when the box appears.
    BoxAnswerer user(QMessageBox::Retry);
    // -1 means no answer yet; processUntil runs events until the worker stores another value.
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        // This call blocks the worker until the user-interface thread has shown and answered the
        // box, which only happens while that thread processes events.
        answer = platform::CurrentUserPrompt().MessageBox("Failed to power on unit.", "",
                                                          platform::MB_ABORTRETRYIGNORE | platform::MB_ICONQUESTION);
    });
    ASSERT_TRUE(processUntil([&] { return answer.load() != -1; }));
    // The join comes only after the answer is seen: joining first would block the very thread that
    // must show the box.
    worker.join();
    EXPECT_EQ(answer, platform::IDRETRY);
    EXPECT_EQ(user.title, "Halvane");  // an empty caption becomes the program's name
    EXPECT_EQ(user.text, "Failed to power on unit.");
    EXPECT_EQ(user.icon, QMessageBox::Question);
}

// On the user-interface thread the box runs its own modal loop at once, and the answerer's timer
// fires inside that loop, so no processUntil is needed.
TEST_F(QtPlatformTest, AQuestionOnTheUiThreadRunsAtOnceAndEscapeIsTheCautiousAnswer) {
    {
        BoxAnswerer user(QMessageBox::Yes);
        EXPECT_EQ(prompt_->MessageBox("Are you sure you want to abort?", "Please confirm:", platform::MB_YESNO),
                  platform::IDYES);
        EXPECT_EQ(user.title, "Please confirm:");
    }
    {
        BoxAnswerer user(BoxAnswerer::kEscape);
        EXPECT_EQ(prompt_->MessageBox("Save?", "Halvane", platform::MB_YESNOCANCEL), platform::IDCANCEL);
    }
    {
        BoxAnswerer user(BoxAnswerer::kEscape);
        EXPECT_EQ(prompt_->MessageBox("Continue?", "Halvane", platform::MB_YESNO), platform::IDNO);
    }
    {
        BoxAnswerer user(QMessageBox::Ok);
        EXPECT_EQ(prompt_->MessageBox("Done", "Error", platform::MB_OK | platform::MB_ICONERROR), platform::IDOK);
        EXPECT_EQ(user.icon, QMessageBox::Critical);
    }
}

// exec runs a nested loop, and the pump must still deliver posted messages inside it.
TEST_F(QtPlatformTest, APostedMessageArrivesThroughThePumpWhileAModalDialogIsOpen) {
    QDialog dialog;
    platform::WindowBinding window([&](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
        if (message == kTestMessage) dialog.done(static_cast<int>(lParam));
        return std::intptr_t{0};
    });
    std::thread worker;
    // The worker is started from inside exec, so its post happens while the dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        worker = std::thread([&] { halvane::diagnostics::Threading::PostWndMessage(window.handle(), kTestMessage, 0, 42); });
    });
    // If nothing arrives, the dialog closes with -1 after 5 s, so the case fails instead of
    // hanging.
    QTimer::singleShot(5000, &dialog, [&] { dialog.done(-1); });
    // The value 42 travels as lParam, done(42) is called, and exec returns 42.
    EXPECT_EQ(dialog.exec(), 42);
    worker.join();
}

// A window handler that opens a modal box inside a send: the next message
// is still delivered by a nested drain while that box is open.
TEST_F(QtPlatformTest, AModalBoxOpenedInsideASendDoesNotStarveTheQueue) {
    int boxAnswer = -1;
    std::vector<int> order;
    platform::WindowBinding window([&](std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
        order.push_back(static_cast<int>(wParam));
        if (wParam == 1) {
            // Message 2 is queued before the box opens, so it can only be handled by a drain
            // nested inside that box's loop. Its handler clicks Ok, and 10 is recorded once
            // MessageBox returns, giving 1, 2, 10.
            halvane::diagnostics::Threading::PostWndMessage(window.handle(), kTestMessage, 2, 0);
            boxAnswer = prompt_->MessageBox("Measurement finished.", "", platform::MB_OKCANCEL);
            order.push_back(10);
        } else if (wParam == 2) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) box->button(QMessageBox::Ok)->click();
        }
        return std::intptr_t{0};
    });
    // Cancel after 3 s ends the case with IDCANCEL rather than a hang.
    BoxAnswerer fallback(QMessageBox::Cancel, 3000);  // only if the nested drain never ran
    halvane::diagnostics::Threading::PostWndMessage(window.handle(), kTestMessage, 1, 0);
    ASSERT_TRUE(processUntil([&] { return boxAnswer != -1; }));
    EXPECT_EQ(boxAnswer, platform::IDOK);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10}));
}

// The user-interface thread destroys a handler whose task waits for the
// user: the destructor's wait keeps events running, so the box is shown and
// answered instead of the two threads waiting on each other for ever.
TEST_F(QtPlatformTest, DestroyingAHandlerOnTheUiThreadWhileItsTaskAsksDoesNotDeadlock) {
    struct Job {
        void Ask(int) {
            // The count-down comes before the question, so the main thread can tell that the task
            // is running.
            started.count_down();
            answer = platform::CurrentUserPrompt().MessageBox("Unit not responding.", "", platform::MB_OK);
        }
        std::latch started{1};
        std::atomic<int> answer{-1};
    } job;
    auto handler = std::make_unique<halvane::diagnostics::Threading::UIThreadHandler<Job, int>>();
    handler->Post(&Job::Ask, &job, 0);
    job.started.wait();
    // The answerer is created after the task has started, and its timer fires during the events
    // that the destructor's wait keeps running.
    BoxAnswerer user(QMessageBox::Ok);
    handler.reset();
    EXPECT_EQ(job.answer, platform::IDOK);
    EXPECT_TRUE(user.answered);
    EXPECT_EQ(user.title, "Halvane");
}

TEST_F(QtPlatformTest, ProgressFromAWorkerDrivesABarAndAStatusLabel) {
    QProgressBar bar;
    QLabel label;
    platform::qt::ProgressBarWindow barWindow(&bar);
    platform::WindowBinding labelWindow(
        [&](std::uint32_t message, std::uintptr_t, std::intptr_t lParam) {
            if (message == halvane::diagnostics::Threading::UmSetDisplayString())
                label.setText(QString::fromStdString(halvane::diagnostics::Threading::SendStringWndMessage::TextOf(lParam)));
            return std::intptr_t{0};
        },
        &label);
    std::thread worker([&] {
        halvane::diagnostics::ConTypes::MultiThreadedProgress progress(barWindow.handle(), labelWindow.handle());
        // Range 10, then two steps of 3, give the bar a value of 6.
        progress.SetRange(10);
        progress.Step(3);
        progress.Step(3);
        progress.SetText("Measuring...");
    });
    worker.join();
    // The worker has finished posting, but the widgets only change as the queue is drained here.
    ASSERT_TRUE(processUntil([&] { return label.text() == "Measuring..."; }));
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 10);
    EXPECT_EQ(bar.value(), 6);
    EXPECT_EQ(platform::qt::WidgetOf(labelWindow.handle()), &label);
}

TEST_F(QtPlatformTest, TheProfileKeepsValuesInItsSettingsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Halvane.ini"));
    {
        platform::qt::QtProfile profile(path);
        // A missing key returns the given default and does not create the key, as contains shows.
        EXPECT_EQ(profile.getInt("Settings", "Language", 7), 7);
        EXPECT_FALSE(profile.contains("Settings", "Language"));
        profile.setInt("Settings", "Language", 1031);
        profile.setString("Ports", "COM3", "/dev/pts/7");
        profile.setString("Settings", "Bad", "not a number");
        profile.addRecentFile("/home/u/room.QEX");
        profile.addRecentFile("/home/u/other.QEX");
        // The settings are flushed so that the second profile on the same file reads them back.
        profile.sync();
    }
    platform::qt::QtProfile again(path);
    EXPECT_EQ(again.getInt("Settings", "Language", 0), 1031);
    // "not a number" cannot be read as an integer, so the default -5 comes back.
    EXPECT_EQ(again.getInt("Settings", "Bad", -5), -5);
    EXPECT_EQ(again.getString("Ports", "COM3"), "/dev/pts/7");
    // The most recently added file comes first.
    EXPECT_EQ(again.recentFiles(), (std::vector<std::string>{"/home/u/other.QEX", "/home/u/room.QEX"}));
}
