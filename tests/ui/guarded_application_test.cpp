// The application's last net: an error that escapes a handler ends that action with a box, not the process.
#include <stdexcept>

#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "database/errors.h"
#include "support/scripted_dialogs.h"
#include "ui/guarded_application.h"

namespace quorvin {
namespace {

testing::ScriptedDialogs* boxes = nullptr;

// A timer's handler stands for any handler of the window: its event goes through notify like a click.
TEST(GuardedApplication, EscapedErrorsBecomeABoxAndTheWindowGoesOn) {
    boxes->calls.clear();
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTimer timer;
    timer.setInterval(1);
    int runs = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++runs;
        if (runs == 1) throw DatabaseError("The database operation failed: disk I/O error");
        if (runs == 2) throw 42;
        if (runs == 3) throw ValidationError("Enter a valid date in YYYY-MM-DD format.");
        timer.stop();
    });
    timer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 4; }, 5000));

    EXPECT_EQ(boxes->calls,
              (std::vector<testing::DialogCall>{
                  {&window, "error", "Quorvin Time Tracker", "The database operation failed: disk I/O error"},
                  {&window, "error", "Quorvin Time Tracker", "An unexpected error occurred."},
                  {&window, "error", "Quorvin Time Tracker", "Enter a valid date in YYYY-MM-DD format."},
              }));
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quorvin::testing::ScriptedDialogs dialogs;
    quorvin::boxes = &dialogs;
    quorvin::GuardedApplication app(argc, argv, dialogs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
