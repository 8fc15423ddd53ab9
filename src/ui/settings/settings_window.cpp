/*
 * Builds a tabbed settings window over the model and, optionally, a folder list. Each control
 * copies the model's settings, changes one field and writes the whole copy back. The refresh
 * methods re-read the model, or the folder list, when their change signal arrives. Before setting
 * a widget they block its signals, so a value shown is never written again. Preset rows and folder
 * rows are thrown away and rebuilt on each change, and every handler captures values by copy.
 */
#include "ui/settings/settings_window.h"

#include "app/app_model.h"
#include "app/folder_access.h"
#include "app/product_info.h"
#include "localization/lingua.h"
#include "ui/options/preset_menu.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/button_styles.h"
#include "ui/widgets/capsule_button.h"
#include "ui/widgets/grouped_form.h"
#include "ui/widgets/middle_elided_label.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/text_roles.h"
#include "ui/widgets/user_text.h"
#include "ui/widgets/wheel_guard.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vrix {

namespace {

// The product title is stored as UTF-8 bytes.
QString productTitle() {
    return QString::fromUtf8(product::title);
}

// Wraps a tab's content in a frameless scroll area. The content stretches to the viewport's width,
// and with the horizontal bar off, long text wraps instead of scrolling sideways.
QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// A wrapping label in the secondary style, used for summaries, the version line and the privacy
// line.
QLabel* secondaryText(const QString& text, TextRole role) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setTextRole(label, role);
    setSecondaryStyle(label);
    return label;
}

// The symbol is tinted with the palette's highlight colour once, when the label is made, at 18 px
// and the screen's pixel ratio. The fixed width keeps symbols of different shapes in one aligned
// column.
QLabel* accentSymbol(const char* symbolName, int width) {
    auto* label = new QLabel;
    const int size = 18;
    label->setPixmap(tintedSymbolIcon(symbolName, label->palette().color(QPalette::Highlight))
                         .pixmap(QSize(size, size), label->devicePixelRatioF()));
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A preset's name over its summary line.
QWidget* presetTexts(const Preset& preset) {
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new QLabel;
    setLiteralText(*name, presetMenuLabel(preset));
    column->addWidget(name);
    // The summary line is translated, while the name goes through presetMenuLabel like the menu
    // entries.
    column->addWidget(secondaryText(Lingua::translate(preset.summary()), TextRole::caption));
    return texts;
}

} // namespace

// Uses the program's shared folder list, so the folders tab can appear.
SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent)
    : SettingsWindow(model, FolderAccess::shared(), parent) {}

SettingsWindow::SettingsWindow(AppModel& model, FolderAccess* folderAccess, QWidget* parent)
    : QWidget(parent), model_(model), folderAccess_(folderAccess), tabs_(new QTabWidget(this)) {
    setWindowTitle(Lingua::translate("Impostazioni"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tabs_);
    // The tab area has a fixed size, so switching tabs never resizes the window; longer content
    // scrolls inside scrolling().
    tabs_->setFixedSize(540, 500);
    tabs_->setDocumentMode(false);

    tabs_->addTab(buildGeneralTab(), symbolIcon("gearshape"), Lingua::translate("Generale"));
    tabs_->addTab(buildPresetsTab(), presetMenuIcon(), presetMenuTitle());
    // A null folder list skips the folders tab, which is required because buildFoldersTab and
    // refreshFolders use folderAccess_ without checking it.
    if (folderAccess_ && FolderAccess::isSandboxed())
        tabs_->addTab(buildFoldersTab(), symbolIcon("folder"), Lingua::translate("Cartelle"));
    tabs_->addTab(buildAboutTab(), symbolIcon("info.circle"), Lingua::translate("Informazioni"));
    tabs_->setCurrentIndex(0);
    // The size is fixed only after every tab is added, so the hint covers the whole tab area with
    // the zero margins.
    setFixedSize(sizeHint());
    WheelGuard::install(this);
}

void SettingsWindow::resetToDefaults() {
    // Passes a default-constructed ConversionSettings to the model.
    model_.setSettings(ConversionSettings{});
}

void SettingsWindow::openLegal(LegalDocument document) {
    // The document is set before the window opens, so the window finds it already chosen.
    model_.setLegalDocument(document);
    model_.openWindow(QStringLiteral("legal"));
}

QWidget* SettingsWindow::buildGeneralTab() {
    auto* form = new GroupedForm;

    FormSection* conversion = form->addSection(QStringLiteral("Conversione"));
    concurrent_ = new QSpinBox;
    // Every batch holds the value between 1 and 16: the range shows every value that matters.
    concurrent_->setRange(1, AppModel::maxConcurrentLimit);
    concurrent_->setAlignment(Qt::AlignRight);
    conversion->addRow(QStringLiteral("Conversioni simultanee"), concurrent_);
    conversion->addNote(
        Lingua::translate("Quanti file zaduravo nello stesso momento. Con più conversioni il "
                          "lavoro finisce prima, ma usa più memoria."));
    // valueChanged fires on each step or keystroke, and each one writes a full settings copy. The
    // fields not touched here keep the model's current values.
    connect(concurrent_, &QSpinBox::valueChanged, this, [this](int count) {
        ConversionSettings settings = model_.settings();
        settings.behavior.maxConcurrent = count;
        model_.setSettings(settings);
    });

    FormSection* end = form->addSection(QStringLiteral("Al termine"));
    reveal_ = new QCheckBox(Lingua::translate("Mostra i file nella cartella"));
    reveal_->setAccessibleName(reveal_->text());
    end->addFullRow(reveal_);
    connect(reveal_, &QCheckBox::toggled, this, [this](bool on) {
        ConversionSettings settings = model_.settings();
        settings.behavior.revealInFinder = on;
        model_.setSettings(settings);
    });
    sound_ = new QCheckBox(Lingua::translate("Riproduci un suono"));
    sound_->setAccessibleName(sound_->text());
    end->addFullRow(sound_);
    connect(sound_, &QCheckBox::toggled, this, [this](bool on) {
        ConversionSettings settings = model_.settings();
        settings.behavior.playSound = on;
        model_.setSettings(settings);
    });

    FormSection* finder = form->addSection(QStringLiteral("Dal gestore dei file"));
    const QString title = productTitle();
    // The product title is joined into the sentence before translation, so the whole sentence,
    // with the title in it, is the text looked up.
    finder->addNote(
        Lingua::translate(QStringLiteral("Trascina i file sulla finestra di ") + title +
                          QStringLiteral(", oppure selezionali nel gestore dei file e scegli clic "
                                         "destro → Apri in ") +
                          title + QStringLiteral(".")),
        TextRole::callout);

    // A section with an empty title holds only the reset button.
    FormSection* reset = form->addSection(QString());
    auto* resetButton = new QPushButton(Lingua::translate("Ripristina impostazioni predefinite"));
    resetButton->setAccessibleName(resetButton->text());
    markDestructive(resetButton);
    QWidget* resetRow = reset->addFullRow(resetButton);
    // Left alignment keeps the button at its own width at the row's start.
    resetRow->layout()->setAlignment(resetButton, Qt::AlignLeft);
    connect(resetButton, &QPushButton::clicked, this, &SettingsWindow::resetToDefaults);

    form->finish();
    // The model is connected before the first refresh, so no change in between goes unseen.
    connect(&model_, &AppModel::settingsChanged, this, &SettingsWindow::refreshGeneral);
    refreshGeneral();
    return scrolling(form);
}

// Each blocker lasts only while its own widget is set; the last one lasts to the end of the
// method.
void SettingsWindow::refreshGeneral() {
    const BehaviorOptions& behavior = model_.settings().behavior;
    {
        const QSignalBlocker blocker(concurrent_);
        concurrent_->setValue(behavior.maxConcurrent);
    }
    {
        const QSignalBlocker blocker(reveal_);
        reveal_->setChecked(behavior.revealInFinder);
    }
    const QSignalBlocker blocker(sound_);
    sound_->setChecked(behavior.playSound);
}

QWidget* SettingsWindow::buildPresetsTab() {
    auto* form = new GroupedForm;
    // The user's section is added first so it sits above the built-in list. Its rows come from
    // refreshCustomPresets.
    customPresets_ = form->addSection(QStringLiteral("I miei preset"));

    FormSection* builtIn = form->addSection(QStringLiteral("Preset inclusi"));
    // For reading only: presets are applied from the preset menus.
    for (const Preset& preset : Preset::builtIn()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // The symbol name's c_str() is used only during this call.
        line->addWidget(accentSymbol(preset.symbol.c_str(), 20), 0, Qt::AlignVCenter);
        line->addWidget(presetTexts(preset), 1);
        row->setAccessibleName(presetMenuLabel(preset));
        builtIn->addFullRow(row);
    }

    form->finish();
    connect(&model_, &AppModel::customPresetsChanged, this, &SettingsWindow::refreshCustomPresets);
    refreshCustomPresets();
    return scrolling(form);
}

void SettingsWindow::refreshCustomPresets() {
    // Every row is dropped and rebuilt. An empty list shows only the note and adds no rows.
    customPresets_->clearRows();
    const std::vector<Preset>& presets = model_.customPresets();
    if (presets.empty()) {
        customPresets_->addNote(
            Lingua::translate("Nessun preset salvato. Puoi salvarne uno dal menu Preset."),
            TextRole::callout);
        return;
    }
    for (const Preset& preset : presets) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(presetTexts(preset), 1);
        auto* remove = new QToolButton;
        remove->setIcon(symbolIcon("minus.circle"));
        remove->setAutoRaise(true);
        remove->setToolTip(Lingua::translate("Elimina il preset"));
        remove->setAccessibleName(remove->toolTip());
        remove->setAccessibleDescription(presetMenuLabel(preset));
        line->addWidget(remove, 0, Qt::AlignVCenter);
        row->setAccessibleName(presetMenuLabel(preset));
        customPresets_->addFullRow(row);
        // The id is copied because the preset reference points into the model's list, which the
        // delete handler replaces.
        const std::string id = preset.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // The list is copied at click time, and every preset with that id is removed before
            // the rest is written back.
            std::vector<Preset> remaining = model_.customPresets();
            std::erase_if(remaining, [&id](const Preset& p) { return p.id == id; });
            model_.setCustomPresets(std::move(remaining));
        });
    }
}

QWidget* SettingsWindow::buildFoldersTab() {
    auto* form = new GroupedForm;
    // The folders section comes first, and the explanation sits below it in an untitled section.
    folders_ = form->addSection(QStringLiteral("Cartelle autorizzate"));

    FormSection* about = form->addSection(QString());
    about->addNote(Lingua::translate(
        QStringLiteral("Per sicurezza il sistema fa lavorare ") + productTitle() +
        QStringLiteral(" solo nelle cartelle che autorizzi tu (sandbox). L'app usa il permesso "
                       "soltanto per leggere i file da zaduravore e salvare quelli zaduravoti. La "
                       "ghiera funziona nelle cartelle autorizzate; per le altre viene chiesto il "
                       "permesso al momento.")));

    form->finish();
    connect(folderAccess_, &FolderAccess::foldersChanged, this, &SettingsWindow::refreshFolders);
    refreshFolders();
    return scrolling(form);
}

void SettingsWindow::refreshFolders() {
    // Unlike the presets, an empty list still goes on to add the add-folders button after the
    // note.
    folders_->clearRows();
    const QList<QString>& folders = folderAccess_->folders();
    if (folders.isEmpty())
        folders_->addNote(Lingua::translate("Nessuna cartella autorizzata. Quando zaduravo un "
                                            "file, il sistema ti chiederà il permesso per la "
                                            "sua "
                                            "cartella."),
                          TextRole::callout);
    for (const QString& folder : folders) {
        // cleanPath drops a trailing separator, so "/Users/a/Docs/" gives the name "Docs" and the
        // parent "/Users/a".
        const QFileInfo info(QDir::cleanPath(folder));
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(accentSymbol("folder.fill", 20));
        // Folder names and paths are shown as they are, never translated.
        auto* name = new QLabel;
        setLiteralText(*name, info.fileName());
        line->addWidget(name);
        auto* parentPath = new MiddleElidedLabel;
        parentPath->setText(QDir::toNativeSeparators(info.path()));
        // The parent path may be shortened in the middle, so the tooltip carries it whole.
        parentPath->setToolTip(literalToolTip(parentPath->text()));
        setTextRole(parentPath, TextRole::caption);
        setSecondaryStyle(parentPath);
        line->addWidget(parentPath, 1);
        auto* revoke = new QToolButton;
        revoke->setIcon(symbolIcon("minus.circle"));
        revoke->setAutoRaise(true);
        revoke->setToolTip(Lingua::translate("Revoca"));
        revoke->setAccessibleName(revoke->toolTip());
        revoke->setAccessibleDescription(folder);
        line->addWidget(revoke);
        row->setAccessibleName(info.fileName());
        folders_->addFullRow(row);
        // The folder string is captured by copy and passed to forget as listed, not cleaned, so it
        // matches the stored entry.
        connect(revoke, &QToolButton::clicked, this,
                [this, folder] { folderAccess_->forget(folder); });
    }
    auto* add = new QPushButton(Lingua::translate("Aggiungi cartelle…"));
    add->setAccessibleName(add->text());
    QWidget* addRow = folders_->addFullRow(add);
    addRow->layout()->setAlignment(add, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, [this] { folderAccess_->chooseFolders(); });
}

// The stretches at the top and bottom centre the content vertically in the tab.
QWidget* SettingsWindow::buildAboutTab() {
    auto* about = new QWidget;
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(new BrandLockup(80, about), 0, Qt::AlignHCenter);

    QLabel* version = secondaryText(
        Lingua::translate(QStringLiteral("Versione ") + appVersionWithBuild()), TextRole::callout);
    version->setAlignment(Qt::AlignHCenter);
    column->addWidget(version, 0, Qt::AlignHCenter);

    auto* credits = new QVBoxLayout;
    credits->setSpacing(4);
    auto* developer = new QLabel(Lingua::translate("Sviluppata da Vrix"));
    setTextRole(developer, TextRole::headline);
    credits->addWidget(developer, 0, Qt::AlignHCenter);
    // The support address is shown untranslated; a link when a mail address can be made of it.
    const QString address = QString::fromUtf8(product::supportEmail);
    // StrictMode rejects the URL when the address has characters a mailto link cannot carry.
    const QUrl mail(QStringLiteral("mailto:") + address, QUrl::StrictMode);
    auto* link = new QLabel;
    // A link is made only from a valid, non-empty address. The href is fully encoded and the shown
    // text is HTML-escaped.
    if (mail.isValid() && !address.isEmpty()) {
        link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(mail.toString(QUrl::FullyEncoded), address.toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    } else {
        link->setText(address);
        // Plain text format stops an address holding markup from being read as HTML.
        link->setTextFormat(Qt::PlainText);
    }
    link->setAccessibleName(address);
    credits->addWidget(link, 0, Qt::AlignHCenter);
    column->addLayout(credits);

    QLabel* privacy = secondaryText(
        Lingua::translate("Tutto avviene sul tuo computer: nessun file viene caricato online."),
        TextRole::caption);
    privacy->setAlignment(Qt::AlignHCenter);
    // The label grows up to 360 pixels. The side stretches take what is left, so the label stays
    // centred.
    privacy->setMaximumWidth(360);
    privacy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* privacyRow = new QHBoxLayout;
    privacyRow->addStretch(0);
    privacyRow->addWidget(privacy, 1);
    privacyRow->addStretch(0);
    column->addLayout(privacyRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* eula = new QPushButton(Lingua::translate("Contratto di licenza"));
    auto* privacyButton = new QPushButton(Lingua::translate("Privacy"));
    for (QPushButton* button : {eula, privacyButton}) {
        button->setAccessibleName(button->text());
        makeCapsule(button, CapsuleStyle::bordered);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // The legal handlers only pick the document; openLegal sets it in the model and opens the
    // legal window.
    connect(eula, &QPushButton::clicked, this, [this] { openLegal(LegalDocument::eula); });
    connect(privacyButton, &QPushButton::clicked, this,
            [this] { openLegal(LegalDocument::privacy); });
    return about;
}

} // namespace vrix
