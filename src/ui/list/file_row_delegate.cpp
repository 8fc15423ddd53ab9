/*
 * Paints each row of the file list and answers hit tests and tooltips for it. Everything comes
 * from a Row that rowAt builds from the item, the AppModel and the style option. rowAt chooses one
 * of eight looks from the item's status kind, and for waiting items from the model's plan. It
 * fills in the texts and sizes the status column, then splits the row into thumbnail, text and
 * status rectangles, plus a reveal button for done and merged rows. paint, shownTexts,
 * revealButtonRect, editorEvent and helpEvent all call rowAt again, so what is painted and what is
 * hit-tested always agree. Texts are translated through the delegate's own Lingua when one is set,
 * and through the shared one otherwise.
 */
#include "ui/list/file_row_delegate.h"

#include "app/app_model.h"
#include "app/byte_count.h"
#include "localization/lingua.h"
#include "ui/list/file_list_model.h"
#include "ui/list/row_painting.h"
#include "ui/list/row_texts.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/user_text.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>
#include <QToolTip>
#include <cmath>

namespace vrix {

namespace {

// The inset style: every row's background (the stripe of every other row, the selection) is
// a rounded rectangle kept off the list's sides; the row's content sits inside it.
constexpr int insetMargin = 10;
constexpr qreal insetRadius = 6;
// The content starts 8 px inside the rounded background, 18 px from the list's side.
constexpr int sideMargin = insetMargin + 8;
constexpr int thumbnailSide = 40;
constexpr int spacing = 12;
constexpr int smallIcon = 12;
constexpr int revealSide = 20;
// These caps bound how much of the row the done, failed and merged statuses may claim, before the
// row's own limit in rowAt applies.
constexpr int doneSummaryMaxWidth = 220;
constexpr int failedMaxWidth = 240;
constexpr int mergedMaxWidth = 240;
constexpr int progressBarWidth = 90;

// Copies the base font and scales its point size. With a 13 pt list font, captions come out at
// 11.44 pt and caption2 at 10.66 pt.
QFont scaledFont(const QFont& base, double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// The caption and caption2 text styles, relative to the list's font.
QFont captionFont(const QFont& base, QFont::Weight weight = QFont::Normal) {
    return scaledFont(base, 0.88, weight);
}
QFont caption2Font(const QFont& base) {
    return scaledFont(base, 0.82);
}

// The width a text needs, with a pixel to spare so eliding at that width never cuts it.
int textWidth(const QFont& font, const QString& text) {
    // An empty text adds no width at all, not even the spare pixel.
    return text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text) + 1;
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

void paintInsetBackground(QPainter* painter, const QStyleOptionViewItem& option, int row) {
    // A disabled state takes precedence over focus when choosing the palette group.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    QBrush fill;
    // Selected rows get Highlight and other odd rows get AlternateBase. Even unselected rows
    // return without painting, so row 0 is plain and row 1 is striped.
    if (option.state & QStyle::State_Selected)
        fill = option.palette.brush(group, QPalette::Highlight);
    else if (row % 2 == 1)
        fill = option.palette.brush(group, QPalette::AlternateBase);
    else
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // The inset is horizontal only, so backgrounds of adjacent rows touch top to bottom.
    painter->drawRoundedRect(QRectF(option.rect.adjusted(insetMargin, 0, -insetMargin, 0)),
                             insetRadius, insetRadius);
    painter->restore();
}

} // namespace

std::optional<SizeChange> sizeChangeText(qint64 outputSize, qint64 sourceSize) {
    // Returns nothing when either size is zero or negative, which also prevents a division by
    // zero.
    if (outputSize <= 0 || sourceSize <= 0)
        return std::nullopt;
    const double percent = (static_cast<double>(outputSize) - static_cast<double>(sourceSize)) /
                           static_cast<double>(sourceSize) * 100.0;
    // Output 750 against source 1000 gives -25, shown as a minus sign and 25% and marked smaller.
    // Output 1250 gives +25%, and output 1004 rounds to 0 and shows nothing. Output 2500, at +150,
    // is above the 100 cap and shows nothing.
    const double rounded = std::round(percent); // halves away from zero
    if (rounded == 0.0 || rounded > 100.0)
        return std::nullopt;
    const auto whole = static_cast<long long>(rounded);
    if (whole < 0)
        return SizeChange{QStringLiteral("\u2212%1%").arg(-whole), true};
    return SizeChange{QStringLiteral("+%1%").arg(whole), false};
}

QString upperExtension(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    // "photo.jpeg" gives JPEG and "archive.tar.gz" gives GZ; a name with no suffix gives the word
    // File.
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper();
}

// Everything one row shows, and where: computed once per paint or event.
struct FileRowDelegate::Row {
    // Each value selects one branch of paint's status switch and one way of sizing the status
    // column in rowAt.
    enum class Look { badge, incompatible, spinner, progress, done, merged, skipped, failed };

    const FileItem* item = nullptr;
    Look look = Look::badge;
    QString name;
    QString info;
    QString statusText; // the label of incompatible, merged, skipped and failed rows
    QString tooltip;    // the reason or message behind the status
    QString extension;  // waiting badge
    QString target;     // waiting badge
    QString sizeText;   // done
    std::optional<SizeChange> change;
    QString outputsText; // done
    double progress = 0;

    // The four rectangles are in the view's coordinates. reveal stays empty except for done and
    // merged rows.
    QRect thumbnail;
    QRect texts;
    QRect status;
    QRect reveal;

    // The fonts are derived from the option's font on every call, so they follow changes to the
    // list's font.
    QFont font, caption, captionSemibold, captionMedium, caption2;
};

FileRowDelegate::FileRowDelegate(FileListModel& rows, QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows) {}

QString FileRowDelegate::translate(const QString& italian) const {
    // The delegate's own Lingua, when set, takes precedence over the shared instance.
    return (lingua_ != nullptr ? *lingua_ : Lingua::shared()).translated(italian);
}

QString FileRowDelegate::translateStatus(const QString& italian, const QString& fileName) const {
    // The file name is passed along with the text so translatedStatusText can work it into the
    // status.
    return translatedStatusText(lingua_ != nullptr ? *lingua_ : Lingua::shared(), italian,
                                fileName);
}

FileRowDelegate::Row FileRowDelegate::rowAt(const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    Row row;
    row.item = rows_.itemAt(index.row());
    // A row with a null item carries no texts or rectangles, and every caller checks item before
    // using it.
    if (row.item == nullptr)
        return row;
    const FileItem& item = *row.item;
    AppModel& model = rows_.appModel();

    row.font = option.font;
    row.caption = captionFont(option.font);
    row.captionSemibold = captionFont(option.font, QFont::DemiBold);
    row.captionMedium = captionFont(option.font, QFont::Medium);
    row.caption2 = caption2Font(option.font);

    // Names are shown exactly as they are.
    row.name = item.fileName();
    row.extension = upperExtension(row.name);
    // For example, "JPEG · " followed by the formatted byte count.
    row.info = row.extension + QStringLiteral(" · ") + formatByteCount(item.size);

    using Kind = FileItemStatus::Kind;
    // This is the status column's wanted width; it is trimmed against the row's width further
    // down.
    int width = 0;
    switch (item.status.kind) {
    case Kind::waiting: {
        const ItemPlan plan = model.plan(item);
        // A waiting item the model cannot plan is shown as incompatible, and the plan's reason
        // becomes its tooltip.
        if (plan.kind == ItemPlan::Kind::unavailable) {
            row.look = Row::Look::incompatible;
            row.statusText = translate("Non compatibile");
            row.tooltip = translateStatus(QString::fromStdString(plan.reason), row.name);
            width = smallIcon + 4 + textWidth(row.caption, row.statusText) + 2;
        } else {
            row.look = Row::Look::badge;
            row.target = translate(model.targetLabel(item));
            // Two spare pixels keep rounding from eliding the target.
            width = 8 + textWidth(row.captionSemibold, row.extension) + 4 + smallIcon - 2 + 4 +
                    textWidth(row.captionSemibold, row.target) + 2 + 8;
        }
        break;
    }
    case Kind::zaduravong:
        if (item.progress) {
            row.look = Row::Look::progress;
            // The bar is sized for the widest label, 100%, so the column does not shift as the
            // number grows.
            row.progress = std::clamp(*item.progress, 0.0, 1.0);
            width = progressBarWidth + 8 + textWidth(row.caption, QStringLiteral("100%"));
        } else {
            row.look = Row::Look::spinner;
            // Without a known fraction, a 16 px spinner takes the place of the bar.
            width = 16;
        }
        break;
    case Kind::done: {
        row.look = Row::Look::done;
        row.sizeText = formatByteCount(item.status.outputSize);
        row.change = sizeChangeText(item.status.outputSize, item.size);
        const auto& outputs = item.status.outputs;
        // Two or more outputs are summarised as a translated count, and exactly one by its file
        // name. With no outputs the line stays empty.
        if (outputs.size() >= 2)
            row.outputsText = translate(QStringLiteral("%1 file creati").arg(outputs.size()));
        else if (outputs.size() == 1)
            row.outputsText = fileNameOf(outputs.front());
        int sizeLine = smallIcon + 6 + textWidth(row.captionMedium, row.sizeText);
        if (row.change)
            sizeLine += 6 + textWidth(row.captionMedium, row.change->text);
        // The summary is as wide as the wider of its two lines, at most 220 px. A 10 px gap and
        // the reveal button follow it.
        const int summary = std::min(doneSummaryMaxWidth,
                                     std::max(sizeLine, textWidth(row.caption2, row.outputsText)));
        width = summary + 10 + revealSide;
        break;
    }
    case Kind::merged: {
        row.look = Row::Look::merged;
        const QString output =
            item.status.outputs.isEmpty() ? QString() : fileNameOf(item.status.outputs.front());
        row.statusText = translateStatus(QStringLiteral("In ") + output, output);
        width =
            std::min(mergedMaxWidth, smallIcon + 4 + textWidth(row.caption, row.statusText) + 2) +
            10 + revealSide;
        break;
    }
    case Kind::skipped:
        row.look = Row::Look::skipped;
        row.statusText = translate("Saltato");
        row.tooltip = translateStatus(item.status.text, row.name);
        width = smallIcon + 4 + textWidth(row.caption, row.statusText) + 2;
        break;
    case Kind::failed:
        row.look = Row::Look::failed;
        // The failure message itself is the label, and it doubles as the tooltip.
        row.statusText = translateStatus(item.status.text, row.name);
        row.tooltip = row.statusText;
        width =
            std::min(failedMaxWidth, smallIcon + 4 + textWidth(row.caption, row.statusText) + 2);
        break;
    }

    // The content area sits 18 px in from each side and 4 px from top and bottom. The thumbnail is
    // centred vertically in it, and the +1 lands a 40 px square on its true middle.
    const QRect area = option.rect.adjusted(sideMargin, 4, -sideMargin, -4);
    row.thumbnail =
        QRect(area.left(), area.center().y() - thumbnailSide / 2 + 1, thumbnailSide, thumbnailSide);
    // The name column keeps at least a little room; the status gives way beyond that.
    const int textsLeft = row.thumbnail.right() + 1 + spacing;
    // In a 400 px row the area runs from x 18 to 381, and the texts start at 70. The status may
    // then take at most 382 - 70 - 12 - 80 = 220 px, leaving the name column its 80 px. In narrow
    // rows the status can shrink to nothing.
    width = std::min(width, std::max(0, area.right() + 1 - textsLeft - spacing - 80));
    row.status = QRect(area.right() + 1 - width, area.top(), width, area.height());
    row.texts =
        QRect(textsLeft, area.top(), row.status.left() - spacing - textsLeft, area.height());
    if (row.look == Row::Look::done || row.look == Row::Look::merged)
        row.reveal = QRect(row.status.right() + 1 - revealSide,
                           row.status.center().y() - revealSide / 2 + 1, revealSide, revealSide);
    return row;
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width follows the view, falling back to 400 when no width is known yet. The height is
    // always the fixed rowHeight.
    return {option.rect.width() > 0 ? option.rect.width() : 400, rowHeight};
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The background is painted before the item lookup, so stripes and selection show even on a
    // row with no item.
    paintInsetBackground(painter, option, index.row());

    const Row row = rowAt(option, index);
    if (row.item == nullptr)
        return;
    const FileItem& item = *row.item;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const RowColors colors(option.palette, selected);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Thumbnail, or the file type's icon while there is none.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    if (!item.thumbnail.isNull()) {
        const QPixmap picture = roundedThumbnail(item.thumbnail, thumbnailSide, 6, ratio);
        const QSizeF shown = QSizeF(picture.size()) / picture.devicePixelRatioF();
        const QPointF at(row.thumbnail.center().x() + 1 - shown.width() / 2,
                         row.thumbnail.center().y() + 1 - shown.height() / 2);
        painter->drawPixmap(at, picture);
    } else {
        // No picture yet (or none to be had): the file type's own icon from the theme, in its
        // colours, else its family's; without either, the document symbol on a faint tile.
        const QIcon typeIcon =
            QIcon::fromTheme(item.iconName, QIcon::fromTheme(item.genericIconName));
        if (!typeIcon.isNull()) {
            typeIcon.paint(painter, row.thumbnail);
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colors.fill);
            painter->drawRoundedRect(QRectF(row.thumbnail), 6, 6);
            paintSymbol(painter, "doc", row.thumbnail.adjusted(10, 10, -10, -10), colors.secondary);
        }
    }

    // Name and info line.
    if (row.texts.width() > 0) {
        const QFontMetrics nameMetrics(row.font);
        const QFontMetrics infoMetrics(row.caption);
        // The name line, a 3 px gap and the info line are centred as one block. The name is elided
        // in the middle so its start and extension stay visible.
        const int block = nameMetrics.height() + 3 + infoMetrics.height();
        const int top = row.texts.center().y() + 1 - block / 2;
        painter->setFont(row.font);
        painter->setPen(colors.text);
        painter->drawText(QRect(row.texts.left(), top, row.texts.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          nameMetrics.elidedText(row.name, Qt::ElideMiddle, row.texts.width()));
        painter->setFont(row.caption);
        painter->setPen(colors.secondary);
        painter->drawText(QRect(row.texts.left(), top + nameMetrics.height() + 3, row.texts.width(),
                                infoMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          infoMetrics.elidedText(row.info, Qt::ElideRight, row.texts.width()));
    }

    const QRect status = row.status;
    // As with the thumbnail, the +1 turns QRect's centre, which rounds down, into the true middle.
    const int middle = status.center().y() + 1;
    // The text is elided to fit beside the icon, and its measured width sets the left edge, so the
    // label always hugs the column's trailing edge.
    auto label = [&](const char* symbol, const QColor& color, const QString& text,
                     const QFont& font, int maxWidth) {
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth - smallIcon - 4);
        const int width = smallIcon + 4 + metrics.horizontalAdvance(shown);
        const int left = status.right() + 1 - width;
        paintSymbol(painter, symbol, QRect(left, middle - smallIcon / 2, smallIcon, smallIcon),
                    color);
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(
            QRect(left + smallIcon + 4, status.top(), width - smallIcon - 4, status.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown);
    };

    switch (row.look) {
    case Row::Look::incompatible:
        label("exclamationmark.triangle.fill", colors.orange, row.statusText, row.caption,
              status.width());
        break;
    case Row::Look::badge: {
        const QFontMetrics metrics(row.captionSemibold);
        const int height = metrics.height() + 6;
        // The capsule fills the whole status width, and a radius of half its height gives it round
        // ends. Only the target is elided, into whatever room is left after the extension and
        // arrow.
        const QRect capsule(status.left(), middle - height / 2, status.width(), height);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.fill);
        painter->drawRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->setFont(row.captionSemibold);
        painter->setPen(colors.secondary);
        int x = capsule.left() + 8;
        const int extensionWidth = metrics.horizontalAdvance(row.extension);
        painter->drawText(QRect(x, capsule.top(), extensionWidth, height),
                          Qt::AlignVCenter | Qt::TextDontClip, row.extension);
        x += extensionWidth + 4;
        const int arrow = smallIcon - 2;
        paintSymbol(painter, "arrow.right", QRect(x, middle - arrow / 2, arrow, arrow),
                    colors.secondary);
        x += arrow + 4;
        painter->drawText(
            QRect(x, capsule.top(), capsule.right() - 8 - x + 1, height),
            Qt::AlignVCenter | Qt::TextDontClip,
            metrics.elidedText(row.target, Qt::ElideRight, capsule.right() - 8 - x + 1));
        break;
    }
    case Row::Look::spinner:
        // The phase comes from setSpinnerPhase, which the list view's timer calls on every tick.
        paintSpinner(painter, QRect(status.right() - 15, middle - 8, 16, 16), colors.secondary,
                     spinnerPhase_);
        break;
    case Row::Look::progress: {
        const QRect bar(status.left(), middle - 2, progressBarWidth, 5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.fill);
        painter->drawRoundedRect(bar, 2.5, 2.5);
        painter->setBrush(colors.accent);
        // The filled part scales with the fraction, so 0.5 fills 45 of the 90 px. The label
        // truncates, so 0.999 reads 99% and only 1.0 reads 100%.
        painter->drawRoundedRect(
            QRectF(bar.left(), bar.top(), bar.width() * row.progress, bar.height()), 2.5, 2.5);
        painter->setFont(row.caption);
        painter->setPen(colors.secondary);
        painter->drawText(
            QRect(bar.right() + 9, status.top(), status.right() - bar.right() - 8, status.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
            QStringLiteral("%1%").arg(static_cast<int>(row.progress * 100)));
        break;
    }
    case Row::Look::done: {
        // The summary excludes the reveal button and its gap. The size line is laid out from right
        // to left: change, size, then check icon, each separated by 6 px.
        const QRect summary(status.left(), status.top(), status.width() - 10 - revealSide,
                            status.height());
        const QFontMetrics sizeMetrics(row.captionMedium);
        const QFontMetrics outputsMetrics(row.caption2);
        const int block = sizeMetrics.height() + 2 + outputsMetrics.height();
        const int top = middle - block / 2;
        // Size line, laid out from its trailing edge.
        int right = summary.right() + 1;
        painter->setFont(row.captionMedium);
        if (row.change) {
            const int width = sizeMetrics.horizontalAdvance(row.change->text);
            // A size change is green when the output is smaller, and in the secondary colour when
            // it grew.
            painter->setPen(row.change->smaller ? colors.green : colors.secondary);
            painter->drawText(QRect(right - width, top, width, sizeMetrics.height()),
                              Qt::AlignVCenter | Qt::TextDontClip, row.change->text);
            right -= width + 6;
        }
        const int sizeWidth = sizeMetrics.horizontalAdvance(row.sizeText);
        painter->setPen(colors.text);
        painter->drawText(QRect(right - sizeWidth, top, sizeWidth, sizeMetrics.height()),
                          Qt::AlignVCenter | Qt::TextDontClip, row.sizeText);
        right -= sizeWidth + 6;
        paintSymbol(painter, "checkmark.circle.fill",
                    QRect(right - smallIcon, top + (sizeMetrics.height() - smallIcon) / 2,
                          smallIcon, smallIcon),
                    colors.green);
        painter->setFont(row.caption2);
        painter->setPen(colors.secondary);
        painter->drawText(
            QRect(summary.left(), top + sizeMetrics.height() + 2, summary.width(),
                  outputsMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
            outputsMetrics.elidedText(row.outputsText, Qt::ElideMiddle, summary.width()));
        paintSymbol(painter, "magnifyingglass.circle.fill", row.reveal, colors.secondary);
        break;
    }
    case Row::Look::merged: {
        const QRect labelArea(status.left(), status.top(), status.width() - 10 - revealSide,
                              status.height());
        const QFontMetrics metrics(row.caption);
        // This works like label but elides in the middle and stops short of the reveal button.
        const QString shown =
            metrics.elidedText(row.statusText, Qt::ElideMiddle, labelArea.width() - smallIcon - 4);
        const int width = smallIcon + 4 + metrics.horizontalAdvance(shown);
        const int left = labelArea.right() + 1 - width;
        paintSymbol(painter, "doc.on.doc.fill",
                    QRect(left, middle - smallIcon / 2, smallIcon, smallIcon), colors.secondary);
        painter->setFont(row.caption);
        painter->setPen(colors.secondary);
        painter->drawText(QRect(left + smallIcon + 4, status.top(), width, status.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown);
        paintSymbol(painter, "magnifyingglass.circle.fill", row.reveal, colors.secondary);
        break;
    }
    case Row::Look::skipped:
        label("forward.fill", colors.secondary, row.statusText, row.caption, status.width());
        break;
    case Row::Look::failed: {
        // At most two lines, the second elided; trailing-aligned like the other statuses.
        const QFontMetrics metrics(row.caption);
        // The minimum of 1 keeps the line width positive when the status column has shrunk to
        // nothing.
        const int textWidthLimit = std::max(1, status.width() - smallIcon - 4);
        QTextLayout layout(row.statusText, row.caption);
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidthLimit);
            // The first line is kept as laid out. The second line takes the whole rest of the
            // message, elided at the right, so a message needing three lines shows two, ending in
            // an ellipsis.
            if (lines.size() == 1)
                lines << metrics.elidedText(row.statusText.mid(line.textStart()), Qt::ElideRight,
                                            textWidthLimit);
            else
                lines << row.statusText.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const int height = metrics.height() * static_cast<int>(lines.size());
        const int top = middle - height / 2;
        // The widest line sets the left edge, and the icon sits beside the first line; the whole
        // block is centred vertically.
        const int left = status.right() + 1 - widest;
        paintSymbol(painter, "xmark.octagon.fill",
                    QRect(left - 4 - smallIcon, top + (metrics.height() - smallIcon) / 2, smallIcon,
                          smallIcon),
                    colors.red);
        painter->setFont(row.caption);
        painter->setPen(colors.red);
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(left, top + i * metrics.height(), widest, metrics.height()),
                              Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, lines[i]);
        break;
    }
    }
    painter->restore();
}

FileRowDelegate::ShownTexts FileRowDelegate::shownTexts(const QStyleOptionViewItem& option,
                                                        const QModelIndex& index) const {
    const Row row = rowAt(option, index);
    ShownTexts texts;
    texts.name = row.name;
    texts.info = row.info;
    // These are the full, unelided texts. The status is the target for waiting badges and the
    // label for every other look.
    texts.status = row.look == Row::Look::badge ? row.target : row.statusText;
    texts.tooltip = row.tooltip;
    texts.size = row.sizeText;
    texts.sizeChange = row.change ? row.change->text : QString();
    texts.outputs = row.outputsText;
    return texts;
}

QRect FileRowDelegate::revealButtonRect(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // The rectangle is empty for looks that have no reveal button.
    return rowAt(option, index).reveal;
}

bool FileRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
        event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Row row = rowAt(option, index);
        // Left-button press, release and double click on the reveal button are all consumed, so
        // they neither change the selection nor open a preview. Only the release reveals, and only
        // this row's item.
        if (mouse->button() == Qt::LeftButton && row.item != nullptr &&
            row.reveal.contains(mouse->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease)
                rows_.appModel().revealOutputs({row.item->id});
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FileRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Row row = rowAt(option, index);
    QString tip;
    // The reveal button's tip takes precedence; elsewhere in the status column the row's tooltip
    // is shown.
    if (row.reveal.contains(event->pos()))
        tip = translate(QStringLiteral("Mostra nella cartella"));
    else if (row.status.contains(event->pos()))
        tip = row.tooltip;
    if (tip.isEmpty()) {
        // With nothing to show, any visible tip is hidden so an earlier one does not linger over
        // this spot.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), literalToolTip(tip), view);
    return true;
}

} // namespace vrix
