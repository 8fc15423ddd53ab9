#pragma once
// Capsule-shaped push buttons in the large control size: the prominent one filled with the
// accent colour, the bordered one on a faint fill.
class QPushButton;

namespace vrix {

enum class ButtonLook { prominent, bordered };

void styleLargeButton(QPushButton* button, ButtonLook look);

} // namespace vrix
