#pragma once
// A 40-point tile with a symbol centred on a rounded square: the accent colour on a faint accent
// fill, or white on the brand gradient.
#include <QString>
#include <QWidget>

namespace vrix {

class SymbolTile : public QWidget {
    Q_OBJECT
public:
    explicit SymbolTile(QWidget* parent = nullptr);
    void setSymbol(const QString& symbolName);
    const QString& symbol() const { return symbol_; }
    void setOnGradient(bool onGradient);
    bool isOnGradient() const { return onGradient_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool onGradient_ = false;
};

} // namespace vrix
