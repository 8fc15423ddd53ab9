/*
 * Builds the action bar under the list and keeps it in step with the AppModel. The constructor
 * lays out the target menu, the warning for files that cannot be converted, a running group
 * (progress bar, counter, stop button) and the idle summary with the convert button, then connects
 * every model change signal to scheduleRefresh. scheduleRefresh gathers a burst of signals into
 * one queued refresh, which reads the model and decides which group shows. paintEvent draws the
 * bar's own background and divider.
 */
#include "ui/window/bottom_bar.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/list/row_painting.h"
#include "ui/widgets/button_styles.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/symbols.h"
#include "ui/window/target_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace vrix {

namespace {

// A symbol for a filled accent button: in the button's text colour while enabled, dimmed like
// its text while disabled.
QIcon prominentButtonIcon(const char* symbol, const QPalette& palette) {
    // The enabled form uses the highlighted-text colour. The dimmed pixmaps are added under
    // QIcon::Disabled at every size the dimmed icon has, so a disabled button does not show the
    // enabled colour.
    QIcon icon = tintedSymbolIcon(symbol, palette.color(QPalette::HighlightedText));
    QColor dimmed = palette.color(QPalette::WindowText);
    // An alpha of 110 out of 255 is about 43 % opacity of the text colour.
    dimmed.setAlpha(110);
    const QIcon disabled = tintedSymbolIcon(symbol, dimmed);
    for (const QSize& size : disabled.availableSizes())
        icon.addPixmap(disabled.pixmap(size), QIcon::Disabled);
    return icon;
}

} // namespace

BottomBar::BottomBar(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), targetMenu_(new TargetMenu(model, this)),
      incompatibleIcon_(new QLabel(this)), incompatible_(new QLabel(this)),
      running_(new QWidget(this)), progress_(new QProgressBar(running_)),
      counter_(new QLabel(running_)), stop_(new QPushButton(running_)),
      summary_(new ElidedLabel(this)), convert_(new QPushButton(this)) {
    setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);

    layout->addWidget(targetMenu_);

    const QColor orange = RowColors(palette(), false).orange;
    QFont caption = font();
    // Captions are 88 % of the bar's point size: a 10-point font gives 8.8 points.
    caption.setPointSizeF(font().pointSizeF() * 0.88);

    auto* incompatibleBox = new QHBoxLayout;
    incompatibleBox->setSpacing(4);
    incompatibleIcon_->setPixmap(
        tintedSymbolPixmap("exclamationmark.triangle", 12, orange, devicePixelRatioF()));
    incompatible_->setFont(caption);
    QPalette orangeText = incompatible_->palette();
    orangeText.setColor(QPalette::WindowText, orange);
    incompatible_->setPalette(orangeText);
    incompatibleBox->addWidget(incompatibleIcon_);
    incompatibleBox->addWidget(incompatible_);
    layout->addLayout(incompatibleBox);
    layout->addStretch(1);

    // Running state: bar, counter, stop button.
    auto* runningLayout = new QHBoxLayout(running_);
    runningLayout->setContentsMargins(0, 0, 0, 0);
    runningLayout->setSpacing(14);
    // refresh multiplies model_.progress() by 1000 and truncates it, so a progress of 0.4275 shows
    // as 427 of 1000.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(160);
    progress_->setMaximumHeight(8);
    counter_->setFont(caption);
    QPalette secondaryText = counter_->palette();
    secondaryText.setColor(QPalette::WindowText, RowColors(palette(), false).secondary);
    counter_->setPalette(secondaryText);
    stop_->setText(Lingua::translate("Interrompi"));
    stop_->setAccessibleName(stop_->text());
    styleLargeButton(stop_, ButtonLook::bordered);
    runningLayout->addWidget(progress_);
    runningLayout->addWidget(counter_);
    runningLayout->addWidget(stop_);
    layout->addWidget(running_);

    // Idle state: summary and the convert button.
    summary_->setFont(caption);
    summary_->setColor(RowColors(palette(), false).secondary);
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(summary_, 0);
    convert_->setText(Lingua::translate("Zaduravo"));
    convert_->setIcon(prominentButtonIcon("arrow.triangle.2.circlepath", palette()));
    convert_->setAccessibleName(convert_->text());
    styleLargeButton(convert_, ButtonLook::prominent);
    layout->addWidget(convert_);

    connect(convert_, &QPushButton::clicked, this, [this] { model_.convert(); });
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stop(); });

    // Every change signal only schedules a refresh, so a burst of row updates costs one read of
    // the model.
    connect(&model_, &AppModel::itemsAppended, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::itemsReset, this, [this] { scheduleRefresh(); });
    connect(&model_, &AppModel::itemChanged, this, [this] { scheduleRefresh(); });
    for (auto signal : {&AppModel::batchChanged, &AppModel::lastSummaryChanged,
                        &AppModel::settingsChanged, &AppModel::destinationChanged})
        connect(&model_, signal, this, [this] { scheduleRefresh(); });
    // A direct first refresh makes the bar match the model before it is first shown.
    refresh();
}

void BottomBar::scheduleRefresh() {
    // While a refresh is queued, further signals do nothing; refresh clears the flag.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // A zero delay runs on the next turn of the event loop; with this as context, the call is
    // dropped if the bar is destroyed first.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void BottomBar::refresh() {
    // Cleared before the model is read, so a signal emitted during this refresh queues another
    // one.
    refreshPending_ = false;
    const bool running = model_.isZaduravong();
    targetMenu_->setEnabled(!running);

    // The text is changed only for a count above zero; at zero both labels are hidden and keep
    // their last text.
    const int unavailable = model_.unavailableCount();
    incompatibleIcon_->setVisible(unavailable > 0);
    incompatible_->setVisible(unavailable > 0);
    // One gets the singular text; e.g. three gets "%1 non compatibili" with 3 put in before
    // translation.
    if (unavailable == 1)
        incompatible_->setText(Lingua::translate("1 non compatibile"));
    else if (unavailable > 1)
        incompatible_->setText(
            Lingua::translate(QStringLiteral("%1 non compatibili").arg(unavailable)));
    incompatible_->setAccessibleName(incompatible_->text());

    // The running group and the convert button never show together; the summary shows only when
    // idle and the model has a last summary.
    running_->setVisible(running);
    summary_->setVisible(!running && model_.lastSummary().has_value());
    convert_->setVisible(!running);
    if (running) {
        progress_->setValue(static_cast<int>(model_.progress() * 1000));
        counter_->setText(Lingua::translate(
            QStringLiteral("%1 di %2").arg(model_.completedCount()).arg(model_.totalCount())));
        counter_->setAccessibleName(counter_->text());
        progress_->setAccessibleName(counter_->text());
        const bool stopping = model_.isStopping();
        // Once stopping is asked for, the button reads "Interruzione…" and stays disabled until
        // the model no longer reports stopping.
        stop_->setText(Lingua::translate(stopping ? "Interruzione…" : "Interrompi"));
        stop_->setAccessibleName(stop_->text());
        stop_->setEnabled(!stopping);
    } else {
        const QString summary =
            model_.lastSummary() ? Lingua::translate(*model_.lastSummary()) : QString();
        summary_->setText(summary);
        // Convert is enabled only while the model has pending items.
        convert_->setEnabled(model_.hasPendingItems());
    }
}

void BottomBar::paintEvent(QPaintEvent*) {
    // Auto-fill is off, so this is the only background the bar gets.
    QPainter painter(this);
    // The bar material: the window colour, a shade apart from the list, and a divider on top.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor divider = palette().color(QPalette::WindowText);
    divider.setAlphaF(0.14f);
    // A one-pixel line on top at 14 % of the text colour.
    painter.fillRect(QRect(0, 0, width(), 1), divider);
}

} // namespace vrix
