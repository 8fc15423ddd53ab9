#pragma once
// Capsule-shaped push buttons in the large control size: the prominent one filled with the
// accent colour, the bordered one on a faint fill. A destructive button's label in red.
class QAbstractButton;
class QPushButton;

namespace vrix {

enum class ButtonLook { prominent, bordered };

void styleLargeButton(QPushButton* button, ButtonLook look);
// The label in the red of destructive actions, one that reads on the palette the button is
// drawn on (the application's style draws it: see contrast_style.h).
void markDestructive(QAbstractButton* button);

} // namespace vrix
