#pragma once
// A flow started from a widget (a menu, a sheet, sharing) that no object of
// its own holds: it runs as the widget's child, so it ends with the widget,
// and done runs once when it is over either way.

#include <QCoroTask>

#include <functional>

class QWidget;

namespace tolm {

void runForWidget(QWidget* owner, QCoro::Task<void> flow, std::function<void()> done = {});

} // namespace tolm
