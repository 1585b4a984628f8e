/*
 * Builds the set of makers through which the story page gets its caption, areas, reply bar, menu,
 * share and views pieces. The caption, areas and reply bar makers create a widget under the page,
 * copy the page's callbacks into it, show it and return it. The menu, share and views makers
 * return nothing and start something that may outlast the call. Services are looked up in the
 * container when a maker runs, not when the set is built.
 */
#include "features/stories/story_page_parts.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/providers.h"
#include "features/stories/own_story_menu.h"
#include "features/stories/story_areas.h"
#include "features/stories/story_caption.h"
#include "features/stories/story_reply_bar.h"
#include "features/stories/story_viewer_menu.h"
#include "features/stories/story_views_sheet.h"
#include "widgets/widget_task.h"

namespace tolm {

// The lambdas keep a bare pointer to the container, so it must outlive the returned parts and
// their copies. openLocation, telegramLink and openChat are not set here and stay empty.
StoryPageParts storyPagePartsOf(ProviderContainer& container) {
    ProviderContainer* c = &container;
    StoryPageParts parts;
    parts.caption = [](const StoryCaptionArgs& a) -> QWidget* {
        auto* caption = new StoryCaption(a.story.caption, a.story.captionHtml, a.parent);
        caption->setBottom(a.bottom);
        caption->setExpanded(a.expanded);
        caption->onOpen = a.onOpen;
        caption->onLink = a.onLink;
        caption->show();
        return caption;
    };
    parts.areas = [c](const StoryAreasArgs& a) -> QWidget* {
        auto* areas = new StoryAreasLayer(a.story.areas, c->read(clockProvider), a.parent);
        // The layer covers just the story box, with toRect rounding its edges to whole pixels,
        // while the reply bar below gets the page's full rect.
        areas->setGeometry(a.box.rect.toRect());
        areas->onOpenArea = a.onOpen;
        areas->onReact = a.onReact;
        // The hold callback is copied because the layer may report a hint long after the argument
        // struct is gone. An empty one is skipped, as calling an empty std::function throws.
        areas->onHint = [hold = a.hold](bool on) {
            if (hold) hold(QStringLiteral("hint"), on);
        };
        areas->setReactions(a.story.reactions, a.story.reaction);
        areas->show();
        return areas;
    };
    parts.replyBar = [c](const StoryReplyArgs& a) -> QWidget* {
        auto* bar = new StoryReplyBar(storyReplyBarUsesOf(*c), a.peer, a.story, a.account, a.hold, a.parent);
        bar->setGeometry(a.parent->rect());
        bar->setBox(a.box);
        bar->setOwnReaction(a.reaction);
        bar->onReact = a.onReact;
        bar->onShare = a.onShare;
        bar->onViewInChat = a.onViewInChat;
        bar->show();
        return bar;
    };
    parts.updateReplyBar = [](QWidget* widget, const StoryReplyArgs& a) {
        // A null widget or one of another class gives null here, and the call then changes
        // nothing.
        auto* bar = qobject_cast<StoryReplyBar*>(widget);
        if (!bar) return;
        // The callbacks first: the new story's layout asks them.
        bar->onReact = a.onReact;
        bar->onShare = a.onShare;
        bar->onViewInChat = a.onViewInChat;
        bar->setBox(a.box);
        bar->setOwnReaction(a.reaction);
        // The story comes last, so the box and the own reaction are already the new ones when the
        // bar takes it.
        bar->setStory(a.peer, a.story);
    };
    parts.menu = [c](const StoryMenuArgs& a) {
        // Own stories get a menu that can report a change or deletion; its on/off hold is turned
        // into the reason "menu" here. The other menu is handed the hold callback itself, and gets
        // neither onChanged nor onDeleted.
        if (a.own) {
            OwnStoryMenu::Call call;
            call.account = a.account;
            call.peer = a.peer;
            call.story = a.story;
            call.speed = a.speed;
            call.onSpeed = a.setSpeed;
            call.onChanged = a.onChanged;
            call.onDeleted = a.onDeleted;
            call.onHold = [hold = a.hold](bool on) {
                if (hold) hold(QStringLiteral("menu"), on);
            };
            showOwnStoryMenu(a.anchor, ownStoryMenuUsesOf(*c), std::move(call));
            return;
        }
        StoryMenuRequest request{a.account, a.alone, a.peer, a.story, a.speed, a.setSpeed, a.hold};
        auto showing = showStoryViewerMenu(a.anchor, storyMenuUsesOf(*c), std::move(request));
        // The menu opens at the button, but its task is bound to the page.
        runForWidget(a.parent, std::move(showing));
    };
    parts.share = [c](const StoryPieceArgs& a, std::function<void()> done) {
        auto sharing = shareStory(a.parent, storyMenuUsesOf(*c), a.account, a.peer, a.story);
        // done travels with the task instead of being called here, because sharing may still be
        // going on when this returns.
        runForWidget(a.parent, std::move(sharing), std::move(done));
    };
    parts.views = [c](const StoryPieceArgs& a, std::function<void()> done) {
        auto showing = showStoryViewsSheet(a.parent, storyViewsUsesOf(*c), a.account, a.story);
        runForWidget(a.parent, std::move(showing), std::move(done));
    };
    return parts;
}

} // namespace tolm
