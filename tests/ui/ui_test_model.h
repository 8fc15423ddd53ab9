#pragma once
// A model over a temporary store for interface tests, with recording desktop services and a
// folder panel that answers with whatever the test puts in it.
#include "app/app_model.h"
#include "app/folder_access.h"
#include "app/folder_panel.h"
#include "model/conversion_settings.h"
#include "support/recording_desktop_services.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

namespace vrix::testing {

class ScriptedFolderPanel : public FolderPanel {
public:
    QStringList run(const FolderPanelRequest&) override {
        ++runs;
        return answer;
    }
    QStringList answer; // empty: the user cancels
    int runs = 0;
};

struct UiTestModel {
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat};
    RecordingDesktopServices desktop;
    ScriptedFolderPanel panel;
    FolderAccess folders{store, &panel};
    AppModel model{store, desktop, folders, panel};

    // The settings as stored now (nothing when none are stored or they do not decode).
    std::optional<ConversionSettings> storedSettings() {
        const QByteArray data = store.value(AppModel::settingsKey).toByteArray();
        if (data.isEmpty())
            return std::nullopt;
        return decodeSettings(std::string_view(data.constData(), std::size_t(data.size())));
    }

    // Makes files with these names (contents given or a few bytes) and adds them to the list,
    // waiting for the intake to end.
    void addFiles(const QStringList& names, const QByteArray& contents = "sample") {
        QStringList paths;
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
            paths << file.fileName();
        }
        QSignalSpy finished(&model, &AppModel::intakeFinished);
        model.addFiles(paths);
        QVERIFY(finished.count() > 0 || finished.wait(10000));
    }
};

// The visible widget of a type whose accessible name is the text (already translated).
template <typename W> W* findNamed(QWidget* root, const QString& name) {
    for (W* widget : root->findChildren<W*>())
        if (widget->accessibleName() == name)
            return widget;
    return nullptr;
}

// Whether a widget would be shown if its window were shown (every ancestor up to root).
inline bool shownWithin(const QWidget* widget, const QWidget* root) {
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return true;
}

// The controls a person can reach (buttons, pickers, sliders, steppers, text fields) that have
// no accessible name, described by class and text; internal parts of composite controls
// (a spin box's field, a tab bar's scroll arrows, scroll bars) are left out.
inline QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            qobject_cast<QLineEdit*>(widget);
        if (!control || qobject_cast<QScrollBar*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
            qobject_cast<QTabBar*>(widget->parentWidget()) ||
            qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        if (widget->accessibleName().isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) +
                           QStringLiteral(" ") + widget->objectName();
    }
    return unnamed;
}

} // namespace vrix::testing
