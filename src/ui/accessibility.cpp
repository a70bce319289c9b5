// Accessible names: labels linked to fields, combo boxes announced by their names and choices, and
// labels that show a value.
#include "ui/accessibility.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace quorvin {

namespace {

constexpr char VALUE_LABEL[] = "quorvin_value_label";

// The read-only text interface of a text that the user cannot edit here: no caret, no selection.
class ReadOnlyText : public QAccessibleTextInterface {
public:
    void selection(int /*index*/, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int /*start*/, int /*end*/) override {}
    void removeSelection(int /*index*/) override {}
    void setSelection(int /*index*/, int /*start*/, int /*end*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QString text(int start, int end) const override {
        const QString whole = shown_text();
        if (start < 0 || end < start || start > whole.size()) return {};
        return whole.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown_text().size()); }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*start*/, int /*end*/) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = offset < 0 ? 0 : characterCount();
        return {};
    }

protected:
    virtual QString shown_text() const = 0;
};

// A combo box as screen readers should hear it: "Project, combo box, Acme Ltd". The current choice is
// its value (with its place in the list as the number) and its text; the list of choices stays its
// one child, as with Qt's own interface.
class NamedComboBox final : public QAccessibleWidget, public ReadOnlyText, public QAccessibleValueInterface {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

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
    using ReadOnlyText::text;

    QVariant currentValue() const override { return box()->currentIndex(); }
    void setCurrentValue(const QVariant& value) override {
        const int index = value.toInt();
        if (index >= 0 && index < box()->count()) box()->setCurrentIndex(index);
    }
    QVariant maximumValue() const override { return std::max(0, box()->count() - 1); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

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
    QString shown_text() const override { return box()->currentText(); }
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// A label named for what it shows: "Elapsed time", with "00:12:31" as its description and text. The
// label sends no event when its text changes (it has a name), so a ticking value is not read out at
// every tick; a screen reader reads it when the user goes to it.
class ValueLabel final : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit ValueLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return widget()->accessibleName();
            case QAccessible::Description:
            case QAccessible::Value:
                return shown_text();
            default:
                return QAccessibleWidget::text(kind);
        }
    }
    using ReadOnlyText::text;

private:
    QString shown_text() const override { return static_cast<QLabel*>(widget())->text(); }
};

QAccessibleInterface* our_interfaces(const QString& /*class_name*/, QObject* object) {
    // Every combo box: the interface is made once, often before the name is set.
    if (auto* box = qobject_cast<QComboBox*>(object)) return new NamedComboBox(box);
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr && label->property(VALUE_LABEL).toBool()) return new ValueLabel(label);
    return nullptr;
}

}  // namespace

void install_accessible_names() {
    static const bool installed = [] {
        QAccessible::installFactory(our_interfaces);
        return true;
    }();
    (void)installed;
}

void announce_value(QLabel* label, const QString& name) {
    install_accessible_names();
    label->setProperty(VALUE_LABEL, true);
    // A label makes its interface as soon as it has a text, before it could be marked; the one it
    // made is dropped, so that the next use makes this kind.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    if (made != nullptr && dynamic_cast<ValueLabel*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    label->setAccessibleName(name);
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

QLabel* label_for(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label_field(label, field);
    return label;
}

}  // namespace quorvin
