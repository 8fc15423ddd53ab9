#pragma once
// How texts reach the screen: every Italian interface text through the translator.
//
// translatedText gives the text in the interface language, exactly as it is to be shown.
// translatedLabel is the one form of the titles of labels, buttons, toggles, menu items and
// labelled rows: the translated title with the icon of a symbol name. Keep the Italian text a
// literal at the call, so the table test finds it.
#include "localization/lingua.h"
#include "ui/widgets/symbols.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <string_view>

namespace vrix {

// The text in the interface language.
inline QString translatedText(const QString& italian) {
    return Lingua::translate(italian);
}

struct TranslatedLabel {
    QString title; // translated
    QIcon icon;    // null when the label has no symbol

    // Sets the title (also as the accessible name) and the icon.
    void applyTo(QAction& action) const {
        action.setText(title);
        action.setIcon(icon);
    }
    void applyTo(QAbstractButton& button) const {
        button.setText(title);
        button.setIcon(icon);
        button.setAccessibleName(title);
    }
    // A plain label shows only the title.
    void applyTo(QLabel& label) const {
        label.setText(title);
        label.setAccessibleName(title);
    }
};

// The translated title of an Italian text with the icon of a symbol name (none when empty).
inline TranslatedLabel translatedLabel(const QString& italian, std::string_view symbolName = {}) {
    return {translatedText(italian), symbolName.empty() ? QIcon() : symbolIcon(symbolName)};
}

} // namespace vrix
