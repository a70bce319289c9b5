// The front ends behind start-up: the start-failure box, and what happens without a display.
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "database/time_tracker_db.h"
#include "main/front_end.h"
#include "support/scripted_dialogs.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::ScopedEnv;
using testing::ScriptedDialogs;
using testing::TempDir;

// This executable has no QApplication of its own: the front end creates one only on need.
struct NoDisplay {
    ScopedEnv display{"DISPLAY", std::nullopt};
    ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv platform{"QT_QPA_PLATFORM", std::nullopt};
};

TEST(StartFailureBox, OwnerlessErrorBoxWithTheExactText) {
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    ScriptedDialogs dialogs;
    EXPECT_TRUE(show_start_failure_box_via("Database is not open.", dialogs));
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{nullptr, "error", "Quorvin Time Tracker",
                                        "The application could not start:\n\nDatabase is not open."}}));
    // The application made for the box is gone again.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(StartFailureBox, WithoutADisplayNoBoxAndNoApplication) {
    NoDisplay no_display;
    ScriptedDialogs dialogs;
    EXPECT_FALSE(show_start_failure_box_via("boom", dialogs));
    EXPECT_FALSE(show_start_failure_box("boom"));
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(FrontEnd, WithoutADisplayTheStartFailsInsteadOfAborting) {
    NoDisplay no_display;
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    for (const RunOptions& options :
         {RunOptions{.smoke_test = true}, RunOptions{.quick_start = true}, RunOptions{.quick_stop = true}}) {
        try {
            start_front_end(db, options);
            FAIL() << "expected a failed start";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(
                error.what(),
                "No display is available for the window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are "
                "unset).");
        }
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

// The real executable: the smoke test opens the hidden window and ends with 0; without a display
// the failed start goes to standard error with status 1.
TEST(FrontEnd, ExecutableSmokeTestWithAndWithoutDisplay) {
    TempDir dir;
    const std::string db = testing::shell_quote((dir / "times.db").string());
    const std::string exe = testing::shell_quote(QUORVIN_EXECUTABLE);

    int status = -1;
    std::string output = testing::run_command("env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen " + exe +
                                                  " --database " + db + " --smoke-test 2>&1",
                                              &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "");  // Qt's own notes (no runtime folder, offscreen platform) stay quiet
    EXPECT_TRUE(std::filesystem::exists(dir / "times.db"));

    output = testing::run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + exe +
                                      " --database " + db + " --smoke-test 2>&1",
                                  &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output,
              "Quorvin Time Tracker could not start: No display is available for the window (DISPLAY, "
              "WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset).\n");
}

}  // namespace
}  // namespace quorvin
