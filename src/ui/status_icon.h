// The status (tray) icon of the main window: the running timer at a glance, and a menu to act on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace quorvin {

// What the status icon needs of the desktop's tray. QSystemTrayIcon stands behind it in the program
// (StatusNotifierItem on D-Bus, the XEmbed tray, the Windows notification area); tests put a stand-in.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void set_icon(const QIcon& icon) = 0;
    virtual void set_tool_tip(const QString& text) = 0;
    // The menu stays the caller's.
    virtual void set_menu(QMenu* menu) = 0;
    virtual void show() = 0;

    // Called when the user clicks the icon.
    std::function<void()> on_click;
};

// The desktop's tray icon, or nothing where the desktop has no tray.
std::unique_ptr<TrayIcon> system_tray_icon();

// The running timer as the window's tick read it.
struct ShownTimer {
    QString label;    // the project label the timer bar shows (or the project's bare name)
    QString elapsed;  // HH:MM:SS
};

// The icon with its tooltip and menu. Without a tray it does nothing, and nothing fails.
class StatusIcon : public QObject {
    Q_OBJECT
public:
    StatusIcon(std::unique_ptr<TrayIcon> tray, QObject* parent = nullptr);
    ~StatusIcon() override;

    // Puts the icon into another tray (or into none), as it now stands.
    void set_tray(std::unique_ptr<TrayIcon> tray);
    bool available() const { return tray_ != nullptr; }

    // Follows the timer: the icon's variant, the tooltip and the menu's first entry.
    void show_timer(const std::optional<ShownTimer>& timer);

    QString tool_tip() const { return tool_tip_; }
    bool shows_running() const { return running_; }
    QMenu* menu() const { return menu_.get(); }

    // The application icon, and the variant shown while a timer runs.
    static QIcon idle_icon();
    static QIcon running_icon();
    // "Quorvin Time Tracker" and, on a second line, "{elapsed} {label}" or "No timer running".
    static QString tool_tip_for(const std::optional<ShownTimer>& timer);

    QAction* start_action = nullptr;  // "Start timer...", while no timer runs
    QAction* stop_action = nullptr;   // "Stop & save", while a timer runs
    QAction* show_action = nullptr;   // "Show window"
    QAction* quit_action = nullptr;   // "Quit"

signals:
    void start_requested();
    void stop_requested();
    void show_requested();
    void quit_requested();

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<TrayIcon> tray_;
    bool running_ = false;
    QString tool_tip_;
};

}  // namespace quorvin
