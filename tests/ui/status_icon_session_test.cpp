// The status icon end to end: the real program in a private desktop session (its own X server and
// session bus) where this test plays the StatusNotifierItem host, as a KDE or GNOME panel does. It
// registers the program's item, reads the item's properties and menu over D-Bus, clicks its entries,
// and looks at the window through the X server.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "database/time_tracker_db.h"
#include "support/test_support.h"

// Last: Xlib's macros would collide with names in the headers above.
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status
#undef True
#undef False

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char WATCHER_SERVICE[] = "org.kde.StatusNotifierWatcher";
constexpr char WATCHER_PATH[] = "/StatusNotifierWatcher";
constexpr char ITEM_INTERFACE[] = "org.kde.StatusNotifierItem";
constexpr char MENU_INTERFACE[] = "com.canonical.dbusmenu";
constexpr char PROPERTIES[] = "org.freedesktop.DBus.Properties";
// Generous: the machine may be busy with other builds.
constexpr auto PATIENCE = 60s;

// Polls `done` while the event loop runs (the watcher answers on it) until it holds or time is up.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds patience = PATIENCE) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

// An X server and a session bus of this test's own, so nothing of the machine's desktop takes part.
class PrivateSession {
public:
    PrivateSession() {
        const QString display_file = QString::fromStdString((dir_ / "display").string());
        // Xvfb picks a free display and writes its number to descriptor 3.
        xvfb_.start("sh", {"-c", "exec Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>\"$0\"",
                           display_file});
        if (!xvfb_.waitForStarted(10000)) return;
        wait_for([&] {
            QFile file(display_file);
            if (!file.open(QIODevice::ReadOnly)) return false;
            display_ = QString::fromUtf8(file.readAll()).trimmed();
            return !display_.isEmpty();
        });
        if (display_.isEmpty()) return;
        display_ = ":" + display_;

        QProcess bus;
        bus.start("dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        if (!bus.waitForFinished(20000)) return;
        const QStringList lines =
            QString::fromUtf8(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() < 2) return;
        bus_address_ = lines[0].trimmed();
        bus_pid_ = lines[1].trimmed().toLongLong();
    }

    ~PrivateSession() {
        if (bus_pid_ > 0) ::kill(static_cast<pid_t>(bus_pid_), SIGTERM);
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }

    bool ready() const { return !display_.isEmpty() && !bus_address_.isEmpty(); }
    const QString& display() const { return display_; }
    const QString& bus_address() const { return bus_address_; }

    // The environment of a program started in this session, on the X11 platform of Qt.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "QT_ACCESSIBILITY"})
            env.remove(name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display_);
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_address_);
        // The session's own libraries are not ours to leak-check.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }

private:
    testing::TempDir dir_;
    QProcess xvfb_;
    QString display_;
    QString bus_address_;
    qint64 bus_pid_ = 0;
};

// The StatusNotifierWatcher of a panel: items register with it, and it says that a host shows them.
class Watcher final : public QDBusVirtualObject {
public:
    std::vector<QString> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == "RegisterStatusNotifierItem") {
            // A bus name, or an object path on the caller's own connection.
            QString service = message.arguments().value(0).toString();
            if (service.startsWith('/')) service = message.service();
            {
                std::lock_guard lock(mutex_);
                items_.push_back(service);
            }
            connection.send(message.createReply());
            QDBusMessage signal =
                QDBusMessage::createSignal(WATCHER_PATH, WATCHER_SERVICE, "StatusNotifierItemRegistered");
            signal << service;
            connection.send(signal);
            return true;
        }
        if (member == "RegisterStatusNotifierHost") {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == PROPERTIES && (member == "Get" || member == "GetAll")) {
            QVariantMap all{{"IsStatusNotifierHostRegistered", true},
                            {"ProtocolVersion", 0},
                            {"RegisteredStatusNotifierItems", QStringList(items().begin(), items().end())}};
            if (member == "GetAll") {
                connection.send(message.createReply(QVariant::fromValue(all)));
            } else {
                const QString name = message.arguments().value(1).toString();
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
            }
            return true;
        }
        return false;
    }

    QString introspect(const QString&) const override {
        return R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface>
)";
    }

private:
    mutable std::mutex mutex_;
    std::vector<QString> items_;
};

// A dbusmenu label as the panel shows it: one underscore marks the next character as the access key
// and is not shown; two stand for one.
QString shown_label(const QString& label) {
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == '_' && i + 1 < label.size()) ++i;
        shown += label[i];
    }
    return shown;
}

// An icon as StatusNotifierItem sends it, an array of (width, height, ARGB bytes), in one byte string.
QByteArray read_pixmaps(const QDBusArgument& argument) {
    QByteArray all;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        all += QByteArray::number(width) + "x" + QByteArray::number(height) + ":" + data;
    }
    argument.endArray();
    return all;
}

struct MenuItem {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuItem> children;
};

MenuItem read_menu_item(const QDBusArgument& argument) {
    MenuItem item;
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.push_back(read_menu_item(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

// What the panel reads of the program's item.
class Item {
public:
    Item(QDBusConnection connection, QString service)
        : bus_(std::move(connection)), service_(std::move(service)) {}

    QVariant property(const char* name) const {
        QDBusMessage get = QDBusMessage::createMethodCall(service_, "/StatusNotifierItem", PROPERTIES, "Get");
        get << QString(ITEM_INTERFACE) << QString(name);
        const QDBusMessage reply = bus_.call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments()[0].value<QDBusVariant>().variant();
    }

    // The tooltip's title and text.
    QString tool_tip() const {
        const QVariant value = property("ToolTip");
        if (!value.canConvert<QDBusArgument>()) return {};
        const QDBusArgument argument = value.value<QDBusArgument>();
        QString icon_name, title, text;
        argument.beginStructure();
        argument >> icon_name;
        read_pixmaps(argument);
        argument >> title >> text;
        argument.endStructure();
        return text.isEmpty() ? title : title + "|" + text;
    }

    // Every size of the icon, as the panel gets it, in one byte string.
    QByteArray icon_pixels() const {
        const QVariant value = property("IconPixmap");
        if (!value.canConvert<QDBusArgument>()) return {};
        return read_pixmaps(value.value<QDBusArgument>());
    }

    MenuItem menu() const {
        const QString path = property("Menu").value<QDBusObjectPath>().path();
        QDBusMessage layout = QDBusMessage::createMethodCall(service_, path, MENU_INTERFACE, "GetLayout");
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = bus_.call(layout, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
        return read_menu_item(reply.arguments()[1].value<QDBusArgument>());
    }

    // The labels of the entries the menu shows, separators left out.
    QStringList menu_labels() const {
        QStringList labels;
        for (const MenuItem& entry : menu().children) {
            if (!entry.properties.value("visible", true).toBool()) continue;
            if (entry.properties.value("type").toString() == "separator") continue;
            labels << shown_label(entry.properties.value("label").toString());
        }
        return labels;
    }

    // Clicks the shown entry with this label, as the panel does when the user picks it.
    bool click(const QString& label) const {
        const QString path = property("Menu").value<QDBusObjectPath>().path();
        for (const MenuItem& entry : menu().children) {
            if (shown_label(entry.properties.value("label").toString()) != label) continue;
            QDBusMessage event = QDBusMessage::createMethodCall(service_, path, MENU_INTERFACE, "Event");
            event << entry.id << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            return bus_.call(event, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
        }
        return false;
    }

    // A click on the icon.
    bool activate() const {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service_, "/StatusNotifierItem", ITEM_INTERFACE, "Activate");
        call << 0 << 0;
        return bus_.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection bus_;
    QString service_;
};

// The program's windows as the X server has them.
class Screen {
public:
    explicit Screen(const QString& display) : display_(XOpenDisplay(display.toUtf8().constData())) {}
    ~Screen() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool open() const { return display_ != nullptr; }

    // The top-level window whose title ends with `suffix`, and its title.
    std::optional<std::pair<Window, QString>> window_titled(const QString& suffix) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
            return {};
        std::optional<std::pair<Window, QString>> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            const QString title = this->title(children[i]);
            if (title.endsWith(suffix)) found = std::make_pair(children[i], title);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    QString title(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom name = XInternAtom(display_, "_NET_WM_NAME", 0);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", 0);
        QString title;
        if (XGetWindowProperty(display_, window, name, 0, 4096, 0, utf8, &type, &format, &items, &after,
                               &data) == 0 &&
            data != nullptr) {
            title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
        }
        if (data != nullptr) XFree(data);
        return title;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // What the close button of a window manager sends.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, 0, NoEventMask, &event);
        XFlush(display_);
    }

private:
    Display* display_;
};

constexpr char BASE_TITLE[] = "Quorvin Time Tracker - Quorvin Software";

class StatusIconSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.ready()) << "no private X server or session bus";
        bus.emplace(QDBusConnection::connectToBus(session.bus_address(), "status-icon-session"));
        ASSERT_TRUE(bus->isConnected());
        db.emplace(dir / "data.db");
        NewProject project;
        project.name = "Acme Ltd";
        project.reference = "M-1";
        project.billing_rate = "75";
        project.currency = "USD";
        project_id = db->add_project(project);
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        bus.reset();
        QDBusConnection::disconnectFromBus("status-icon-session");
    }

    void start_program(const QStringList& extra = {}) {
        program.setProcessEnvironment(session.environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(PROGRAM,
                      QStringList{"--database", QString::fromStdString((dir / "data.db").string())} + extra);
        ASSERT_TRUE(program.waitForStarted(20000));
    }

    bool program_ended() {
        return wait_for([&] { return program.state() == QProcess::NotRunning; });
    }

    PrivateSession session;
    std::optional<QDBusConnection> bus;
    testing::TempDir dir;
    std::optional<TimeTrackerDB> db;
    std::int64_t project_id = 0;
    QProcess program;
};

// Without a tray on the desktop the program runs as ever: no item, and nothing fails.
TEST_F(StatusIconSession, WithoutAHostTheProgramRunsAsEver) {
    start_program({"--smoke-test"});
    ASSERT_TRUE(program_ended());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(StatusIconSession, ThePanelShowsTheTimerAndItsMenuActs) {
    db->set_settings({{"keep_running_in_status_area", "1"}});
    Watcher watcher;
    ASSERT_TRUE(bus->registerVirtualObject(WATCHER_PATH, &watcher));
    ASSERT_TRUE(bus->registerService(WATCHER_SERVICE));
    start_program();
    ASSERT_TRUE(wait_for([&] { return !watcher.items().empty(); })) << "the program registered no item";
    const Item item(*bus, watcher.items().front());
    Screen screen(session.display());
    ASSERT_TRUE(screen.open());

    // No timer: the application icon, a tooltip that says so, and the menu to start one.
    EXPECT_EQ(item.property("Status").toString(), "Active");
    EXPECT_EQ(item.tool_tip(), "Quorvin Time Tracker\nNo timer running");
    EXPECT_EQ(item.menu_labels(), (QStringList{"Start timer...", "Show window", "Quit"}));
    const QByteArray idle_icon = item.icon_pixels();
    EXPECT_FALSE(idle_icon.isEmpty());
    std::optional<std::pair<Window, QString>> window;
    ASSERT_TRUE(wait_for([&] { return (window = screen.window_titled(BASE_TITLE)).has_value(); }));
    EXPECT_TRUE(wait_for([&] { return screen.viewable(window->first); }));

    // A timer started by another process: the running icon, its tooltip, menu and window title.
    db->start_timer({.project_id = project_id, .category = "Drafting"});
    const QRegularExpression running_tip("^Quorvin Time Tracker\\n\\d\\d:\\d\\d:\\d\\d Acme Ltd  \\[M-1\\]$");
    EXPECT_TRUE(wait_for([&] { return running_tip.match(item.tool_tip()).hasMatch(); }))
        << item.tool_tip().toStdString();
    EXPECT_TRUE(wait_for([&] { return item.icon_pixels() != idle_icon; }));
    EXPECT_EQ(item.menu_labels(), (QStringList{"Stop & save", "Show window", "Quit"}));
    const QRegularExpression running_title(
        "^\\d\\d:\\d\\d:\\d\\d Acme Ltd  \\[M-1\\] - Quorvin Time Tracker - Quorvin Software$");
    EXPECT_TRUE(wait_for([&] { return running_title.match(screen.title(window->first)).hasMatch(); }))
        << screen.title(window->first).toStdString();

    // Closed, the window goes to the status area; a click on the icon brings it back.
    screen.close(window->first);
    EXPECT_TRUE(wait_for([&] { return !screen.viewable(window->first); }));
    EXPECT_EQ(program.state(), QProcess::Running);
    ASSERT_TRUE(item.activate());
    EXPECT_TRUE(wait_for([&] { return screen.viewable(window->first); }));

    // "Stop & save" saves the timer as an entry.
    ASSERT_TRUE(item.click("Stop & save"));
    EXPECT_TRUE(wait_for([&] { return !db->active_timer(); }));
    const std::vector<EntryRow> entries = db->query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].category, "Drafting");
    EXPECT_TRUE(wait_for([&] { return item.tool_tip() == "Quorvin Time Tracker\nNo timer running"; }));
    EXPECT_TRUE(wait_for([&] { return item.icon_pixels() == idle_icon; }));
    EXPECT_TRUE(wait_for([&] { return screen.title(window->first) == BASE_TITLE; }));

    // "Quit" ends the program.
    ASSERT_TRUE(item.click("Quit"));
    ASSERT_TRUE(program_ended());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    bus->unregisterService(WATCHER_SERVICE);
    bus->unregisterObject(WATCHER_PATH);
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
