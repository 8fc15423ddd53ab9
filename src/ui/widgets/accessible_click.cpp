#include "ui/widgets/accessible_click.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

namespace vrix {

namespace {

class ClickingButton : public QAccessibleWidget {
public:
    explicit ClickingButton(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString shown = button()->text();
            return shown.remove(QLatin1Char('&')); // shortcut markers are not read out
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            if (button()->isEnabled())
                button()->click(); // pressed, released, clicked, toggled: as with the mouse
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Asked for each class of an object, most derived first; Qt's own factory answers for its
// classes before this one is asked, so only the program's classes (in namespace vrix) get here.
QAccessibleInterface* clickingButtonFactory(const QString& className, QObject* object) {
    if (!className.startsWith(QLatin1String("vrix::")))
        return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr)
        return nullptr;
    // A button that opens a menu keeps Qt's form, which tells it has one and offers to show it.
    const auto* tool = qobject_cast<QToolButton*>(button);
    const auto* push = qobject_cast<QPushButton*>(button);
    if ((tool != nullptr && tool->menu() != nullptr) ||
        (push != nullptr && push->menu() != nullptr))
        return nullptr;
    return new ClickingButton(button);
}

} // namespace

void installAccessibleClick() {
    // Installing the same factory again does nothing.
    QAccessible::installFactory(clickingButtonFactory);
}

} // namespace vrix
