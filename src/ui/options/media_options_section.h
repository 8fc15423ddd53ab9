#pragma once
// The inspector's section for video and audio outputs, titled after the kind of output: for MP4
// and MOV the codec, the resolution, the sound and the trim; for an animated GIF its width, frame
// rate and length, and the trim that picks the clip; for audio the trim. Under a destination it
// shows the rows of what the destination makes of the videos and recordings in the list. Each
// control writes one field of settings.media through the model and follows changes made
// elsewhere (presets, other windows).
#include "model/output_format.h"
#include "ui/widgets/grouped_form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace vrix {

class AppModel;
struct MediaOptions;

class MediaOptionsSection : public FormSection {
    Q_OBJECT
public:
    // The GIF ranges offered. Measured on a 10 s 1080p clip (bench/gif_clip_bench), the largest
    // corner (800 px, 15 frames a second, 10 s) gives a GIF of about 3.6 MB in some 10 s with
    // 370 to 520 MB of memory at its peak; wider, faster or longer clips grow past what chats
    // and web pages take, and several conversions run at once.
    static constexpr int minGifWidth = 120;
    static constexpr int maxGifWidth = 800;
    static constexpr int minGifFPS = 5;
    static constexpr int maxGifFPS = 15;
    static constexpr double minGifSeconds = 1.0;
    static constexpr double maxGifSeconds = 10.0;
    // The trim reaches a day.
    static constexpr double maxTrimSeconds = 24 * 60 * 60;

    // The video and audio outputs the next batch makes.
    struct Outputs {
        bool video = false; // MP4 or MOV
        bool gif = false;
        bool audio = false;
        bool any() const { return video || gif || audio; }
    };
    // By the chosen format; under a destination, by what it makes of the kinds in the list.
    static Outputs outputsFor(const AppModel& model);
    // The section's title: "GIF animata", "Video", "Audio" or, for both, "Video e audio".
    static const char* headerFor(Outputs outputs);

    explicit MediaOptionsSection(AppModel& model, QWidget* parent = nullptr);

    // Shows the rows of the outputs made and the model's values.
    void refresh();

private:
    // Replaces the settings with a copy whose media options edit changed.
    void change(const std::function<void(MediaOptions&)>& edit);

    AppModel& model_;
    QComboBox* codec_;
    QWidget* codecRow_;
    QComboBox* size_;
    QWidget* sizeRow_;
    QCheckBox* removeAudio_;
    QWidget* removeAudioRow_;
    QSpinBox* gifWidth_;
    QWidget* gifWidthRow_;
    QSpinBox* gifFPS_;
    QWidget* gifFPSRow_;
    QDoubleSpinBox* gifSeconds_;
    QWidget* gifSecondsRow_;
    QDoubleSpinBox* trimStart_;
    QDoubleSpinBox* trimEnd_;
};

} // namespace vrix
