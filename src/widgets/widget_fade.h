#pragma once
// A child widget drawn at an opacity. The effect exists only below full
// opacity, so a widget at rest costs nothing; showing and hiding stay the
// caller's.

class QWidget;

namespace tolm {

void fadeWidget(QWidget* widget, double opacity);

} // namespace tolm
