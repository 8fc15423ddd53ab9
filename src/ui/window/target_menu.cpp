/*
 * A tool button whose instant popup lists the destinations and then the formats, grouped by
 * category; triggering an entry calls into AppModel. The button's icon and label follow the model
 * through its settingsChanged and destinationChanged signals. The menu is rebuilt from the model
 * just before it opens, so it needs no signal of its own to stay current. Each entry also carries
 * a "current" property that matches its checkmark icon.
 */
#include "ui/window/target_menu.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "model/destination.h"
#include "model/output_format.h"
#include "ui/widgets/symbols.h"

#include <QMenu>

namespace vrix {

namespace {

// Caps the button's width. updateLabel elides the title into this width minus 60 pixels.
constexpr int maxWidth = 280;

// A string_view need not end in a null, so its length is passed explicitly.
QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A section header as a disabled bold entry, since not every style draws menu sections.
void addSectionHeader(QMenu& menu, const QString& title) {
    // No separator goes before the first header, only between sections.
    if (!menu.isEmpty())
        menu.addSeparator();
    QAction* header = menu.addAction(title);
    header->setEnabled(false);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
}

} // namespace

TargetMenu::TargetMenu(AppModel& model, QWidget* parent)
    : QToolButton(parent), model_(model), menu_(new QMenu(this)) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMenu(menu_);
    setMaximumWidth(maxWidth);
    const QString help =
        Lingua::translate("Scegli dove va il file (WhatsApp, Email, Portali…) o il formato");
    setToolTip(help);
    setAccessibleDescription(help);
    connect(menu_, &QMenu::aboutToShow, this, &TargetMenu::rebuildMenu);
    connect(&model_, &AppModel::settingsChanged, this, &TargetMenu::updateLabel);
    connect(&model_, &AppModel::destinationChanged, this, &TargetMenu::updateLabel);
    updateLabel();
    rebuildMenu();
}

QSize TargetMenu::sizeHint() const {
    QSize hint = QToolButton::sizeHint();
    // The size hint is capped too, so a layout never asks for more than the maximum width.
    hint.setWidth(std::min(hint.width(), maxWidth));
    return hint;
}

void TargetMenu::updateLabel() {
    const QString title = Lingua::translate(model_.targetTitle());
    setIcon(symbolIcon(model_.targetSymbol().toStdString()));
    const QFontMetrics metrics(font());
    // Room for the icon, the arrow and the margins; the title is elided into the rest.
    setText(metrics.elidedText(title, Qt::ElideRight, maxWidth - 60));
    setAccessibleName(title);
    updateGeometry();
}

void TargetMenu::rebuildMenu() {
    // clear() deletes the actions the menu owns, and their connections go with them, so rebuilding
    // does not pile up handlers.
    menu_->clear();
    const std::optional<Destination>& destination = model_.destination();
    addSectionHeader(*menu_, Lingua::translate("Destinazioni"));
    for (Destination each : allCases<Destination>()) {
        // Compares against the optional: with no destination stored, no destination entry is
        // current.
        const bool current = destination == each;
        QAction* entry =
            menu_->addAction(symbolIcon(current ? std::string_view("checkmark") : symbol(each)),
                             Lingua::translate(QString::fromStdString(title(each))));
        entry->setProperty("current", current);
        connect(entry, &QAction::triggered, this, [this, each] { model_.applyDestination(each); });
    }
    const OutputFormat chosen = model_.settings().format;
    for (FormatCategory category : allCases<FormatCategory>()) {
        addSectionHeader(*menu_, Lingua::translate(fromStd(rawValue(category))));
        for (OutputFormat format : formatsIn(category)) {
            // A format is marked current only when no destination is set, so a destination and a
            // format are never checked together.
            const bool current = !destination && chosen == format;
            QAction* entry = menu_->addAction(
                symbolIcon(current ? std::string_view("checkmark") : symbol(format)),
                Lingua::translate(fromStd(title(format))));
            entry->setProperty("current", current);
            connect(entry, &QAction::triggered, this,
                    [this, format] { model_.selectFormat(format); });
        }
    }
}

} // namespace vrix
