#pragma once
// The brand pieces: the accent-to-indigo gradient, the wordmark, the lockup, the version text,
// the application icon and the About panel.
#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

namespace vrix {

// The desktop's accent colour.
QColor brandAccent();
// The brand's indigo, the far end of the gradient.
QColor brandIndigo();
// The gradient from the accent colour (top left) to the brand indigo (bottom right) over rect.
QLinearGradient brandGradient(const QRectF& rect);

// The version the build was made with ("0.1.0"); "1.0" when the build gave none.
QString appVersion();
// The version with the build number: "0.1.0 (1)".
QString appVersionWithBuild();
// The same from given values: a missing version reads "1.0" and a missing build "1".
QString versionWithBuild(const std::optional<QString>& version,
                         const std::optional<QString>& build);

// The program's icon: from the icon theme when installed there, else the copy among the
// program's resources, else drawn.
QIcon applicationIcon();

// "Vrix" over "CONVERTER": the main line is size pixels high, bold, slightly tightened; the
// second line 0.42 × size, semibold, widely spaced, at 60 % opacity.
class BrandWordmark : public QWidget {
    Q_OBJECT
public:
    explicit BrandWordmark(qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont mainFont() const;
    QFont secondFont() const;

    qreal size_;
};

// The application icon (iconSize square) beside the wordmark (0.42 × iconSize), a quarter of
// the icon apart.
class BrandLockup : public QWidget {
    Q_OBJECT
public:
    explicit BrandLockup(qreal iconSize, QWidget* parent = nullptr);
};

// The About panel's credits as rich text: "Sviluppato da Vrix", the support address (a mail
// link when one can be made from it) and the privacy line, centred, small, in the secondary
// colour.
QString aboutCredits(const QString& supportAddress);
// Opens the About panel (one at a time) and brings it to the front; returns it.
QWidget* showAboutPanel(QWidget* parent);

} // namespace vrix
