#pragma once
// The brand pieces: the accent-to-indigo gradient, the wordmark, the lockup, the version text
// and the About panel.
#include <QLinearGradient>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace vrix {

// The gradient from the accent colour (top left) to the brand indigo (bottom right) over rect.
QLinearGradient brandGradient(const QRectF& rect);
// "0.1.0 (build)" from the build's project version.
QString appVersionWithBuild();
void showAboutPanel(QWidget* parent);

} // namespace vrix
