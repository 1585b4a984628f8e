#include "features/stories/story_page_parts.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "base/task_scope.h"
#include "data/providers.h"
#include "features/stories/own_story_menu.h"
#include "features/stories/story_areas.h"
#include "features/stories/story_caption.h"
#include "features/stories/story_reply_bar.h"
#include "features/stories/story_viewer_menu.h"
#include "features/stories/story_views_sheet.h"

#include <QObject>

namespace tolm {

namespace {

// A flow started from a page (a menu, sharing) lives as the page's child, so
// it ends with the page; done runs once it is over.
class PageFlow final : public QObject {
public:
    PageFlow(QWidget* page, QCoro::Task<void> flow, std::function<void()> done)
        : QObject(page), done_(std::move(done)) {
        tasks_.spawn(run(std::move(flow)));
    }
    ~PageFlow() override { finish(); }

private:
    QCoro::Task<void> run(QCoro::Task<void> flow) {
        try {
            co_await tasks_.run(std::move(flow));
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
        finish();
        deleteLater();
    }
    void finish() {
        if (auto done = std::exchange(done_, nullptr)) done();
    }

    std::function<void()> done_;
    TaskScope tasks_;  // last: cancelled first
};

} // namespace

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
        areas->setGeometry(a.box.rect.toRect());
        areas->onOpenArea = a.onOpen;
        areas->onReact = a.onReact;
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
    parts.menu = [c](const StoryMenuArgs& a) {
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
        new PageFlow(a.parent, std::move(showing), {});
    };
    parts.share = [c](const StoryPieceArgs& a, std::function<void()> done) {
        auto sharing = shareStory(a.parent, storyMenuUsesOf(*c), a.account, a.peer, a.story);
        new PageFlow(a.parent, std::move(sharing), std::move(done));
    };
    parts.views = [c](const StoryPieceArgs& a, std::function<void()> done) {
        auto showing = showStoryViewsSheet(a.parent, storyViewsUsesOf(*c), a.account, a.story);
        new PageFlow(a.parent, std::move(showing), std::move(done));
    };
    return parts;
}

} // namespace tolm
