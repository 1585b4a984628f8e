/*
 * Keeps the set of routes found missing and publishes it through a feed: absent turns a
 * telegramNoRoute error into off, which emits only when the set really grows.
 */
#include "features/stories/story_route_off.h"

namespace tolm {

const Provider<std::shared_ptr<StoryRoutesOff>> storyRoutesOffProvider(
    QStringLiteral("storyRoutesOffProvider"),
    [](Ref&) -> std::shared_ptr<StoryRoutesOff> { return std::make_shared<StoryRoutesOff>(); });

void StoryRoutesOff::off(StoryRoute route) {
    if (has(route)) return;
    std::set<StoryRoute> next = *routes_.value();
    next.insert(route);
    routes_.emit(std::move(next));
}

bool StoryRoutesOff::absent(StoryRoute route, ChatError kind) {
    if (kind != ChatError::telegramNoRoute) return false;
    off(route);
    return true;
}

} // namespace tolm
