/*
 * Builds a settings-style form: GroupedForm stacks FormSections in a vertical layout. Each section
 * holds an optional translated header above a FormBox, and its rows are widgets in the box's
 * vertical layout. FormBox paints the rounded background and border, and it draws the lines
 * between visible rows from the order of its child widgets. Controls given to addRow and
 * addFullRow are reparented into their row, so the section owns them; call finish after the last
 * section.
 */
#include "ui/widgets/grouped_form.h"

#include "localization/lingua.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vrix {

namespace {
constexpr int rowPaddingX = 12;
constexpr int rowPaddingY = 7;
constexpr int boxRadius = 8;
} // namespace

FormBox::FormBox(QWidget* parent) : QWidget(parent) {}

void FormBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QColor border = pal.color(QPalette::WindowText);
    // The border is the window text colour at 12% opacity, so it suits both light and dark
    // palettes.
    border.setAlphaF(0.12);
    QPainterPath path;
    // The half-pixel inset keeps the 1px antialiased stroke on pixel centres inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
    painter.fillPath(path, pal.color(QPalette::Base));
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    // Lines between visible rows, inset from the leading edge like the row titles.
    QWidget* previous = nullptr;
    // children() is in creation order, which is also the order rows enter the layout; the layout
    // object itself fails the widget cast. Hidden rows are skipped, so a hidden row leaves no
    // doubled line.
    for (QObject* child : children()) {
        auto* row = qobject_cast<QWidget*>(child);
        if (!row || row->isHidden())
            continue;
        if (previous) {
            // Example: a row ending at y 29 and the next starting at y 31 (spacing 1) give 30.5,
            // the centre of the one-pixel gap.
            const qreal y = (previous->geometry().bottom() + row->geometry().top()) / 2.0 + 0.5;
            painter.drawLine(QPointF(rowPaddingX, y), QPointF(width() - rowPaddingX, y));
        }
        previous = row;
    }
}

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    if (!header.isEmpty()) {
        header_ = new QLabel(Lingua::translate(header), this);
        QFont font = roleFont(TextRole::callout);
        font.setWeight(QFont::DemiBold);
        header_->setFont(font);
        // The header is indented by half the row padding, 6px.
        header_->setContentsMargins(rowPaddingX / 2, 0, 0, 0);
        column->addWidget(header_);
        setAccessibleName(header_->text());
    }
    box_ = new FormBox(this);
    rows_ = new QVBoxLayout(box_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(1);
    column->addWidget(box_);
}

QWidget* FormSection::addRow(const QString& title, QWidget* control, bool controlFills) {
    auto* row = new QWidget(box_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rowPaddingX, rowPaddingY, rowPaddingX, rowPaddingY);
    line->setSpacing(10);
    auto* label = new QLabel(Lingua::translate(title), row);
    label->setWordWrap(true);
    // The buddy link lets the label's mnemonic move focus to the control.
    label->setBuddy(control);
    // Without controlFills, the title takes the spare width and pushes the control to the trailing
    // edge. With it, the control stretches and the title keeps its natural width.
    line->addWidget(label, controlFills ? 0 : 1);
    control->setParent(row);
    if (controlFills)
        line->addWidget(control, 1);
    else
        line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label->text());
    rows_->addWidget(row);
    return row;
}

QWidget* FormSection::addFullRow(QWidget* content) {
    auto* row = new QWidget(box_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rowPaddingX, rowPaddingY, rowPaddingX, rowPaddingY);
    content->setParent(row);
    line->addWidget(content);
    rows_->addWidget(row);
    return row;
}

QLabel* FormSection::addNote(const QString& text, TextRole role) {
    // The note is created without a parent; addFullRow reparents it into the row.
    auto* note = new QLabel(text);
    note->setWordWrap(true);
    setTextRole(note, role);
    setSecondaryStyle(note);
    addFullRow(note);
    return note;
}

void FormSection::clearRows() {
    // takeAt(0) returns null once the layout is empty. Deleting a row widget also deletes its
    // title and control.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

GroupedForm::GroupedForm(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(14, 12, 14, 14);
    column_->setSpacing(16);
}

FormSection* GroupedForm::addSection(const QString& header) {
    auto* section = new FormSection(header, this);
    column_->addWidget(section);
    return section;
}

void GroupedForm::addSection(FormSection* section) {
    section->setParent(this);
    column_->addWidget(section);
}

void GroupedForm::finish() {
    // The stretch goes after the sections already added, so a section added later would land below
    // it.
    column_->addStretch(1);
}

} // namespace vrix
