// The status icon: its two faces, its tooltip and menu, and the desktop tray behind it.
#include "ui/status_icon.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "paths/paths.h"
#include "ui/app_icon.h"
#include "ui/qt_text.h"
#include "ui/style.h"

namespace quorvin {

namespace {

constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

class SystemTray final : public TrayIcon {
public:
    SystemTray() {
        QObject::connect(
            &icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
                // A click or a double-click; the context menu opens by itself.
                if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) &&
                    on_click)
                    on_click();
            });
    }
    void set_icon(const QIcon& icon) override { icon_.setIcon(icon); }
    void set_tool_tip(const QString& text) override { icon_.setToolTip(text); }
    void set_menu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void show() override { icon_.show(); }

private:
    QSystemTrayIcon icon_;
};

// The application icon with a red dot in its lower right corner, ringed in white so that it stands
// out on dark and light panels alike; at 16 pixels it still covers a quarter of the icon.
QPixmap with_running_dot(const QPixmap& base) {
    QPixmap pixmap = base;
    const qreal size = pixmap.width() / pixmap.devicePixelRatio();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal diameter = size * 0.5;
    const qreal ring = std::max<qreal>(1.0, size / 16.0);
    const QRectF dot(size - diameter - ring / 2, size - diameter - ring / 2, diameter, diameter);
    painter.setPen(QPen(QColor(QLatin1String(WHITE)), ring));
    painter.setBrush(QColor(QLatin1String(RED)));
    painter.drawEllipse(dot);
    return pixmap;
}

}  // namespace

std::unique_ptr<TrayIcon> system_tray_icon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return std::make_unique<SystemTray>();
}

QIcon StatusIcon::idle_icon() {
    return app_icon();
}

QIcon StatusIcon::running_icon() {
    // Made afresh (only when a timer starts): a QIcon kept in a static would outlive the application.
    const QIcon base = app_icon();
    QIcon running;
    for (const int size : ICON_SIZES)
        running.addPixmap(with_running_dot(base.pixmap(QSize(size, size))));
    return running;
}

QString StatusIcon::tool_tip_for(const std::optional<ShownTimer>& timer) {
    const QString second = timer ? QStringLiteral("%1 %2").arg(timer->elapsed, timer->label)
                                 : QStringLiteral("No timer running");
    return QStringLiteral("%1\n%2").arg(qs(APP_NAME), second);
}

StatusIcon::StatusIcon(std::unique_ptr<TrayIcon> tray, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>()) {
    menu_->setTitle(qs(APP_NAME));
    start_action = menu_->addAction(QStringLiteral("Start timer..."));
    // "&&" shows one ampersand; a single one would mark a mnemonic.
    stop_action = menu_->addAction(QStringLiteral("Stop && save"));
    menu_->addSeparator();
    show_action = menu_->addAction(QStringLiteral("Show window"));
    quit_action = menu_->addAction(QStringLiteral("Quit"));
    stop_action->setVisible(false);
    connect(start_action, &QAction::triggered, this, &StatusIcon::start_requested);
    connect(stop_action, &QAction::triggered, this, &StatusIcon::stop_requested);
    connect(show_action, &QAction::triggered, this, &StatusIcon::show_requested);
    connect(quit_action, &QAction::triggered, this, &StatusIcon::quit_requested);
    tool_tip_ = tool_tip_for(std::nullopt);
    set_tray(std::move(tray));
}

// The tray goes first: it refers to the menu.
StatusIcon::~StatusIcon() {
    tray_.reset();
}

void StatusIcon::set_tray(std::unique_ptr<TrayIcon> tray) {
    tray_ = std::move(tray);
    if (!tray_) return;
    tray_->on_click = [this] { emit show_requested(); };
    tray_->set_icon(running_ ? running_icon() : idle_icon());
    tray_->set_tool_tip(tool_tip_);
    tray_->set_menu(menu_.get());
    tray_->show();
}

void StatusIcon::show_timer(const std::optional<ShownTimer>& timer) {
    const bool running = timer.has_value();
    if (running != running_) {
        running_ = running;
        start_action->setVisible(!running);
        stop_action->setVisible(running);
        if (tray_) tray_->set_icon(running ? running_icon() : idle_icon());
    }
    QString tip = tool_tip_for(timer);
    if (tip != tool_tip_) {
        tool_tip_ = std::move(tip);
        if (tray_) tray_->set_tool_tip(tool_tip_);
    }
}

}  // namespace quorvin
