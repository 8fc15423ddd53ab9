#include "ui/options/media_options_section.h"

#include "app/app_model.h"
#include "localization/lingua.h"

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

QComboBox* makePicker(std::initializer_list<std::pair<int, const char*>> choices) {
    auto* picker = new QComboBox;
    for (const auto& [value, text] : choices)
        picker->addItem(Lingua::translate(text), value);
    return picker;
}

// Units are symbols, the same in every language.
QSpinBox* makeWholeField(const char* suffix, int step) {
    auto* field = new QSpinBox;
    field->setSuffix(QString::fromUtf8(suffix));
    field->setSingleStep(step);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QDoubleSpinBox* makeSecondsField(const char* wholeValueText) {
    auto* field = new QDoubleSpinBox;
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

    // The start stays below the end and the end above the start: each field's limit follows the
    // other, so a reversed trim cannot be entered. The start at 0 reads "from the beginning";
    // the end at its lowest (the start itself, never a useful end) reads "to the end" and
    // stores 0.
    trimStart_ = makeSecondsField("Dall'inizio");
    trimStartRow_ = addRow(QStringLiteral("Inizio"), trimStart_);
    connect(trimStart_, &QDoubleSpinBox::valueChanged, this,
            [this](double start) { change([start](MediaOptions& m) { m.trimStart = start; }); });

    trimEnd_ = makeSecondsField("Fino alla fine");
    trimEndRow_ = addRow(QStringLiteral("Fine"), trimEnd_);
    connect(trimEnd_, &QDoubleSpinBox::valueChanged, this, [this](double shown) {
        const double end = shown <= trimEnd_->minimum() ? 0.0 : shown;
        change([end](MediaOptions& m) { m.trimEnd = end; });
    });

    connect(&model_, &AppModel::settingsChanged, this, &MediaOptionsSection::refresh);
    refresh();

    // One width for every value, so the rows line up whatever the texts' lengths.
    const QList<QWidget*> values{codec_,      size_,      gifWidth_, gifFPS_,
                                 gifSeconds_, trimStart_, trimEnd_};
    int width = 0;
    for (QWidget* value : values)
        width = std::max(width, value->sizeHint().width());
    for (QWidget* value : values)
        value->setMinimumWidth(width);
}

const char* MediaOptionsSection::headerFor(OutputFormat format) {
    if (format == OutputFormat::animatedGIF)
        return "GIF animata";
    return category(format) == FormatCategory::audio ? "Audio" : "Video";
}

void MediaOptionsSection::change(const std::function<void(MediaOptions&)>& edit) {
    ConversionSettings settings = model_.settings();
    edit(settings.media);
    model_.setSettings(settings);
}

void MediaOptionsSection::refresh() {
    const ConversionSettings& s = model_.settings();
    const MediaOptions& m = s.media;
    const bool video = s.format == OutputFormat::mp4 || s.format == OutputFormat::mov;
    const bool gif = s.format == OutputFormat::animatedGIF;

    if (header()) {
        header()->setText(Lingua::translate(headerFor(s.format)));
        setAccessibleName(header()->text());
    }
    codecRow_->setVisible(video);
    sizeRow_->setVisible(video);
    removeAudioRow_->setVisible(video);
    gifWidthRow_->setVisible(gif);
    gifFPSRow_->setVisible(gif);
    gifSecondsRow_->setVisible(gif);
    trimStartRow_->setVisible(!gif);
    trimEndRow_->setVisible(!gif);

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
