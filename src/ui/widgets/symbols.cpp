#include "ui/widgets/symbols.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <array>

namespace vrix {

namespace {

struct SymbolEntry {
    std::string_view symbol;
    std::array<const char*, 3> themeNames; // unused places are null
    const char* glyph; // drawn when the theme has none of the names; null: drawWeight()
};

// Theme names come from the freedesktop icon-naming list first, then the names common
// themes (Adwaita, Breeze) add. Each is tried with "-symbolic" and as given.
const SymbolEntry symbolTable[] = {
    {"photo", {"image-x-generic", "camera-photo"}, "▣"},
    {"photo.fill", {"image-x-generic", "camera-photo"}, "▣"},
    {"photo.stack", {"emblem-photos", "image-x-generic"}, "▤"},
    {"photo.on.rectangle", {"emblem-photos", "image-x-generic"}, "▣"},
    {"doc", {"text-x-generic", "x-office-document"}, "▯"},
    {"doc.richtext", {"x-office-document", "application-pdf"}, "▤"},
    {"doc.on.doc", {"edit-copy", "x-office-document"}, "❐"},
    {"doc.on.doc.fill", {"edit-copy", "x-office-document"}, "❐"},
    {"doc.plaintext", {"text-x-generic", "format-text-plaintext"}, "≡"},
    {"doc.text", {"format-text-rich", "x-office-document"}, "≡"},
    {"doc.text.fill", {"x-office-document", "format-text-rich"}, "≡"},
    {"globe", {"web-browser", "applications-internet", "network-workgroup"}, "◍"},
    {"film", {"video-x-generic", "camera-video"}, "▶"},
    {"waveform", {"audio-x-generic", "emblem-music"}, "∿"},
    {"waveform.circle", {"audio-x-generic", "emblem-music"}, "∿"},
    {"star", {"starred", "emblem-favorite"}, "★"},
    {"sparkles", {"starred", "emblem-favorite"}, "✦"},
    {"plus", {"list-add"}, "+"},
    {"sidebar.right", {"sidebar-show-right", "view-dual", "view-right-pane"}, "◨"},
    {"wand.and.stars", {"applications-graphics", "tools-wizard", "starred"}, "✦"},
    {"gearshape", {"preferences-system", "emblem-system", "configure"}, "⚙"},
    {"folder", {"folder"}, "▭"},
    {"folder.fill", {"folder"}, "▬"},
    // No common theme has a folder with a gear; "folder-templates" is a page in Adwaita.
    {"folder.badge.gearshape", {"folder"}, "▭"},
    // Adwaita draws "dialog-information" as a light bulb; "help-about" is the "i" in a circle.
    {"info.circle", {"help-about", "dialog-information"}, "i"},
    {"info.circle.fill", {"help-about", "dialog-information"}, "i"},
    {"minus.circle", {"list-remove"}, "−"},
    {"checkmark", {"object-select", "emblem-ok"}, "✓"},
    // "emblem-default" is the check in a disc; "emblem-ok" is a bare check in Adwaita.
    {"checkmark.circle.fill", {"emblem-default"}, "✓"},
    {"checkmark.shield", {"security-high", "emblem-ok"}, "✓"},
    {"exclamationmark.triangle", {"dialog-warning"}, "!"},
    {"exclamationmark.triangle.fill", {"dialog-warning"}, "!"},
    {"xmark", {"window-close", "edit-delete"}, "×"},
    {"xmark.octagon.fill", {"dialog-error", "process-stop"}, "×"},
    {"forward.fill", {"media-skip-forward", "media-seek-forward"}, "»"},
    {"magnifyingglass.circle.fill", {"system-search", "edit-find"}, "⌕"},
    {"arrow.right", {"go-next"}, "→"},
    {"arrow.triangle.2.circlepath", {"view-refresh", "media-playlist-repeat"}, "⟳"},
    {"arrow.down.right.and.arrow.up.left", {"view-restore", "zoom-out"}, "⤡"},
    {"tortoise", {"power-profile-power-saver", "media-seek-backward"}, "◔"},
    // No common theme has a weight; the drawing below stands in everywhere.
    {"scalemass", {}, nullptr},
    {"bubble.left.and.text.bubble.right", {"chat-message-new", "user-available"}, "✉"},
    {"envelope", {"mail-unread", "mail-send", "mail-message-new"}, "✉"},
    {"camera.aperture", {"camera-photo", "camera-web"}, "◎"},
    {"printer", {"printer", "document-print"}, "⎙"},
    {"building.columns", {"network-server", "applications-office"}, "⌂"},
    {"paperplane", {"mail-send", "document-send"}, "➤"},
    {"iphone", {"phone", "phone-apple-iphone"}, "▯"},
    {"square.grid.2x2", {"view-grid", "view-app-grid"}, "▦"},
};

const SymbolEntry* entryFor(std::string_view symbol) {
    for (const SymbolEntry& entry : symbolTable)
        if (entry.symbol == symbol)
            return &entry;
    return nullptr;
}

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The glyph in a frame: a circle for the ".circle" symbols, a rounded square for the rest.
QPixmap drawGlyph(const QString& glyph, bool round, int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = size * 0.08;
    const QRectF frame(inset, inset, size - 2 * inset, size - 2 * inset);
    QPen pen(color);
    pen.setWidthF(qMax(1.0, size / 16.0));
    painter.setPen(pen);
    if (round)
        painter.drawEllipse(frame);
    else
        painter.drawRoundedRect(frame, size * 0.22, size * 0.22);
    QFont font = QApplication::font();
    font.setPixelSize(qMax(6, qRound(size * 0.58)));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(frame, Qt::AlignCenter, glyph);
    return pixmap;
}

// A weight: a ring on top of a body that widens downwards.
QPixmap drawWeight(int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color);
    pen.setWidthF(qMax(1.0, size / 12.0));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal s = size;
    painter.drawEllipse(QPointF(0.5 * s, 0.22 * s), 0.11 * s, 0.11 * s);
    QPainterPath body;
    body.moveTo(0.3 * s, 0.38 * s);
    body.lineTo(0.7 * s, 0.38 * s);
    body.lineTo(0.88 * s, 0.88 * s);
    body.lineTo(0.12 * s, 0.88 * s);
    body.closeSubpath();
    painter.drawPath(body);
    return pixmap;
}

// The colour a symbol takes in a mode, from the palette the program's windows are drawn with.
QColor symbolColor(const QPalette& palette, QIcon::Mode mode) {
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

// A one-colour symbol (a theme's "-symbolic" icon or a drawn one) in the colour of the
// palette at the moment it is drawn. Themes draw their symbolic icons in a fixed near-black,
// which vanishes on a dark desktop; the palette is asked at every request, so a palette
// change shows at the next paint.
class PaletteSymbolEngine : public QIconEngine {
public:
    PaletteSymbolEngine(QIcon shape, QString name)
        : shape_(std::move(shape)), name_(std::move(name)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QColor color = symbolColor(QGuiApplication::palette(), mode);
        const QString key = QStringLiteral("vrix-symbol:%1:%2x%3:%4:%5")
                                .arg(name_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(state))
                                .arg(color.rgba(), 0, 16);
        QPixmap tinted;
        if (QPixmapCache::find(key, &tinted))
            return tinted;
        tinted = shape_.pixmap(size, QIcon::Normal, state);
        if (tinted.isNull())
            return tinted;
        tinted.setDevicePixelRatio(1.0);
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        QPixmapCache::insert(key, tinted);
        return tinted;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap scaled = pixmap(size * scale, mode, state);
        scaled.setDevicePixelRatio(scale);
        return scaled;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF()
                                                         : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return shape_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return shape_.availableSizes(mode, state);
    }
    QString iconName() override { return shape_.name(); }
    bool isNull() override { return shape_.isNull(); }
    QString key() const override { return QStringLiteral("vrix-palette-symbol"); }
    QIconEngine* clone() const override { return new PaletteSymbolEngine(shape_, name_); }

private:
    QIcon shape_;
    QString name_;
};

} // namespace

QStringList themeNamesForSymbol(std::string_view symbolName) {
    QStringList names;
    if (const SymbolEntry* entry = entryFor(symbolName))
        for (const char* name : entry->themeNames)
            if (name != nullptr)
                names << QString::fromLatin1(name);
    return names;
}

QIcon drawnSymbolIcon(std::string_view symbolName) {
    const SymbolEntry* entry = entryFor(symbolName);
    const bool weight = entry != nullptr && entry->glyph == nullptr;
    const QString glyph = entry != nullptr ? QString::fromUtf8(entry->glyph) : QStringLiteral("•");
    const bool round = symbolName.find(".circle") != std::string_view::npos;
    // Drawn as a shape; symbolIcon gives it the palette's colour where it is drawn.
    const QColor color = Qt::black;
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64})
        icon.addPixmap(weight ? drawWeight(size, color) : drawGlyph(glyph, round, size, color));
    return icon;
}

QIcon symbolIcon(std::string_view symbolName) {
    // Rows repaint often; a symbol's icon is looked up once per process.
    static QHash<QString, QIcon> cache;
    const QString key = toQString(symbolName);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QIcon icon;
    bool symbolic = false;
    for (const QString& name : themeNamesForSymbol(symbolName)) {
        // Monochrome symbolic forms first: they match one another and the interface's line icons.
        for (const QString& candidate : {name + QStringLiteral("-symbolic"), name}) {
            if (QIcon::hasThemeIcon(candidate)) {
                icon = QIcon::fromTheme(candidate);
                symbolic = candidate.endsWith(QLatin1String("-symbolic"));
                break;
            }
        }
        if (!icon.isNull())
            break;
    }
    if (icon.isNull()) {
        icon = drawnSymbolIcon(symbolName);
        symbolic = true;
    }
    // A full-colour icon keeps its colours; a one-colour one takes the palette's.
    if (symbolic)
        icon = QIcon(new PaletteSymbolEngine(icon, key));
    cache.insert(key, icon);
    return icon;
}

QIcon tintedSymbolIcon(std::string_view symbolName, const QColor& color) {
    const QIcon source = symbolIcon(symbolName);
    QIcon tinted;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = source.pixmap(QSize(size, size));
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        tinted.addPixmap(pixmap);
    }
    return tinted;
}

void setUpIconTheme() {
    const QString adwaita = QStringLiteral("Adwaita");
    bool adwaitaInstalled = false;
    for (const QString& path : QIcon::themeSearchPaths())
        if (QFileInfo::exists(QDir(path).filePath(adwaita + QStringLiteral("/index.theme"))))
            adwaitaInstalled = true;
    if (!adwaitaInstalled)
        return;
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QLatin1String("hicolor"))
        QIcon::setThemeName(adwaita);
    QIcon::setFallbackThemeName(adwaita);
}

} // namespace vrix
