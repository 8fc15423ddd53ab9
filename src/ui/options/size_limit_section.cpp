/*
 * Builds the inspector's size-limit section: a switch, a picker of limits in kilobytes and a note.
 * refresh reads the model's maxKB and shows it. The two handlers write through AppModel::setMaxKB
 * and then call refresh. A maxKB of zero or below means the limit is off, and the picker and note
 * rows are hidden. While the switch or the picker is set from the model, its signals are blocked,
 * so showing a value never writes it back.
 */
#include "ui/options/size_limit_section.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/widgets/symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <array>
#include <charconv>
#include <cmath>

namespace vrix {

// Examples: 512 gives "512 KB", 2048 gives "2 MB", 1536 gives "1.5 MB", and 1280 (1.25 MB) gives
// "1.2 MB".
QString formatKilobytes(long long kilobytes) {
    if (kilobytes < 1024)
        return QString::number(kilobytes) + QStringLiteral(" KB");
    const double megabytes = double(kilobytes) / 1024.0;
    if (megabytes == std::round(megabytes))
        return QString::number(static_cast<long long>(megabytes)) + QStringLiteral(" MB");
    // As printf's "%.1f" rounds (the exact binary value, ties to even: 1.25 gives 1.2), and
    // always with a point, whatever the locale. QString::number rounds ties up.
    std::array<char, 32> digits{};
    // The 32-byte buffer holds even the largest long long divided by 1024 in fixed form with one
    // decimal. The length comes from written.ptr, because to_chars adds no terminator.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), megabytes,
                                       std::chars_format::fixed, 1);
    return QString::fromLatin1(digits.data(), written.ptr - digits.data()) + QStringLiteral(" MB");
}

// The rows are built first, then the model is connected, then refresh runs once, so the section
// shows the current limit from the start.
SizeLimitSection::SizeLimitSection(AppModel& model, QWidget* parent)
    : FormSection(QStringLiteral("Peso"), parent), model_(model) {
    switch_ = new QCheckBox(Lingua::translate("Stai sotto un peso massimo"));
    switch_->setIcon(symbolIcon("scalemass"));
    switch_->setAccessibleName(switch_->text());
    addFullRow(switch_);
    connect(switch_, &QCheckBox::toggled, this, &SizeLimitSection::switchToggled);

    picker_ = new QComboBox;
    // The picker's width follows its longest entry, including an extra entry for an off-list
    // limit.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerRow_ = addRow(QStringLiteral("Ogni file sotto"), picker_);
    connect(picker_, &QComboBox::activated, this, &SizeLimitSection::limitChosen);

    QLabel* note = addNote(
        Lingua::translate("Vale per foto e PDF: abbasso la qualità, poi, se serve, le dimensioni. "
                          "Un PDF troppo pesante diventa più leggero e resta cercabile."));
    // The note's parent widget is its whole row, so hiding noteRow_ hides the note together with
    // its row.
    noteRow_ = note->parentWidget();

    connect(&model_, &AppModel::settingsChanged, this, &SizeLimitSection::refresh);
    refresh();
}

void SizeLimitSection::refresh() {
    const long long maxKB = model_.settings().image.maxKB;
    // Only a positive limit counts as on; zero or a negative value both show the switch off.
    const bool on = maxKB >= 1;
    {
        const QSignalBlocker blocker(switch_);
        switch_->setChecked(on);
    }
    pickerRow_->setVisible(on);
    noteRow_->setVisible(on);
    if (!on)
        return;
    const QSignalBlocker blocker(picker_);
    // The list is rebuilt on every refresh. A limit not among the standard ones, such as 1500, is
    // appended last, so findData always finds the current value.
    picker_->clear();
    for (long long limit : limits)
        picker_->addItem(Lingua::translate(formatKilobytes(limit)), limit);
    if (std::find(limits.begin(), limits.end(), maxKB) == limits.end())
        picker_->addItem(Lingua::translate(formatKilobytes(maxKB)), maxKB);
    picker_->setCurrentIndex(picker_->findData(maxKB));
}

void SizeLimitSection::switchToggled(bool on) {
    if (!on)
        model_.setMaxKB(0);
    else
        model_.setMaxKB(model_.destination() == Destination::email ? 2048 : 1024);
    // refresh reads back whatever the model holds after the write.
    refresh();
}

void SizeLimitSection::limitChosen(int index) {
    // A negative index carries no item data and is not written. The list is still redrawn from the
    // model.
    if (index >= 0)
        model_.setMaxKB(picker_->itemData(index).toLongLong());
    refresh();
}

} // namespace vrix
