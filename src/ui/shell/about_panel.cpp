// The About panel: the application's icon, name and version, and the credits.
#include "app/product_info.h"
#include "localization/lingua.h"
#include "ui/widgets/brand.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace vrix {

namespace {

// Builds the QString from the view's exact byte count, so the view needs no terminating null; the
// bytes are read as UTF-8.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The secondary text colour as an opaque colour, since rich text has no opacity.
QColor secondaryColor(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor back = palette.color(QPalette::Window);
    // Each channel is 55% text and 45% background, truncated: black text on a white window gives
    // (0*55 + 255*45)/100 = 114 for every channel.
    const auto mix = [](int a, int b) { return (a * 55 + b * 45) / 100; };
    return QColor(mix(text.red(), back.red()), mix(text.green(), back.green()),
                  mix(text.blue(), back.blue()));
}

} // namespace

// Returns the centred HTML for the credits in the secondary colour at 11px. The block holds the
// developer line, the support address and the local-processing note. Every translated text and the
// address are HTML-escaped before they enter the markup.
QString aboutCredits(const QString& supportAddress) {
    const QString color = secondaryColor(QApplication::palette()).name();
    const QUrl mail(QStringLiteral("mailto:") + supportAddress, QUrl::StrictMode);
    // The address becomes a mailto link only when the URL parses in strict mode and the address is
    // neither blank nor holds a space. Otherwise it is shown as escaped plain text.
    const bool linkable = mail.isValid() && !supportAddress.trimmed().isEmpty() &&
                          !supportAddress.contains(QLatin1Char(' '));
    const QString address = supportAddress.toHtmlEscaped();
    // The href carries the encoded URL, escaped again for the attribute, while the visible text is
    // the escaped address as given.
    const QString addressPart =
        linkable ? QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QString::fromUtf8(mail.toEncoded()).toHtmlEscaped(), address)
                 : address;
    // All four placeholders are filled in one arg() call, so a percent sequence inside a
    // translated text is not read as a placeholder.
    return QStringLiteral("<div align=\"center\" style=\"font-size:11px; color:%1;\">%2<br><br>"
                          "%3<br><br>%4</div>")
        .arg(color, Lingua::translate("Sviluppato da Vrix").toHtmlEscaped(), addressPart,
             Lingua::translate("Tutto avviene sul tuo computer: nessun file viene caricato online.")
                 .toHtmlEscaped());
}

// Keeps at most one About dialog. The static QPointer becomes null once the dialog, deleted on
// close, is gone, so the next call builds a new one. While the dialog lives, a call only shows,
// raises and activates it, and the parent passed then is ignored.
QWidget* showAboutPanel(QWidget* parent) {
    static QPointer<QDialog> open;
    if (open == nullptr) {
        auto* panel = new QDialog(parent);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowTitle(Lingua::translate("Informazioni su Vrix Converter"));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(8);

        auto* icon = new QLabel(panel);
        // The pixmap is requested at the dialog's device pixel ratio so the 64×64 icon stays sharp
        // on high-density screens.
        icon->setPixmap(applicationIcon().pixmap(QSize(64, 64), panel->devicePixelRatioF()));
        icon->setAccessibleName(Lingua::translate("Vrix Converter"));
        layout->addWidget(icon, 0, Qt::AlignHCenter);

        // The product's name is the same in every language.
        auto* name = new QLabel(QStringLiteral("Vrix Converter"), panel);
        QFont nameFont = name->font();
        nameFont.setPixelSize(14);
        nameFont.setBold(true);
        name->setFont(nameFont);
        name->setAccessibleName(name->text());
        layout->addWidget(name, 0, Qt::AlignHCenter);

        // The {0} is replaced after translation, so each language decides where the version number
        // sits in its sentence.
        const QString versionText = Lingua::translate(QStringLiteral("Versione {0}"))
                                        .replace(QStringLiteral("{0}"), appVersionWithBuild());
        auto* version = new QLabel(versionText, panel);
        QFont versionFont = version->font();
        versionFont.setPixelSize(11);
        version->setFont(versionFont);
        version->setAccessibleName(versionText);
        layout->addWidget(version, 0, Qt::AlignHCenter);
        layout->addSpacing(6);

        // The supportEmail view is converted, then turned into markup with an optional mailto
        // link.
        auto* credits = new QLabel(aboutCredits(fromView(product::supportEmail)), panel);
        credits->setTextFormat(Qt::RichText);
        credits->setAlignment(Qt::AlignHCenter);
        credits->setWordWrap(true);
        // Together with TextBrowserInteraction, this lets the mailto link be followed by mouse or
        // keyboard and handed to the desktop.
        credits->setOpenExternalLinks(true);
        credits->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // Screen readers get this plain name instead of the label's markup.
        credits->setAccessibleName(Lingua::translate("Sviluppato da Vrix"));
        layout->addWidget(credits);

        // The width is fixed first so that adjustSize computes the height the word-wrapped credits
        // need at 300 pixels.
        panel->setFixedWidth(300);
        panel->adjustSize();
        open = panel;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace vrix
