// Accessible names: labels linked to fields, and combo boxes announced by their names.
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace quorvin {

namespace {

// A combo box as screen readers should hear it: "Project, combo box, Acme Ltd". The list of
// choices stays its one child, as with Qt's own interface.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                // Unnamed, it is announced by its choice, as Qt does.
                return box()->accessibleName().isEmpty() ? box()->currentText() : box()->accessibleName();
            case QAccessible::Value:
                return box()->currentText();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return box()->view() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && box()->view() != nullptr ? QAccessible::queryAccessibleInterface(box()->view())
                                                      : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view() != nullptr && box()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == showMenuAction()) {
            box()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* named_combo_box(const QString& /*class_name*/, QObject* object) {
    // Every combo box: the interface is made once, often before the name is set.
    auto* box = qobject_cast<QComboBox*>(object);
    return box != nullptr ? new NamedComboBox(box) : nullptr;
}

}  // namespace

void install_accessible_names() {
    static const bool installed = [] {
        QAccessible::installFactory(named_combo_box);
        return true;
    }();
    (void)installed;
}

void label_field(QLabel* label, QWidget* field) {
    install_accessible_names();
    label->setBuddy(field);
    QString name = label->text();
    // "&&" shows one ampersand; a single one marks the mnemonic and is not read out.
    name.replace(QLatin1String("&&"), QString(QChar::ObjectReplacementCharacter));
    name.remove(QLatin1Char('&'));
    name.replace(QChar::ObjectReplacementCharacter, QLatin1Char('&'));
    field->setAccessibleName(name);
}

}  // namespace quorvin
