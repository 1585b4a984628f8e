/*
 * Puts the story viewer's overlays on a painted stage, so they can be pictured without a real
 * story. sampleStory and sampleStoryPeer supply the data, and storyPageSample lays areas, caption
 * and reply bar over a StoryStage. Positions all derive from StoryBox::of the stage's size, so an
 * event filter on the stage works them out again at each resize. storyMenuSample reuses that page
 * and adds a menu with a filter of its own.
 */
#pragma once
// What lies over a story page, on a plain coloured stand-in for the story's
// picture: the reply bar with a caption and live areas, the likes bar open
// over the heart, the reaction strips alone, and the viewer menu.

#include "features/stories/story_areas.h"
#include "features/stories/story_box.h"
#include "features/stories/story_caption.h"
#include "features/stories/story_reactions_bar.h"
#include "features/stories/story_reply_bar.h"
#include "features/stories/story_viewer_menu.h"
#include "widgets/popup_menu.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tolm::screens {

// The page: black, with the story's box painted as a gradient.
class StoryStage : public QWidget {
public:
    explicit StoryStage(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }
    // Worked out from the current size on each call and never stored, so painting can't fall out
    // of step with a resize.
    QRectF box() const { return StoryBox::of(size()).rect; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        QLinearGradient g(box().topLeft(), box().bottomRight());
        g.setColorAt(0, QColor(0x2E, 0x7D, 0x9A));
        g.setColorAt(1, QColor(0xE0, 0x8E, 0x45));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box(), 10, 10);
    }
};

inline TelegramStoryPeer sampleStoryPeer(bool group) {
    TelegramStoryPeer peer;
    // The group variant has a negative id and another title; first name and username are the same
    // in both.
    peer.peer = group ? -42 : 42;
    peer.name = group ? QStringLiteral("Hiking club") : QStringLiteral("Ann Lee");
    peer.firstName = QStringLiteral("Ann");
    peer.username = QStringLiteral("annlee");
    peer.group = group;
    return peer;
}

inline TelegramStory sampleStory() {
    TelegramStory story;
    story.id = 5;
    story.media = StoryMedia::photo;
    story.isPublic = true;
    story.caption = QStringLiteral("Sunrise over the ridge. We started at four and reached the top just in time; "
                                   "the whole valley was still asleep under the clouds, and the wind was calm.");
    StoryArea link;
    link.kind = StoryAreaKind::link;
    link.x = 50;
    link.y = 30;
    link.w = 40;
    link.h = 6;
    link.rotation = -8;
    link.url = QStringLiteral("https://example.org/trails");
    StoryArea fire;
    fire.kind = StoryAreaKind::reaction;
    fire.x = 75;
    fire.y = 50;
    fire.w = 22;
    fire.h = 12.4;
    // The area's reaction is read again below for the story's counts, so it must be set before
    // that dereference.
    fire.reaction = StoryReaction{QStringLiteral("🔥"), std::nullopt};
    StoryArea weather;
    weather.kind = StoryAreaKind::weather;
    weather.x = 30;
    weather.y = 50;
    weather.w = 32;
    weather.h = 6;
    weather.emoji = QStringLiteral("☀️");
    weather.temperature = 18.6;
    story.areas = {link, fire, weather};
    // The count is filed under the same reaction as the fire area, which is how the 1500 can be
    // matched to it.
    story.reactions = {{*fire.reaction, 1500}};
    return story;
}

// One story page with its overlays; likes: the likes bar open over the heart.
inline StoryStage* storyPageSample(QWidget* parent, bool likes, bool group) {
    auto* stage = new StoryStage(parent);
    stage->resize(390, 760);
    const TelegramStory story = sampleStory();
    // Siblings created later lie on top, so the order here is the stacking order: areas lowest,
    // then the caption, then the reply bar.
    auto* areas = new StoryAreasLayer(story.areas, nullptr, stage);
    auto* caption = new StoryCaption(story.caption, std::nullopt, stage);
    StoryReplyBar::Uses uses;
    auto* bar = new StoryReplyBar(uses, sampleStoryPeer(group), story, std::nullopt, {}, stage);
    bar->onShare = [] {};
    bar->setOwnReaction(likes ? std::optional<StoryReaction>(StoryReaction{QStringLiteral("❤️"), std::nullopt})
                              : std::nullopt);
    // Lays out all three overlays for the stage's present size. Areas and caption cover the
    // story's box, while the reply bar covers the whole stage and is told the box separately. The
    // story is captured by value because the lambda outlives this function.
    auto place = [stage, areas, caption, bar, story] {
        const StoryBox box = StoryBox::of(stage->size());
        areas->setGeometry(box.rect.toRect());
        areas->setReactions(story.reactions, std::nullopt);
        caption->setGeometry(box.rect.toRect());
        // The caption's distance from the bottom depends on box.bar: 8 when it is set, 56
        // otherwise.
        caption->setBottom(box.bar ? 8 : 56);
        bar->setGeometry(stage->rect());
        bar->setBox(box);
    };
    place();
    // Opened after the first place(), so the bar already has its geometry and box.
    if (likes) bar->openLikes();
    // Runs a function whenever the watched widget is resized. Returning false lets the widget
    // handle the event as usual, and Qt has already stored the new size when the event arrives, so
    // place() reads the right one.
    struct Resize : QObject {
        std::function<void()> onResize;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) onResize();
            return false;
        }
    };
    auto* filter = new Resize;
    // As a child of the stage the filter lives as long as the widgets its lambda points to.
    filter->setParent(stage);
    filter->onResize = place;
    stage->installEventFilter(filter);
    return stage;
}

inline QWidget* storyReplyBarSample(QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The layout overrides the 390 by 760 set on each page, and the pages' resize filters then
    // place the overlays anew. On the left is a person's story with the likes closed, on the right
    // a group's with them open.
    row->addWidget(storyPageSample(frame, false, false));
    row->addWidget(storyPageSample(frame, true, true));
    return frame;
}

inline QWidget* storyReactionsBarSample(QWidget* parent) {
    auto* frame = new StoryStage(parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 40, 12, 40);
    column->setSpacing(24);
    auto* likes = new StoryReactionsBar(storyReactionChoices({QStringLiteral("🦄")}), std::nullopt,
                                        StoryReaction{QStringLiteral("❤️"), std::nullopt}, frame);
    // The height is asked for once and fixed, so the column can't stretch or squeeze the bar.
    likes->setFixedHeight(likes->heightFor());
    column->addWidget(likes);
    // Unlike the bar above, this one has a title and no reaction chosen.
    auto* strip = new StoryReactionsBar(storyReactionChoices({}), QStringLiteral("Send reaction as a private message"),
                                        std::nullopt, frame);
    strip->setFixedHeight(strip->heightFor());
    column->addWidget(strip);
    column->addStretch();
    return frame;
}

inline QWidget* storyMenuSample(QWidget* parent) {
    auto* stage = storyPageSample(parent, false, false);
    StoryMenuFacts facts;
    facts.video = true;
    facts.muted = false;
    facts.inStrip = true;
    facts.hideOffered = true;
    facts.link = QStringLiteral("https://t.me/annlee/s/5");
    facts.shareable = true;
    facts.canPick = true;
    PopupMenuFrame* menu = makeStoryViewerMenu(stage, facts, {});
    // As a plain child widget instead of a window of its own, the menu is part of the stage and
    // shows up in its picture.
    menu->setWindowFlags(Qt::Widget);
    // The size has to be settled before place(), which counts back from the right edge by the
    // menu's width: with the box ending at 390 and a menu 200 wide, x is 390 - 200 - 4 = 186.
    menu->adjustSize();
    auto place = [stage, menu] {
        const QRectF box = StoryBox::of(stage->size()).rect;
        menu->move(static_cast<int>(box.right()) - menu->width() - 4, static_cast<int>(box.top()) + 56);
    };
    place();
    struct Resize : QObject {
        std::function<void()> onResize;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) onResize();
            return false;
        }
    };
    auto* filter = new Resize;
    filter->setParent(stage);
    filter->onResize = place;
    // The stage now has two filters. Both return false, so each gets the event, and their order
    // doesn't matter because they move different widgets.
    stage->installEventFilter(filter);
    return stage;
}

} // namespace tolm::screens
