#pragma once
// A grouped form: sections with an optional header above a rounded box of rows, each row a
// title at the leading edge and its control at the trailing edge, thin lines between rows.
// Rows hidden with setVisible take no space and draw no line.
#include "ui/widgets/text_roles.h"

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vrix {

class FormBox;

class FormSection : public QWidget {
    Q_OBJECT
public:
    // header is an Italian text, translated here; empty for a section without header.
    explicit FormSection(const QString& header, QWidget* parent = nullptr);

    // A row with the translated title and the control; the control's accessible name becomes
    // the translated title unless it has one. Returns the row, to show or hide it.
    // With controlFills the control takes the width the title leaves (for values that shorten
    // themselves, like paths).
    QWidget* addRow(const QString& title, QWidget* control, bool controlFills = false);
    // A row the content fills.
    QWidget* addFullRow(QWidget* content);
    // A row of wrapping, dimmed text (already translated).
    QLabel* addNote(const QString& text, TextRole role = TextRole::caption);
    QLabel* header() const { return header_; }
    // Removes every row (for sections whose rows follow a list).
    void clearRows();

private:
    QLabel* header_ = nullptr;
    FormBox* box_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

// The column of sections, top-aligned.
class GroupedForm : public QWidget {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);
    FormSection* addSection(const QString& header);
    void addSection(FormSection* section);
    // Ends the column with a stretch so sections keep their height.
    void finish();

private:
    QVBoxLayout* column_;
};

// The rounded box behind a section's rows.
class FormBox : public QWidget {
    Q_OBJECT
public:
    explicit FormBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vrix
