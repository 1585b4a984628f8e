#pragma once
// The one entry into posting an own story, whatever starts it (the own-story
// cell of the stories row, the My stories screen): from is the screen the
// user started on, account the Telegram login of that surface (none: the
// bridge's default login). Does nothing until the app binds it.

#include "base/registry/registry.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tolm {

using StoryStarter = std::function<void(QWidget* from, std::optional<QString> account)>;

extern const Provider<StoryStarter> startStoryProvider;

} // namespace tolm
