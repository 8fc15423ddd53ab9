// Screenshot scenes of the options inspector (image, document, PDF and video formats, the video
// and audio section, a PDF source, a destination, a destination with a video listed), the
// destination strip, the preset menu, the size-limit section, each tab of the settings window, the
// legal window and the agreement sheet.
#include "app/app_model.h"
#include "app/folder_access.h"
#include "screenshots/screenshot_scenes.h"
#include "ui/legal/agreement_sheet.h"
#include "ui/legal/legal_window.h"
#include "ui/options/destination_strip.h"
#include "ui/options/options_view.h"
#include "ui/options/preset_menu.h"
#include "ui/options/size_limit_section.h"
#include "ui/settings/settings_window.h"

#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace vrix {

namespace {

// The inspector column's ideal and narrowest widths.
constexpr int inspectorWidth = 320;
// The narrowest width is used by the "-narrowest" variants and by inspector-narrowest.
constexpr int narrowestWidth = 290;

// Returns full paths only for the names that exist in the sample folder. Missing ones are dropped
// silently, so a scene may list fewer files.
QStringList samples(const QStringList& names) {
    const QDir folder(screenshotSampleFolder());
    QStringList paths;
    for (const QString& name : names)
        if (folder.exists(name))
            paths << folder.filePath(name);
    return paths;
}

// A plain window holding one view.
QWidget* hostWindow(QWidget* content, QSize size, int margin = 0) {
    // The window deletes itself on close, and the view goes with it because it is reparented into
    // the window below.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, margin, margin, margin);
    // Reparenting before adding the view to the layout makes the window the view's owner.
    content->setParent(window);
    layout->addWidget(content);
    window->resize(size);
    window->show();
    return window;
}

// When run, the registered scene takes a fresh model, applies prepare to it, and only then builds
// the OptionsView, so the view is created from the prepared state. height, prepare and width are
// copied into the lambda, so the std::function passed in can be a temporary.
void inspectorScene(const QString& name, int height, const std::function<void(AppModel&)>& prepare,
                    int width = inspectorWidth) {
    registerScreenshotScene({name, [height, prepare, width](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 prepare(model);
                                 QWidget* window =
                                     hostWindow(new OptionsView(model), QSize(width, height));
                                 saveScreenshot(window, file);
                             }});
}

// Registers a scene showing a fresh SettingsWindow with the given tab index selected.
void settingsScene(const QString& name, int tab) {
    registerScreenshotScene({name, [tab](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 auto* window = new SettingsWindow(model);
                                 window->setAttribute(Qt::WA_DeleteOnClose);
                                 window->tabs()->setCurrentIndex(tab);
                                 window->show();
                                 saveScreenshot(window, file);
                             }});
}

// Folders with long parent paths, for the authorised-folder rows.
QStringList sampleFolders() {
    // The static root lives until the program exits and is shared by every call. mkpath also
    // succeeds on folders that already exist, so repeated calls return the same three paths.
    static QTemporaryDir root;
    const QDir base(root.path());
    // The second path nests five folders deep to give a long parent path.
    const QStringList relative{
        QStringLiteral("Documenti"),
        QStringLiteral("Lavoro/Clienti/Studio Bianchi e associati/Pratiche 2024/Fatture"),
        QStringLiteral("Immagini")};
    QStringList folders;
    for (const QString& path : relative) {
        base.mkpath(path);
        folders << base.filePath(path);
    }
    return folders;
}

} // namespace

void registerOptionsViewScenes() {
    // The png format is chosen with no files listed.
    inspectorScene(QStringLiteral("inspector-image"), 900,
                   [](AppModel& model) { model.selectFormat(OutputFormat::png); });
    inspectorScene(QStringLiteral("inspector-image-jpeg-photos"), 900, [](AppModel& model) {
        addScreenshotFiles(
            model, samples({QStringLiteral("Foto di Roma.jpg"), QStringLiteral("IMG_2041.png")}));
        model.selectFormat(OutputFormat::jpeg);
        // The settings are copied, changed and written back with setSettings; the scenes below use
        // the same pattern.
        ConversionSettings settings = model.settings();
        settings.image.resizeMode = ResizeMode::longestSide;
        settings.image.grayscale = true;
        model.setSettings(settings);
    });
    inspectorScene(QStringLiteral("inspector-pdf-source"), 900, [](AppModel& model) {
        addScreenshotFiles(model, samples({QStringLiteral("Contratto di affitto.pdf")}));
        model.selectFormat(OutputFormat::png);
    });
    // pdfMerged is set directly in the settings rather than through selectFormat.
    inspectorScene(QStringLiteral("inspector-pdf-format"), 960, [](AppModel& model) {
        ConversionSettings settings = model.settings();
        settings.format = OutputFormat::pdfMerged;
        settings.image.resizeMode = ResizeMode::percentage;
        settings.output.destination = DestinationMode::subfolder;
        model.setSettings(settings);
    });
    inspectorScene(QStringLiteral("inspector-document"), 640, [](AppModel& model) {
        addScreenshotFiles(model, samples({QStringLiteral("Appunti della riunione.txt")}));
        model.selectFormat(OutputFormat::docx);
        ConversionSettings settings = model.settings();
        settings.output.destination = DestinationMode::custom;
        model.setSettings(settings);
    });
    inspectorScene(QStringLiteral("inspector-video"), 640, [](AppModel& model) {
        addScreenshotFiles(model, samples({QStringLiteral("Vacanze al mare.mp4")}));
        model.selectFormat(OutputFormat::mp4);
    });
    // The video and audio section, at the column's ideal and narrowest widths.
    for (const auto& [suffix, width] : {std::pair{QString(), inspectorWidth},
                                        std::pair{QStringLiteral("-narrowest"), narrowestWidth}}) {
        inspectorScene(
            QStringLiteral("inspector-media-mp4") + suffix, 760,
            [](AppModel& model) {
                model.selectFormat(OutputFormat::mp4);
                ConversionSettings settings = model.settings();
                settings.media.size = VideoSize::p720;
                // A non-zero trim start, so the field shows a value.
                settings.media.trimStart = 12.5;
                model.setSettings(settings);
            },
            width);
        inspectorScene(
            QStringLiteral("inspector-media-gif") + suffix, 700,
            [](AppModel& model) { model.selectFormat(OutputFormat::animatedGIF); }, width);
        inspectorScene(
            QStringLiteral("inspector-media-m4a") + suffix, 640,
            [](AppModel& model) { model.selectFormat(OutputFormat::m4a); }, width);
        // A destination converts the listed video to MP4 with the video options, the start
        // left from an earlier conversion among them.
        inspectorScene(
            QStringLiteral("inspector-destination-video") + suffix, 1000,
            [](AppModel& model) {
                addScreenshotFiles(model, samples({QStringLiteral("Foto di Roma.jpg"),
                                                   QStringLiteral("Vacanze al mare.mp4")}));
                ConversionSettings settings = model.settings();
                settings.media.trimStart = 30;
                model.setSettings(settings);
                model.applyDestination(Destination::whatsapp);
            },
            width);
    }
    inspectorScene(QStringLiteral("inspector-destination"), 900, [](AppModel& model) {
        model.applyDestination(Destination::email);
        // The email destination together with a 2048 KB size limit.
        model.setMaxKB(2048);
    });
    // The inspector at the column's height inside the default window.
    inspectorScene(QStringLiteral("inspector-default-height"), 640 - 52,
                   [](AppModel& model) { model.selectFormat(OutputFormat::jpeg); });

    // The narrowest inspector column.
    inspectorScene(
        QStringLiteral("inspector-narrowest"), 960,
        [](AppModel& model) {
            ConversionSettings settings = model.settings();
            settings.format = OutputFormat::jpeg;
            settings.image.grayscale = true;
            settings.image.metadata = MetadataMode::removeLocation;
            settings.output.destination = DestinationMode::custom;
            // A long custom folder under the home directory, to show how the narrowest column fits
            // it.
            settings.output.customFolderPath =
                QDir::homePath().toStdString() + "/Documenti/Lavoro/Consegne del mese di novembre";
            model.setSettings(settings);
            model.setMaxKB(3072);
        },
        narrowestWidth);

    registerScreenshotScene({QStringLiteral("size-limit-section"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 model.setMaxKB(300); // not in the list: an eighth row
                                 auto* section = new SizeLimitSection(model);
                                 QWidget* window =
                                     hostWindow(section, QSize(inspectorWidth, 10), 14);
                                 window->resize(inspectorWidth, window->sizeHint().height());
                                 saveScreenshot(window, file);
                             }});
    // The same host as above, but without setMaxKB, so the section shows the model's starting
    // limit.
    registerScreenshotScene({QStringLiteral("size-limit-section-off"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 auto* section = new SizeLimitSection(model);
                                 QWidget* window =
                                     hostWindow(section, QSize(inspectorWidth, 10), 14);
                                 window->resize(inspectorWidth, window->sizeHint().height());
                                 saveScreenshot(window, file);
                             }});

    // An empty optional gives the strip with no destination applied; the other entry applies
    // portal first.
    for (const auto& [name, destination] :
         {std::pair{QStringLiteral("destination-strip"), std::optional<Destination>()},
          std::pair{QStringLiteral("destination-strip-portal"),
                    std::optional<Destination>(Destination::portal)}}) {
        registerScreenshotScene({name, [destination](const QString& file) {
                                     AppModel& model = freshScreenshotModel();
                                     if (destination)
                                         model.applyDestination(*destination);
                                     QWidget* window = hostWindow(new DestinationStrip(model),
                                                                  QSize(560, 10), 20);
                                     // As with the size-limit section, the strip's window is sized
                                     // to its content height at 560 px wide.
                                     window->resize(560, window->sizeHint().height());
                                     saveScreenshot(window, file);
                                 }});
    }

    registerScreenshotScene({QStringLiteral("preset-menu"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 // One saved preset, so the menu has an entry to show.
                                 model.savePreset(QStringLiteral("Foto per il blog"));
                                 auto* host = new QWidget;
                                 auto* button = makePresetMenuButton(model, host);
                                 button->move(12, 12);
                                 host->setAttribute(Qt::WA_DeleteOnClose);
                                 host->resize(inspectorWidth, 520);
                                 host->show();
                                 // The popup opens just below the button, at its bottom-left
                                 // corner mapped to global coordinates. saveScreenshot grabs
                                 // visible popups together with the host.
                                 button->menu()->popup(
                                     button->mapToGlobal(QPoint(0, button->height())));
                                 saveScreenshot(host, file);
                                 // The menu is hidden after the shot.
                                 button->menu()->hide();
                             }});

    settingsScene(QStringLiteral("settings-general"), 0);
    // The same model setup as the preset menu, shown on tab 1 of the settings window.
    registerScreenshotScene({QStringLiteral("settings-presets"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 model.savePreset(QStringLiteral("Foto per il blog"));
                                 auto* window = new SettingsWindow(model);
                                 window->setAttribute(Qt::WA_DeleteOnClose);
                                 window->tabs()->setCurrentIndex(1);
                                 window->show();
                                 saveScreenshot(window, file);
                             }});
    for (const auto& [name, withFolders] :
         {std::pair{QStringLiteral("settings-folders"), true},
          std::pair{QStringLiteral("settings-folders-empty"), false}}) {
        registerScreenshotScene({name, [withFolders](const QString& file) {
                                     AppModel& model = freshScreenshotModel();
                                     // The folders are remembered through FolderAccess::shared(),
                                     // which freshScreenshotModel has just pointed at this scene's
                                     // world.
                                     if (withFolders)
                                         for (const QString& folder : sampleFolders())
                                             FolderAccess::shared()->remember(folder);
                                     // The variable is set only while the window is being
                                     // constructed and is removed right after, so later scenes and
                                     // code never see it.
                                     qputenv("APP_SANDBOX_CONTAINER_ID", "screenshots");
                                     auto* window = new SettingsWindow(model);
                                     qunsetenv("APP_SANDBOX_CONTAINER_ID");
                                     window->setAttribute(Qt::WA_DeleteOnClose);
                                     window->tabs()->setCurrentIndex(2);
                                     window->show();
                                     saveScreenshot(window, file);
                                 }});
    }
    settingsScene(QStringLiteral("settings-about"), 2);

    registerScreenshotScene({QStringLiteral("legal-window"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 auto* window = new LegalWindow(model);
                                 window->setAttribute(Qt::WA_DeleteOnClose);
                                 window->resize(680, 760);
                                 window->show();
                                 saveScreenshot(window, file);
                             }});
    registerScreenshotScene({QStringLiteral("legal-window-privacy"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 // The document is set on the model before the window is
                                 // constructed.
                                 model.setLegalDocument(LegalDocument::privacy);
                                 auto* window = new LegalWindow(model);
                                 window->setAttribute(Qt::WA_DeleteOnClose);
                                 window->resize(560, 520);
                                 window->show();
                                 saveScreenshot(window, file);
                             }});
    registerScreenshotScene({QStringLiteral("agreement-sheet"), [](const QString& file) {
                                 AppModel& model = freshScreenshotModel();
                                 auto* sheet = new AgreementSheet(model);
                                 sheet->setAttribute(Qt::WA_DeleteOnClose);
                                 sheet->show();
                                 // The sheet is shown at its own size, with no resize.
                                 saveScreenshot(sheet, file);
                             }});
}

} // namespace vrix
