/*
 * Builds a fixed-width, window-modal sheet that explains why folders must be authorised, lists the
 * folders the FolderAccess object has granted so far, and offers buttons to postpone, choose
 * folders or finish. The constructor lays out a gradient symbol, a heading, an explanation, the
 * folder list and a button row, then calls refresh. refresh runs again each time FolderAccess
 * reports foldersChanged, rebuilding the rows and the choose and finish buttons. Both "Più tardi"
 * and "Fatto" emit done and then accept; Escape and reject are swallowed, so those two buttons are
 * the sheet's only exits.
 */
#include "ui/window/folder_welcome_sheet.h"

#include "app/folder_access.h"
#include "localization/lingua.h"
#include "ui/list/row_painting.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/button_styles.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/user_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vrix {

namespace {

// The folder symbol at 40 points, painted with the brand gradient.
class GradientSymbol : public QWidget {
public:
    // The symbol name is kept as a pointer, not copied, so it must outlive the widget; the one
    // caller passes a string literal.
    GradientSymbol(const char* symbol, int side, QWidget* parent)
        : QWidget(parent), symbol_(symbol), side_(side) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The symbol is drawn into an offscreen pixmap at the screen's pixel ratio so it stays
        // sharp on high-density displays.
        const qreal ratio = devicePixelRatioF();
        QPixmap shape(QSize(side_, side_) * ratio);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        QPainter tint(&shape);
        symbolIcon(symbol_).paint(&tint, QRect(0, 0, side_, side_));
        // SourceIn keeps the gradient only where the symbol's pixels are opaque, turning the glyph
        // into a gradient-filled shape on a transparent ground.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRect(0, 0, side_, side_), brandGradient(QRectF(0, 0, side_, side_)));
        // The pixmap's painter must end before the pixmap is drawn onto the widget.
        tint.end();
        QPainter(this).drawPixmap(0, 0, shape);
    }

private:
    const char* symbol_;
    int side_;
};

} // namespace

FolderWelcomeSheet::FolderWelcomeSheet(FolderAccess& access, QWidget* parent)
    : QDialog(parent), access_(access), folderList_(new QWidget(this)),
      folderLayout_(new QVBoxLayout(folderList_)), later_(new QPushButton(this)),
      choose_(new QPushButton(this)), finish_(new QPushButton(this)) {
    // A sheet without a close button: it ends through its own buttons.
    setWindowFlags(Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Window-modal blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(14);
    stack->addWidget(new GradientSymbol("folder.badge.gearshape", 40, this), 0, Qt::AlignHCenter);

    auto* heading = new QLabel(Lingua::translate("Dove può salvare Vrix Converter?"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(20);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    stack->addWidget(heading);

    auto* explanation = new QLabel(
        Lingua::translate(
            "Per sicurezza il sistema fa lavorare l'app solo nelle cartelle che autorizzi tu. "
            "Scegli quelle in cui tieni di solito i file da zaduravore, per esempio Scrivania, "
            "Documenti e Download. Puoi cambiarle quando vuoi da Impostazioni → Cartelle."),
        this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, RowColors(palette(), false).secondary);
    explanation->setPalette(secondary);
    stack->addWidget(explanation);

    folderLayout_->setContentsMargins(0, 0, 0, 0);
    folderLayout_->setSpacing(4);
    stack->addWidget(folderList_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    later_->setText(Lingua::translate("Più tardi"));
    later_->setAccessibleName(later_->text());
    // Neither "Più tardi" nor the choose button may become the default, so Return can only ever
    // reach "Fatto", which refresh makes default once folders exist.
    later_->setAutoDefault(false);
    styleLargeButton(later_, ButtonLook::bordered);
    choose_->setAutoDefault(false);
    styleLargeButton(choose_, ButtonLook::bordered);
    finish_->setText(Lingua::translate("Fatto"));
    finish_->setAccessibleName(finish_->text());
    styleLargeButton(finish_, ButtonLook::prominent);
    buttons->addWidget(later_);
    buttons->addStretch(1);
    buttons->addWidget(choose_);
    buttons->addWidget(finish_);
    stack->addLayout(buttons);

    // done is emitted before accept hides the sheet.
    connect(later_, &QPushButton::clicked, this, [this] {
        emit done();
        accept();
    });
    connect(finish_, &QPushButton::clicked, this, [this] {
        emit done();
        accept();
    });
    // The chosen folders are not returned here; they arrive through foldersChanged, which calls
    // refresh.
    connect(choose_, &QPushButton::clicked, this, [this] { access_.chooseFolders(); });
    connect(&access_, &FolderAccess::foldersChanged, this, [this] { refresh(); });
    // The first fill shows any folders already granted before the sheet opened.
    refresh();
}

void FolderWelcomeSheet::refresh() {
    // The rows are rebuilt from scratch: takeAt(0) until it returns null empties the layout, and
    // each row widget and its layout item are deleted.
    while (QLayoutItem* item = folderLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<QString>& folders = access_.folders();
    const QColor green = RowColors(palette(), false).green;
    QFont callout = font();
    // Folder names are set at 95% of the sheet's font size.
    callout.setPointSizeF(font().pointSizeF() * 0.95);
    for (const QString& folder : folders) {
        auto* row = new QWidget(folderList_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new QLabel(row);
        icon->setPixmap(
            tintedSymbolPixmap("checkmark.circle.fill", 14, green, devicePixelRatioF()));
        // Folder names are shown as they are.
        auto* name = new QLabel(row);
        // Only the last path component is shown: "/home/a/Documenti" appears as "Documenti".
        setLiteralText(*name, QFileInfo(folder).fileName());
        name->setFont(callout);
        QPalette greenText = name->palette();
        greenText.setColor(QPalette::WindowText, green);
        name->setPalette(greenText);
        line->addWidget(icon);
        line->addWidget(name);
        line->addStretch(1);
        folderLayout_->addWidget(row);
    }
    // With no folders the list is hidden, the button reads "Scegli cartelle…" and "Fatto" is
    // hidden and not default; with one or more, the button reads "Aggiungi altre…" and "Fatto"
    // shows as the default.
    folderList_->setVisible(!folders.isEmpty());
    choose_->setText(Lingua::translate(folders.isEmpty() ? "Scegli cartelle…" : "Aggiungi altre…"));
    choose_->setAccessibleName(choose_->text());
    finish_->setVisible(!folders.isEmpty());
    finish_->setDefault(!folders.isEmpty());
    // The width stays fixed at 480, so only the height follows the number of rows.
    adjustSize();
}

void FolderWelcomeSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // no dismiss other than the buttons
        return;
    }
    // While "Fatto" is hidden, Return is swallowed here rather than passed on to QDialog's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !finish_->isVisible()) {
        event->accept(); // Return means "Fatto", which is not offered yet
        return;
    }
    QDialog::keyPressEvent(event);
}

void FolderWelcomeSheet::reject() {
    // Closing from outside (Escape, the window manager) is not one of the sheet's ways out.
}

} // namespace vrix
