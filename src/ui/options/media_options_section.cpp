#include "ui/options/media_options_section.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/options/shrinking_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace vrix {

namespace {

// The trim is shown in tenths of a second: the end's shortest distance from the start.
constexpr double trimStep = 0.1;

// The width the section's values share, so their rows line up. Each asks for it; unlike a
// minimum width set on the control, it gives way when the column is narrower than the rows.
struct SharedWidth {
    int width = 0;
};

template <typename Control> class Even : public Control, public SharedWidth {
public:
    QSize sizeHint() const override {
        QSize size = Control::sizeHint();
        size.setWidth(std::max(size.width(), width));
        return size;
    }
};

QComboBox* makePicker(std::initializer_list<std::pair<int, const char*>> choices) {
    auto* picker = new Even<ShrinkingPicker>;
    for (const auto& [value, text] : choices)
        picker->addItem(Lingua::translate(text), value);
    return picker;
}

// Units are symbols, the same in every language.
QSpinBox* makeWholeField(const char* suffix, int step) {
    auto* field = new Even<QSpinBox>;
    field->setSuffix(QString::fromUtf8(suffix));
    field->setSingleStep(step);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QDoubleSpinBox* makeSecondsField(const char* wholeValueText) {
    auto* field = new Even<QDoubleSpinBox>;
    field->setDecimals(1);
    field->setSingleStep(1.0);
    field->setSuffix(QStringLiteral(" s"));
    field->setAlignment(Qt::AlignRight);
    if (wholeValueText)
        field->setSpecialValueText(Lingua::translate(wholeValueText));
    return field;
}

// Stored settings may be hand-edited: a time that is not a finite positive number means none,
// as in the conversion.
double seconds(double value) {
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// Sets range and value without emitting, touching the field only where they differ so the caret
// stays where the user is typing. A stored value outside the range widens it: the field shows
// what the conversion will use.
template <typename Field, typename Value>
void showNumber(Field* field, Value value, Value minimum, Value maximum) {
    const QSignalBlocker blocker(field);
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
    if (field->minimum() != minimum || field->maximum() != maximum)
        field->setRange(minimum, maximum);
    if (field->value() != value)
        field->setValue(value);
}

} // namespace

MediaOptionsSection::MediaOptionsSection(AppModel& model, QWidget* parent)
    : FormSection(QStringLiteral("Video"), parent), model_(model) {
    codec_ = makePicker({{int(VideoCodec::h264), "H.264 · compatibile"},
                         {int(VideoCodec::hevc), "HEVC · più leggero"}});
    codecRow_ = addRow(QStringLiteral("Codec"), codec_);
    connect(codec_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto codec = VideoCodec(codec_->itemData(index).toInt());
        change([codec](MediaOptions& m) { m.codec = codec; });
    });

    size_ = makePicker({{int(VideoSize::original), "Originale"},
                        {int(VideoSize::uhd), "4K"},
                        {int(VideoSize::p1080), "1080p"},
                        {int(VideoSize::p720), "720p"},
                        {int(VideoSize::p540), "540p"},
                        {int(VideoSize::p480), "480p"}});
    sizeRow_ = addRow(QStringLiteral("Risoluzione"), size_);
    connect(size_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto size = VideoSize(size_->itemData(index).toInt());
        change([size](MediaOptions& m) { m.size = size; });
    });

    removeAudio_ = new QCheckBox(Lingua::translate("Rimuovi l'audio"));
    removeAudio_->setAccessibleName(removeAudio_->text());
    removeAudioRow_ = addFullRow(removeAudio_);
    connect(removeAudio_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](MediaOptions& m) { m.removeAudio = on; }); });

    gifWidth_ = makeWholeField(" px", 20);
    gifWidthRow_ = addRow(QStringLiteral("Larghezza"), gifWidth_);
    connect(gifWidth_, &QSpinBox::valueChanged, this,
            [this](int width) { change([width](MediaOptions& m) { m.gifWidth = width; }); });

    gifFPS_ = makeWholeField("", 1);
    gifFPSRow_ = addRow(QStringLiteral("Fotogrammi al secondo"), gifFPS_);
    connect(gifFPS_, &QSpinBox::valueChanged, this,
            [this](int fps) { change([fps](MediaOptions& m) { m.gifFPS = fps; }); });

    gifSeconds_ = makeSecondsField(nullptr);
    gifSecondsRow_ = addRow(QStringLiteral("Durata"), gifSeconds_);
    connect(gifSeconds_, &QDoubleSpinBox::valueChanged, this, [this](double length) {
        change([length](MediaOptions& m) { m.gifSeconds = length; });
    });

    // The trim cuts every video and audio output, a GIF's clip too.
    // The start stays below the end and the end above the start: each field's limit follows the
    // other, so a reversed trim cannot be entered. The start at 0 reads "from the beginning";
    // the end at its lowest (the start itself, never a useful end) reads "to the end" and
    // stores 0.
    trimStart_ = makeSecondsField("Dall'inizio");
    addRow(QStringLiteral("Inizio"), trimStart_);
    connect(trimStart_, &QDoubleSpinBox::valueChanged, this,
            [this](double start) { change([start](MediaOptions& m) { m.trimStart = start; }); });

    trimEnd_ = makeSecondsField("Fino alla fine");
    addRow(QStringLiteral("Fine"), trimEnd_);
    connect(trimEnd_, &QDoubleSpinBox::valueChanged, this, [this](double shown) {
        const double end = shown <= trimEnd_->minimum() ? 0.0 : shown;
        change([end](MediaOptions& m) { m.trimEnd = end; });
    });

    connect(&model_, &AppModel::settingsChanged, this, &MediaOptionsSection::refresh);
    // Under a destination the rows follow the kinds listed; rows never change kind.
    connect(&model_, &AppModel::destinationChanged, this, &MediaOptionsSection::refresh);
    connect(&model_, &AppModel::itemsAppended, this, &MediaOptionsSection::refresh);
    connect(&model_, &AppModel::itemsReset, this, &MediaOptionsSection::refresh);
    refresh();

    // One width for every value, so the rows line up whatever the texts' lengths.
    const QList<QWidget*> values{codec_,      size_,      gifWidth_, gifFPS_,
                                 gifSeconds_, trimStart_, trimEnd_};
    int width = 0;
    for (QWidget* value : values)
        width = std::max(width, value->sizeHint().width());
    for (QWidget* value : values) {
        dynamic_cast<SharedWidth&>(*value).width = width;
        value->updateGeometry();
    }
}

namespace {

void addOutput(MediaOptionsSection::Outputs& outputs, OutputFormat format) {
    if (format == OutputFormat::animatedGIF)
        outputs.gif = true;
    else if (category(format) == FormatCategory::audio)
        outputs.audio = true;
    else if (isMedia(format))
        outputs.video = true;
}

} // namespace

MediaOptionsSection::Outputs MediaOptionsSection::outputsFor(const AppModel& model) {
    Outputs outputs;
    const std::optional<Destination>& destination = model.destination();
    if (!destination) {
        addOutput(outputs, model.settings().format);
        return outputs;
    }
    // The destination converts each kind to one format; media options apply to media outputs.
    for (const FileKind kind : model.kindsInList()) {
        const ItemPlan planned = plan(*destination, kind);
        if (planned.kind == ItemPlan::Kind::convert)
            addOutput(outputs, planned.format);
    }
    return outputs;
}

const char* MediaOptionsSection::headerFor(Outputs outputs) {
    if (outputs.gif)
        return "GIF animata";
    if (outputs.video && outputs.audio)
        return "Video e audio";
    return outputs.audio ? "Audio" : "Video";
}

void MediaOptionsSection::change(const std::function<void(MediaOptions&)>& edit) {
    ConversionSettings settings = model_.settings();
    edit(settings.media);
    model_.setSettings(settings);
}

void MediaOptionsSection::refresh() {
    const MediaOptions& m = model_.settings().media;
    const Outputs outputs = outputsFor(model_);

    if (header()) {
        header()->setText(Lingua::translate(headerFor(outputs)));
        setAccessibleName(header()->text());
    }
    codecRow_->setVisible(outputs.video);
    sizeRow_->setVisible(outputs.video);
    removeAudioRow_->setVisible(outputs.video);
    gifWidthRow_->setVisible(outputs.gif);
    gifFPSRow_->setVisible(outputs.gif);
    gifSecondsRow_->setVisible(outputs.gif);

    {
        const QSignalBlocker blocker(codec_);
        codec_->setCurrentIndex(codec_->findData(int(m.codec)));
    }
    {
        const QSignalBlocker blocker(size_);
        size_->setCurrentIndex(size_->findData(int(m.size)));
    }
    {
        const QSignalBlocker blocker(removeAudio_);
        removeAudio_->setChecked(m.removeAudio);
    }

    showNumber(gifWidth_, m.gifWidth, minGifWidth, maxGifWidth);
    showNumber(gifFPS_, m.gifFPS, minGifFPS, maxGifFPS);
    showNumber(gifSeconds_, seconds(m.gifSeconds), minGifSeconds, maxGifSeconds);

    const double start = seconds(m.trimStart);
    const double end = seconds(m.trimEnd);
    showNumber(trimStart_, start, 0.0, end > 0 ? std::max(0.0, end - trimStep) : maxTrimSeconds);
    showNumber(trimEnd_, std::max(end, start), start, maxTrimSeconds);
}

} // namespace vrix
