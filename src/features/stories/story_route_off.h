#pragma once
// Story actions whose bridge route turned out to be missing. A route once
// found missing stays off for the rest of the run (signing in or out does
// not bring it back), and every control that leads to it goes away:
//
//   auto off = container.read(storyRoutesOffProvider);
//   if (off->absent(StoryRoute::reply, error.error())) return;  // nothing shown
//   auto sub = off->routes().listen([this](const auto&) { relayout(); });

#include "base/feed.h"
#include "base/registry/registry.h"
#include "data/chat_exception.h"

#include <memory>
#include <set>

namespace tolm {

enum class StoryRoute { notify, react, reply, report, share };

class StoryRoutesOff {
public:
    bool has(StoryRoute route) const { return routes_.value()->contains(route); }
    // A new set with the route, when it is not in yet.
    void off(StoryRoute route);
    // A missing route (telegramNoRoute) marks route off and answers true;
    // any other kind changes nothing.
    bool absent(StoryRoute route, ChatError kind);
    Feed<std::set<StoryRoute>>& routes() { return routes_; }

private:
    Feed<std::set<StoryRoute>> routes_{std::set<StoryRoute>{}};
};

// One for the run.
extern const Provider<std::shared_ptr<StoryRoutesOff>> storyRoutesOffProvider;

} // namespace tolm
