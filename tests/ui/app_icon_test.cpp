// The application icon compiled into the executable, and the desktop identity the windows get.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "ui/app_icon.h"

namespace quorvin {
namespace {

TEST(AppIcon, HoldsEveryThemeSizeOfOurOwnArtwork) {
    const QIcon icon = app_icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        // Each size is its own rendering, not a scaled neighbour.
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
    }
    // The navy tile above the stopwatch's crown, the teal of the elapsed sector, the white face.
    const QImage large = icon.pixmap(QSize(256, 256)).toImage();
    EXPECT_EQ(large.pixelColor(128, 16).name(), "#17324d");
    EXPECT_EQ(large.pixelColor(150, 110).name(), "#147d74");
    EXPECT_EQ(large.pixelColor(90, 190).name(), "#ffffff");
}

TEST(AppIcon, DesktopIdentityGivesEveryWindowTheIcon) {
    apply_desktop_identity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "com.quorvin.TimeTracker");
    QWidget window;
    EXPECT_EQ(window.windowIcon().availableSizes(), app_icon().availableSizes());
    EXPECT_EQ(window.windowIcon().pixmap(QSize(48, 48)).toImage(),
              app_icon().pixmap(QSize(48, 48)).toImage());
}

}  // namespace
}  // namespace quorvin
