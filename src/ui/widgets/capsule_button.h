#pragma once
// Buttons with capsule-shaped borders: plain (bordered) or prominent (accent fill).
class QPushButton;

namespace vrix {

enum class CapsuleStyle { bordered, prominent };

void makeCapsule(QPushButton* button, CapsuleStyle style, bool large = false);

} // namespace vrix
