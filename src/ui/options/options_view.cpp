/*
 * Builds a scrolling, grouped form of option controls and keeps it in step with the model's
 * conversion settings. Each control's user signal goes through change, which copies the settings,
 * edits one field and passes the whole copy to setSettings. The model's signals for settings,
 * destination and list changes call refresh. refresh picks which sections and rows are visible
 * from the format, the destination and the kinds of files listed, then rewrites every control with
 * its signals blocked, so those writes never reach change. The constructor adds the sections in
 * display order, calls finish, and then runs refresh once to show the current state.
 */
#include "ui/options/options_view.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/options/media_options_section.h"
#include "ui/options/preset_menu.h"
#include "ui/options/shrinking_picker.h"
#include "ui/options/size_limit_section.h"
#include "ui/widgets/grouped_form.h"
#include "ui/widgets/middle_elided_label.h"
#include "ui/widgets/segmented_picker.h"
#include "ui/widgets/symbol_tile.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/text_roles.h"
#include "ui/widgets/user_text.h"
#include "ui/widgets/wheel_guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>

namespace vrix {

namespace {

// One picker entry. value is stored as the item's data, which handlers read back and showValue
// looks up with findData, so the order of entries only affects display.
struct Choice {
    int value;
    const char* text; // Italian, translated when shown
};

// Fills a ShrinkingPicker with translated labels, in the order given. Each item carries its choice
// value as data, so an enum whose values are not 0, 1, 2 still maps correctly.
QComboBox* makePicker(std::initializer_list<Choice> choices) {
    auto* picker = new ShrinkingPicker;
    for (const Choice& choice : choices)
        picker->addItem(Lingua::translate(choice.text), choice.value);
    return picker;
}

// Selects the row whose data equals the value as an int. If no row matches, findData gives -1 and
// the picker shows no selection. The blocker stops currentIndexChanged, so refreshing never writes
// the value back through change.
template <typename E> void showValue(QComboBox* picker, E value) {
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(static_cast<int>(value)));
}

// Blocks toggled for the same reason: a refresh must not call change.
void showChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// Sets a field's text only when it differs, so the caret stays where the user is typing.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

// Blocks valueChanged so the slider handler does not rescale and store the value again. QSlider
// clamps a value outside its range.
void showSlider(QSlider* slider, int value) {
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The caller sets the text; this gives it the role's font and the secondary color.
QLabel* secondaryLabel(TextRole role) {
    auto* label = new QLabel;
    setTextRole(label, role);
    setSecondaryStyle(label);
    return label;
}

// Draws the symbol tinted with the label's secondary text color, square and as tall as one line of
// the role's font. It is rendered at the label's device pixel ratio so it stays sharp on
// high-density screens.
QLabel* symbolLabel(const char* symbolName, TextRole role) {
    auto* label = new QLabel;
    const int size = QFontMetrics(roleFont(role)).height();
    label->setPixmap(tintedSymbolIcon(symbolName, secondaryTextColor(label->palette()))
                         .pixmap(QSize(size, size), label->devicePixelRatioF()));
    return label;
}

// The title, a spacer and the value text over a slider: the quality and scale blocks.
struct SliderBlock {
    QWidget* widget;
    QLabel* value;
    QSlider* slider;
};

// The slider works in whole steps from minimum to maximum; each caller maps steps to its setting,
// and refresh writes the value text. The symbols and the note are optional: a null pointer leaves
// them out.
SliderBlock makeSliderBlock(const char* title, int minimum, int maximum, const char* minimumSymbol,
                            const char* maximumSymbol, const char* note) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* titleLabel = new QLabel(Lingua::translate(title));
    top->addWidget(titleLabel);
    top->addStretch(1);
    QLabel* value = secondaryLabel(TextRole::body);
    top->addWidget(value);
    column->addLayout(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(6);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // A page step of 1 makes a click on the groove move one step, the same as an arrow key, so
    // every step matches one value of the setting.
    slider->setPageStep(1);
    slider->setAccessibleName(titleLabel->text());
    if (minimumSymbol)
        middle->addWidget(symbolLabel(minimumSymbol, TextRole::caption));
    middle->addWidget(slider, 1);
    if (maximumSymbol)
        middle->addWidget(symbolLabel(maximumSymbol, TextRole::caption));
    column->addLayout(middle);

    if (note) {
        QLabel* noteLabel = secondaryLabel(TextRole::caption2);
        noteLabel->setText(Lingua::translate(note));
        noteLabel->setWordWrap(true);
        column->addWidget(noteLabel);
    }
    return {block, value, slider};
}

// The minimum width keeps the field usable when a narrow row shrinks its contents.
QLineEdit* makeTextField(const char* placeholder) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(Lingua::translate(placeholder));
    field->setMinimumWidth(110);
    return field;
}

} // namespace

// The scroll area resizes the form to the viewport and never scrolls sideways, so extra width is
// resolved by the rows shrinking, not by a horizontal bar.
OptionsView::OptionsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    auto* form = new GroupedForm;
    form_ = form;
    // The form takes the viewport's width, never more: rows that need more shorten their
    // pickers instead of running under the scroll bar (a larger desktop font, a wider bar).
    form->setMinimumWidth(1);
    // The layout's own right margin is saved before keepClearOfScrollBar changes it. Each later
    // style change then adds the bar width to this saved value, not to an already widened margin.
    formRightMargin_ = form->layout()->contentsMargins().right();
    scroll_->setWidget(form);
    keepClearOfScrollBar();

    // Sections appear in the order they are added, so this sequence is the top-to-bottom order of
    // the form; finish comes after the last one.
    buildHeader();
    weight_ = new SizeLimitSection(model_);
    form->addSection(weight_);
    buildImageSection();
    buildPageImageSection();
    buildPageSection();
    media_ = new MediaOptionsSection(model_);
    form->addSection(media_);
    buildSavingSection();
    buildEndSection();
    form->finish();
    // A row may be given less than it asks for: its title wraps first, then its picker
    // shortens. (A layout sizes a row's wrapped title for at least the row's minimum width, so
    // that minimum stays below any width the row gets.)
    for (FormBox* box : form->findChildren<FormBox*>())
        for (QWidget* row : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            row->setMinimumWidth(1);
    WheelGuard::install(this);

    // Any of these signals rebuilds the whole view; refresh recomputes visibility and values
    // together.
    connect(&model_, &AppModel::settingsChanged, this, &OptionsView::refresh);
    connect(&model_, &AppModel::destinationChanged, this, &OptionsView::refresh);
    // Sections depend on the kinds of files listed; rows never change kind.
    connect(&model_, &AppModel::itemsAppended, this, &OptionsView::refresh);
    connect(&model_, &AppModel::itemsReset, this, &OptionsView::refresh);
    // Fills the controls from the current settings before any signal has arrived.
    refresh();
}

// Example: a saved margin of 12 and a transient bar 8 pixels wide give a right margin of 20; with
// a bar beside the content the margin stays 12.
void OptionsView::keepClearOfScrollBar() {
    // A bar beside the content narrows the viewport; one drawn over it (the transient bars of
    // some styles) takes the form's right edge, so the form keeps its margin beyond the bar.
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const QStyle* style = bar->style();
    int right = formRightMargin_;
    if (style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
        right += style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    QMargins margins = form_->layout()->contentsMargins();
    margins.setRight(right);
    form_->layout()->setContentsMargins(margins);
}

// A style change can switch between transient and fixed scroll bars or change the bar's width, so
// the margin is recomputed before the base class handles the event.
void OptionsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange)
        keepClearOfScrollBar();
    QWidget::changeEvent(event);
}

// Each edit touches one field of a copy, and the model always receives a complete settings value.
// Handlers never modify the model's settings in place.
void OptionsView::change(const std::function<void(ConversionSettings&)>& edit) {
    ConversionSettings settings = model_.settings();
    edit(settings);
    model_.setSettings(settings);
}

void OptionsView::buildHeader() {
    // The cast holds because form_ is always the GroupedForm created in the constructor; the same
    // applies in every build method.
    auto* form = static_cast<GroupedForm*>(form_);
    // An empty title gives a section without a header.
    FormSection* header = form->addSection(QString());

    formatRow_ = new QWidget;
    auto* row = new QHBoxLayout(formatRow_);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    tile_ = new SymbolTile;
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    headerTitle_ = new QLabel;
    setTextRole(headerTitle_, TextRole::headline);
    headerDetail_ = secondaryLabel(TextRole::caption);
    headerDetail_->setWordWrap(true);
    texts->addWidget(headerTitle_);
    texts->addWidget(headerDetail_);
    row->addLayout(texts, 1);
    header->addFullRow(formatRow_);

    auto* plainFormat = new QToolButton;
    plainFormat->setText(Lingua::translate("Scegli un formato invece"));
    plainFormat->setAccessibleName(plainFormat->text());
    plainFormat->setAutoRaise(true);
    plainFormat->setCursor(Qt::PointingHandCursor);
    // A tool button draws its text with the ButtonText role, so the link color is also copied into
    // that role of its palette.
    setTextColor(plainFormat, plainFormat->palette().color(QPalette::Link));
    {
        QPalette pal = plainFormat->palette();
        pal.setColor(QPalette::ButtonText, pal.color(QPalette::Link));
        plainFormat->setPalette(pal);
    }
    // Clearing the destination goes back to a plain format. refreshHeader shows this row only
    // while a destination is set.
    connect(plainFormat, &QToolButton::clicked, this,
            [this] { model_.setDestination(std::nullopt); });
    plainFormatRow_ = header->addFullRow(plainFormat);
    plainFormatRow_->layout()->setAlignment(plainFormat, Qt::AlignLeft);

    // The menu behind this button is rebuilt each time it opens, so it lists presets saved after
    // the view was built.
    presetButton_ = makePresetMenuButton(model_, nullptr);
    QWidget* presetRow = header->addFullRow(presetButton_);
    presetRow->layout()->setAlignment(presetButton_, Qt::AlignLeft);
}

void OptionsView::buildImageSection() {
    auto* form = static_cast<GroupedForm*>(form_);
    image_ = form->addSection(QStringLiteral("Immagine"));

    // Quality uses 19 steps from 2 to 20, each stored as steps / 20. For example, step 2 gives 0.1
    // and step 15 gives 0.75.
    SliderBlock quality =
        makeSliderBlock("Qualità", 2, 20, "tortoise", "sparkles", "Più bassa = file più leggero.");
    qualityValue_ = quality.value;
    quality_ = quality.slider;
    qualityRow_ = image_->addFullRow(quality.widget);
    // Steps of 0.05 between 0.1 and 1.0.
    connect(quality_, &QSlider::valueChanged, this,
            [this](int steps) { change([steps](auto& s) { s.image.quality = steps / 20.0; }); });

    resize_ = makePicker({{int(ResizeMode::none), "Originali"},
                          {int(ResizeMode::longestSide), "Lato lungo massimo"},
                          {int(ResizeMode::percentage), "Percentuale"}});
    image_->addRow(QStringLiteral("Dimensioni"), resize_);
    // Only user choices arrive here, because refresh blocks this signal. The stored enum comes
    // from the item's data, not from the index.
    connect(resize_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto mode = ResizeMode(resize_->itemData(index).toInt());
        change([mode](auto& s) { s.image.resizeMode = mode; });
    });

    auto* maxSide = new QWidget;
    auto* maxSideLine = new QHBoxLayout(maxSide);
    maxSideLine->setContentsMargins(0, 0, 0, 0);
    maxSideLine->setSpacing(4);
    maxSide_ = new QLineEdit;
    // A fixed width keeps the number field and its px label together when the row shrinks.
    maxSide_->setFixedWidth(70);
    maxSide_->setAlignment(Qt::AlignRight);
    maxSideLine->addWidget(maxSide_);
    QLabel* pixels = secondaryLabel(TextRole::body);
    pixels->setText(QStringLiteral("px"));
    maxSideLine->addWidget(pixels);
    maxSideRow_ = image_->addRow(QStringLiteral("Lato lungo"), maxSide);
    maxSide_->setAccessibleName(Lingua::translate("Lato lungo"));
    // textEdited fires only for typing, never for setText, so refresh's rewrites do not come back
    // here. The text is parsed with the same default locale that refresh formats with. Text that
    // does not parse leaves the stored size unchanged.
    connect(maxSide_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int side = QLocale().toInt(text.trimmed(), &ok);
        if (ok)
            change([side](auto& s) { s.image.maxSide = side; });
    });
    // Text that does not parse is replaced by the stored value when the field is left.
    connect(maxSide_, &QLineEdit::editingFinished, this, &OptionsView::refresh);

    // Scale uses steps from 2 to 20, stored as steps × 5 percent. Step 7 gives 35 and step 20
    // gives 100.
    SliderBlock scale = makeSliderBlock("Scala", 2, 20, nullptr, nullptr, nullptr);
    scaleValue_ = scale.value;
    scale_ = scale.slider;
    scaleRow_ = image_->addFullRow(scale.widget);
    // Steps of 5 between 10 and 100.
    connect(scale_, &QSlider::valueChanged, this,
            [this](int steps) { change([steps](auto& s) { s.image.percentage = steps * 5; }); });

    grayscale_ = new QCheckBox(Lingua::translate("Bianco e nero"));
    grayscale_->setAccessibleName(grayscale_->text());
    image_->addFullRow(grayscale_);
    // Grayscale also affects layout: refresh shows the background row while grayscale is on, even
    // for formats that keep transparency.
    connect(grayscale_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](auto& s) { s.image.grayscale = on; }); });

    background_ = makePicker(
        {{int(BackgroundColor::white), "Bianco"}, {int(BackgroundColor::black), "Nero"}});
    backgroundRow_ = image_->addRow(QStringLiteral("Sfondo delle trasparenze"), background_);
    connect(background_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto color = BackgroundColor(background_->itemData(index).toInt());
        change([color](auto& s) { s.image.background = color; });
    });

    metadata_ = makePicker({{int(MetadataMode::keep), "Mantieni tutti"},
                            {int(MetadataMode::removeLocation), "Rimuovi la posizione GPS"},
                            {int(MetadataMode::removeAll), "Rimuovi tutti"}});
    metadataRow_ = image_->addRow(QStringLiteral("Metadati (EXIF)"), metadata_);
    connect(metadata_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto mode = MetadataMode(metadata_->itemData(index).toInt());
        change([mode](auto& s) { s.image.metadata = mode; });
    });
}

void OptionsView::buildPageImageSection() {
    auto* form = static_cast<GroupedForm*>(form_);
    pageImage_ = form->addSection(QStringLiteral("Da PDF a immagine"));
    // Three fixed rows: another stored value selects none of them.
    dpi_ = makePicker(
        {{72, "72 dpi · schermo"}, {150, "150 dpi · bilanciata"}, {300, "300 dpi · stampa"}});
    pageImage_->addRow(QStringLiteral("Risoluzione"), dpi_);
    // An index of -1 means no row is selected. Without this guard, itemData(-1).toInt() would
    // store a dpi of 0.
    connect(dpi_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        const int dpi = dpi_->itemData(index).toInt();
        change([dpi](auto& s) { s.image.pdfDPI = dpi; });
    });
    // The note is shown under the section's rows.
    pageImage_->addNote(Lingua::translate("Ogni pagina diventa un'immagine."));
}

void OptionsView::buildPageSection() {
    auto* form = static_cast<GroupedForm*>(form_);
    page_ = form->addSection(QStringLiteral("Pagina"));

    paper_ = makePicker(
        {{int(Paper::a4), "A4"}, {int(Paper::a5), "A5"}, {int(Paper::letter), "Lettera (USA)"}});
    page_->addRow(QStringLiteral("Formato carta"), paper_);
    connect(paper_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto paper = Paper(paper_->itemData(index).toInt());
        change([paper](auto& s) { s.document.paper = paper; });
    });

    orientation_ = new SegmentedPicker;
    orientation_->addSegment(Lingua::translate("Verticale"), int(PageOrientation::portrait));
    orientation_->addSegment(Lingua::translate("Orizzontale"), int(PageOrientation::landscape));
    page_->addRow(QStringLiteral("Orientamento"), orientation_);
    // The segment's int value is stored directly as the orientation enum.
    connect(orientation_, &SegmentedPicker::valueChosen, this, [this](int value) {
        change([value](auto& s) { s.document.orientation = PageOrientation(value); });
    });

    margins_ = makePicker({{int(MarginSize::small), "Stretti"},
                           {int(MarginSize::normal), "Normali"},
                           {int(MarginSize::wide), "Ampi"}});
    page_->addRow(QStringLiteral("Margini"), margins_);
    connect(margins_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto margins = MarginSize(margins_->itemData(index).toInt());
        change([margins](auto& s) { s.document.margins = margins; });
    });

    font_ = makePicker({{int(FontChoice::system), "Sistema"},
                        {int(FontChoice::serif), "Serif"},
                        {int(FontChoice::monospaced), "Monospaziato"}});
    fontRow_ = page_->addRow(QStringLiteral("Carattere"), font_);
    connect(font_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto font = FontChoice(font_->itemData(index).toInt());
        change([font](auto& s) { s.document.font = font; });
    });

    // Shows the whole points of the size; a step moves the stored size by one point, keeping
    // any fraction, within 8 to 24.
    fontSize_ = new QSpinBox;
    fontSize_->setRange(8, 24);
    fontSize_->setSuffix(QStringLiteral(" pt"));
    fontSize_->setAlignment(Qt::AlignRight);
    fontSizeRow_ = page_->addRow(QStringLiteral("Dimensione testo"), fontSize_);
    // The spin box holds only whole points, so the change is applied to the stored size. For
    // example, a stored 11.5 is shown as 11; stepping to 12 stores 11.5 + (12 − 11) = 12.5. At
    // 23.5, stepping to 24 gives 24.5, which is clamped to 24.
    connect(fontSize_, &QSpinBox::valueChanged, this, [this](int shown) {
        // The current size is read from the model, because the spin box's previous value has lost
        // the fraction.
        const double current = model_.settings().document.fontSize;
        const double size = std::clamp(current + (shown - std::trunc(current)), 8.0, 24.0);
        change([size](auto& s) { s.document.fontSize = size; });
    });

    pageNumbers_ = new QCheckBox(Lingua::translate("Numeri di pagina"));
    pageNumbers_->setAccessibleName(pageNumbers_->text());
    pageNumbersRow_ = page_->addFullRow(pageNumbers_);
    connect(pageNumbers_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](auto& s) { s.document.pageNumbers = on; }); });

    imagePage_ = makePicker({{int(ImagePageMode::fitImage), "Grande quanto l'immagine"},
                             {int(ImagePageMode::fullPage), "Centrata nella pagina"}});
    imagePageRow_ = page_->addRow(QStringLiteral("Immagini"), imagePage_);
    connect(imagePage_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto mode = ImagePageMode(imagePage_->itemData(index).toInt());
        change([mode](auto& s) { s.document.imagePage = mode; });
    });

    // The note for text formats: a section of its own, without header.
    textNote_ = form->addSection(QString());
    auto* note = new QWidget;
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Top alignment keeps the icon level with the first line when the note wraps.
    line->addWidget(symbolLabel("info.circle", TextRole::caption), 0, Qt::AlignTop);
    QLabel* noteText = secondaryLabel(TextRole::caption);
    noteText->setText(Lingua::translate("Le immagini dentro i documenti non vengono incluse."));
    noteText->setWordWrap(true);
    line->addWidget(noteText, 1);
    textNote_->addFullRow(note);
}

void OptionsView::buildSavingSection() {
    auto* form = static_cast<GroupedForm*>(form_);
    saving_ = form->addSection(QStringLiteral("Salvataggio"));

    destinationMode_ = makePicker({{int(DestinationMode::sameFolder), "Accanto all'originale"},
                                   {int(DestinationMode::subfolder), "In una sottocartella"},
                                   {int(DestinationMode::custom), "In una cartella scelta"}});
    saving_->addRow(QStringLiteral("Destinazione"), destinationMode_);
    // Switching mode shows either the subfolder row or the folder row on the next refresh, or
    // neither for sameFolder.
    connect(destinationMode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto mode = DestinationMode(destinationMode_->itemData(index).toInt());
        change([mode](auto& s) { s.output.destination = mode; });
    });

    subfolder_ = makeTextField("Nome sottocartella");
    subfolderRow_ = saving_->addRow(QStringLiteral("Nome sottocartella"), subfolder_);
    // text is captured by reference. This holds only because change runs edit before returning.
    connect(subfolder_, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([&text](auto& s) { s.output.subfolderName = text.toStdString(); });
    });

    auto* folder = new QWidget;
    auto* folderLine = new QHBoxLayout(folder);
    folderLine->setContentsMargins(0, 0, 0, 0);
    // Only one of the folder name and noFolder_ is visible at a time, as refreshControls decides.
    // Both get stretch 1, so each takes the row's free width when shown. Middle elision keeps both
    // ends of a long name readable.
    folderName_ = new MiddleElidedLabel;
    folderName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    folderName_->setMinimumWidth(60);
    folderLine->addWidget(folderName_, 1);
    noFolder_ = new QLabel(Lingua::translate("Nessuna"));
    setTextColor(noFolder_, QColor(0xff, 0x95, 0x00)); // orange
    folderLine->addWidget(noFolder_, 1, Qt::AlignRight | Qt::AlignVCenter);
    chooseFolder_ = new QPushButton(Lingua::translate("Scegli…"));
    chooseFolder_->setAccessibleName(chooseFolder_->text());
    folderLine->addWidget(chooseFolder_);
    folder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    folderRow_ = saving_->addRow(QStringLiteral("Cartella"), folder, true);
    // The model picks the folder; the label updates in refreshControls once the settings carry the
    // path.
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { model_.chooseCustomFolder(); });

    suffix_ = makeTextField("es. -web");
    saving_->addRow(QStringLiteral("Aggiungi al nome"), suffix_);
    connect(suffix_, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([&text](auto& s) { s.output.suffix = text.toStdString(); });
    });

    // This row is visible only for the merged PDF format.
    mergedName_ = makeTextField("Nome del PDF unito");
    mergedNameRow_ = saving_->addRow(QStringLiteral("Nome del PDF unito"), mergedName_);
    connect(mergedName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        change([&text](auto& s) { s.output.mergedName = text.toStdString(); });
    });

    conflict_ = makePicker({{int(ConflictPolicy::rename), "Crea una copia numerata"},
                            {int(ConflictPolicy::overwrite), "Sovrascrivi"},
                            {int(ConflictPolicy::skip), "Salta il file"}});
    saving_->addRow(QStringLiteral("Se il file esiste già"), conflict_);
    connect(conflict_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto policy = ConflictPolicy(conflict_->itemData(index).toInt());
        change([policy](auto& s) { s.output.conflict = policy; });
    });
}

void OptionsView::buildEndSection() {
    auto* form = static_cast<GroupedForm*>(form_);
    end_ = form->addSection(QStringLiteral("Al termine"));
    reveal_ = new QCheckBox(Lingua::translate("Mostra i file nella cartella"));
    reveal_->setAccessibleName(reveal_->text());
    end_->addFullRow(reveal_);
    // Like every checkbox here, this one binds to a single behavior field.
    connect(reveal_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](auto& s) { s.behavior.revealInFinder = on; }); });
    sound_ = new QCheckBox(Lingua::translate("Riproduci un suono"));
    sound_->setAccessibleName(sound_->text());
    end_->addFullRow(sound_);
    connect(sound_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](auto& s) { s.behavior.playSound = on; }); });
}

// Visibility depends on the format, the destination and the kinds of files listed. With an empty
// list, holds treats every kind as present, so all rows the format allows are shown. For example,
// with PDF output and only images listed, the image section stays, the font, size and page number
// rows hide, and the images row stays.
void OptionsView::refresh() {
    const ConversionSettings& s = model_.settings();
    const OutputFormat format = s.format;
    const bool imageFormat = isImageFormat(format);
    const bool pdfFormat = isPDF(format);
    const bool empty = model_.items().empty();
    // kindsInList is only asked when the list has items.
    const std::set<FileKind> kinds = empty ? std::set<FileKind>{} : model_.kindsInList();
    const auto holds = [&](FileKind kind) { return empty || kinds.count(kind) > 0; };
    // Only these four text formats show the note that images inside documents are dropped.
    const bool textFormat = format == OutputFormat::txt || format == OutputFormat::rtf ||
                            format == OutputFormat::docx || format == OutputFormat::html;

    refreshHeader();

    // The size limit section appears for image or PDF output, or whenever a destination is chosen,
    // whatever the format.
    weight_->setVisible(imageFormat || pdfFormat || model_.destination().has_value());
    // Image options appear for image output, and for PDF output only when images are listed or the
    // list is empty.
    image_->setVisible(imageFormat || (pdfFormat && holds(FileKind::image)));
    // Options for turning PDF pages into images appear only for image output when PDFs are listed
    // or the list is empty.
    pageImage_->setVisible(imageFormat && holds(FileKind::pdf));
    page_->setVisible(pdfFormat);
    textNote_->setVisible(textFormat);
    media_->setVisible(MediaOptionsSection::outputsFor(model_).any());

    // Row visibility inside sections: the resize mode picks between the long-side and scale rows,
    // and the destination mode picks between the subfolder and folder rows.
    qualityRow_->setVisible(supportsQuality(format));
    maxSideRow_->setVisible(s.image.resizeMode == ResizeMode::longestSide);
    scaleRow_->setVisible(s.image.resizeMode == ResizeMode::percentage);
    backgroundRow_->setVisible(needsOpaqueBackground(format) || s.image.grayscale);
    metadataRow_->setVisible(imageFormat);

    const bool documents = holds(FileKind::document);
    fontRow_->setVisible(documents);
    fontSizeRow_->setVisible(documents);
    pageNumbersRow_->setVisible(documents);
    imagePageRow_->setVisible(holds(FileKind::image));

    subfolderRow_->setVisible(s.output.destination == DestinationMode::subfolder);
    folderRow_->setVisible(s.output.destination == DestinationMode::custom);
    mergedNameRow_->setVisible(format == OutputFormat::pdfMerged);

    // All controls are rewritten, hidden ones included, so a row shows current values as soon as
    // it appears.
    refreshControls();
}

// A chosen destination takes the header's place over the format and shows its tile on the
// gradient. The link back to a plain format is visible only then.
void OptionsView::refreshHeader() {
    const std::optional<Destination>& destination = model_.destination();
    if (destination) {
        tile_->setSymbol(QString::fromUtf8(symbol(*destination)));
        tile_->setOnGradient(true);
        headerTitle_->setText(Lingua::translate(title(*destination)));
        headerDetail_->setText(Lingua::translate(detail(*destination)));
    } else {
        const OutputFormat format = model_.settings().format;
        tile_->setSymbol(QString::fromUtf8(symbol(format)));
        tile_->setOnGradient(false);
        headerTitle_->setText(Lingua::translate(title(format)));
        headerDetail_->setText(Lingua::translate(detail(format)));
    }
    plainFormatRow_->setVisible(destination.has_value());
}

// Every write here is made with the control's signals blocked, through the show helpers or an
// explicit blocker, so refreshing never calls change.
void OptionsView::refreshControls() {
    const ConversionSettings& s = model_.settings();

    // The slider rounds to the nearest step, while the label shows the exact percent. For example,
    // a quality of 0.73 puts the slider at step 15 (0.75) but the label reads 73%.
    showSlider(quality_, int(std::lround(s.image.quality * 20.0)));
    qualityValue_->setText(Lingua::translate(QString::number(std::lround(s.image.quality * 100.0)) +
                                             QStringLiteral("%")));
    showValue(resize_, s.image.resizeMode);
    // While the field has focus and its text already parses to the stored size, the user's own
    // spelling is kept. Otherwise the text is replaced with the stored size, formatted for the
    // locale.
    if (!maxSide_->hasFocus() || QLocale().toInt(maxSide_->text().trimmed()) != s.image.maxSide)
        showText(maxSide_, QLocale().toString(s.image.maxSide));
    // A percentage of 33 puts the slider at step 7 (35) while the label reads 33%.
    showSlider(scale_, int(std::lround(s.image.percentage / 5.0)));
    scaleValue_->setText(
        Lingua::translate(QString::number(s.image.percentage) + QStringLiteral("%")));
    showChecked(grayscale_, s.image.grayscale);
    showValue(background_, s.image.background);
    showValue(metadata_, s.image.metadata);
    showValue(dpi_, s.image.pdfDPI);

    showValue(paper_, s.document.paper);
    orientation_->setValue(int(s.document.orientation));
    showValue(margins_, s.document.margins);
    showValue(font_, s.document.font);
    {
        // The spin box shows the whole points; a stored 11.5 shows as 11.
        const QSignalBlocker blocker(fontSize_);
        fontSize_->setValue(int(std::trunc(s.document.fontSize)));
    }
    showChecked(pageNumbers_, s.document.pageNumbers);
    showValue(imagePage_, s.document.imagePage);

    showValue(destinationMode_, s.output.destination);
    showText(subfolder_, fromStd(s.output.subfolderName));
    const bool hasFolder = s.output.customFolderPath.has_value();
    folderName_->setVisible(hasFolder);
    noFolder_->setVisible(!hasFolder);
    if (hasFolder) {
        // cleanPath removes a trailing separator, so fileName yields the last folder. For example,
        // "/data/exports/" gives "exports".
        const QString path = fromStd(*s.output.customFolderPath);
        // A folder name is shown as it is, never translated.
        folderName_->setText(QFileInfo(QDir::cleanPath(path)).fileName());
        // The tooltip holds the full path, which the elided name may not show.
        folderName_->setToolTip(literalToolTip(path));
    }
    // showText leaves a field that already matches alone, so the caret does not jump while the
    // user types.
    showText(suffix_, fromStd(s.output.suffix));
    showText(mergedName_, fromStd(s.output.mergedName));
    showValue(conflict_, s.output.conflict);

    showChecked(reveal_, s.behavior.revealInFinder);
    showChecked(sound_, s.behavior.playSound);
}

} // namespace vrix
