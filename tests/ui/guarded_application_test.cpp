// The application's last net: an error that escapes a handler ends that action with a box, not the process.
#include <stdexcept>

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "database/errors.h"
#include "support/scripted_dialogs.h"
#include "ui/guarded_application.h"

namespace quorvin {
namespace {

testing::ScriptedDialogs* boxes = nullptr;

TEST(GuardedApplication, EscapedErrorsBecomeABoxAndTheWindowGoesOn) {
    boxes->calls.clear();
    QWidget window;
    auto* button = new QPushButton("Apply", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1) throw DatabaseError("The database operation failed: disk I/O error");
        if (clicks == 2) throw 42;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(button, Qt::LeftButton);
    QTimer::singleShot(0, [] { throw ValidationError("Enter a valid date in YYYY-MM-DD format."); });
    QTest::qWait(50);

    EXPECT_EQ(clicks, 3);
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
