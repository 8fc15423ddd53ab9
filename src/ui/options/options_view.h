#pragma once
// The options inspector: what the next batch will produce (the format, or the destination with
// a way back to a plain format), the preset menu, and the options that matter for it, shown by
// the chosen format, the destination and the kinds of files in the list (video and audio
// outputs have a section of their own). Every control is bound to one field of the model's
// settings; the size limit goes through AppModel::setMaxKB.
// Controls follow changes made elsewhere (menus, presets, destinations).
#include "model/conversion_settings.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;

namespace vrix {

class AppModel;
class MiddleElidedLabel;
class FormSection;
class MediaOptionsSection;
class SegmentedPicker;
class SizeLimitSection;
class SymbolTile;

class OptionsView : public QWidget {
    Q_OBJECT
public:
    explicit OptionsView(AppModel& model, QWidget* parent = nullptr);

    // Shows the model's format, destination and settings.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void keepClearOfScrollBar();
    void buildHeader();
    void buildImageSection();
    void buildPageImageSection();
    void buildPageSection();
    void buildSavingSection();
    void buildEndSection();
    // Replaces the settings with a copy changed by edit.
    void change(const std::function<void(ConversionSettings&)>& edit);
    void refreshHeader();
    void refreshControls();

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;
    int formRightMargin_ = 0;

    // Header
    QWidget* formatRow_ = nullptr;
    SymbolTile* tile_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* headerDetail_ = nullptr;
    QWidget* plainFormatRow_ = nullptr;
    QToolButton* presetButton_ = nullptr;

    // Sections
    SizeLimitSection* weight_ = nullptr;
    FormSection* image_ = nullptr;
    FormSection* pageImage_ = nullptr;
    FormSection* page_ = nullptr;
    FormSection* textNote_ = nullptr;
    MediaOptionsSection* media_ = nullptr;
    FormSection* saving_ = nullptr;
    FormSection* end_ = nullptr;

    // Image
    QWidget* qualityRow_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QSlider* quality_ = nullptr;
    QComboBox* resize_ = nullptr;
    QWidget* maxSideRow_ = nullptr;
    QLineEdit* maxSide_ = nullptr;
    QWidget* scaleRow_ = nullptr;
    QLabel* scaleValue_ = nullptr;
    QSlider* scale_ = nullptr;
    QCheckBox* grayscale_ = nullptr;
    QWidget* backgroundRow_ = nullptr;
    QComboBox* background_ = nullptr;
    QWidget* metadataRow_ = nullptr;
    QComboBox* metadata_ = nullptr;

    // Page images
    QComboBox* dpi_ = nullptr;

    // Page
    QComboBox* paper_ = nullptr;
    SegmentedPicker* orientation_ = nullptr;
    QComboBox* margins_ = nullptr;
    QWidget* fontRow_ = nullptr;
    QComboBox* font_ = nullptr;
    QWidget* fontSizeRow_ = nullptr;
    QSpinBox* fontSize_ = nullptr;
    QWidget* pageNumbersRow_ = nullptr;
    QCheckBox* pageNumbers_ = nullptr;
    QWidget* imagePageRow_ = nullptr;
    QComboBox* imagePage_ = nullptr;

    // Saving
    QComboBox* destinationMode_ = nullptr;
    QWidget* subfolderRow_ = nullptr;
    QLineEdit* subfolder_ = nullptr;
    QWidget* folderRow_ = nullptr;
    MiddleElidedLabel* folderName_ = nullptr;
    QLabel* noFolder_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QWidget* mergedNameRow_ = nullptr;
    QLineEdit* mergedName_ = nullptr;
    QComboBox* conflict_ = nullptr;

    // End of batch
    QCheckBox* reveal_ = nullptr;
    QCheckBox* sound_ = nullptr;
};

} // namespace vrix
