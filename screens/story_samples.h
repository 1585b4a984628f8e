/*
 * Makes the pictures of own stories, a profile's stories tab, the viewers sheet and a chat with
 * story messages. Stills are painted from a story's id, so a given story looks the same in each
 * run. SampleViewsOps serves them through one static service and container, which the grids and
 * the viewers sheet share. Grids load their stills in steps, so warmStoryStills has to run before
 * such a screen is pictured. The chat takes its story states and stills from SampleStoryCells
 * instead.
 */
#pragma once
// Pictures of the own stories and of stories in messages: My Stories and
// the Stories Archive, a chat's shared-media stories tab, who viewed a
// story, and a chat whose messages share, answer and mention stories (alive
// and gone).

#include "bubble_samples.h"
#include "chat_info_samples.h"
#include "still_clock.h"
#include "support/not_built.h"

#include "base/registry/registry.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "features/chat/bubble_list_view.h"
#include "features/chat/story_cell_source.h"
#include "features/stories/own_stories_screen.h"
#include "features/stories/profile_stories.h"
#include "features/stories/story_stills.h"
#include "features/stories/story_views_sheet.h"
#include "widgets/settings_kit/grouped_list.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <functional>
#include <optional>

namespace tolm::screens {

inline QByteArray sampleStoryStill(int seed) {
    QImage image(180, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 180, 320);
    // Neighbouring ids are 47 degrees of hue apart and so easy to tell from each other. Story 140
    // gives 6580 % 360 = 100 at the top and 180 at the bottom. The seed must not be negative, as
    // its remainder would be too.
    g.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 140, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 47 + 80) % 360, 200, 120));
    // The image starts out uninitialised; this fill covers all of it.
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 70));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(120, 110), 40, 40);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The own account's stories (peer 500), loaded of them from newestId down;
// those videoMs gives a length are videos of that length.
inline PinnedStories sampleOwnStories(std::int64_t count, std::int64_t pinnedToTop, std::int64_t newestId, int loaded,
                                      bool pinned, bool done, const std::function<std::optional<int>(int)>& videoMs) {
    TelegramPinnedStories page;
    // The total may be larger than the number loaded: the archive claims 14, loads 11 and passes
    // done as false, like a list with more to fetch.
    page.count = count;
    page.pinnedToTop = {pinnedToTop};
    page.peer.peer = 500;
    for (int i = 0; i < loaded; ++i) {
        TelegramStory s;
        s.id = newestId - i;
        s.pinned = pinned;
        // The function is asked by position from the newest story, not by id. In the archive
        // positions 1, 4, 7 and 10 are videos, lasting 11, 23, 35 and 47 seconds.
        const std::optional<int> ms = videoMs(i);
        s.media = ms ? StoryMedia::video : StoryMedia::photo;
        if (ms) s.duration = std::chrono::milliseconds(*ms);
        page.peer.stories.push_back(s);
    }
    return {page, false, done};
}

inline PinnedStories sampleArchive() {
    return sampleOwnStories(14, 140, 140, 11, false, false,
                            [](int i) { return i % 3 == 1 ? std::optional<int>(7000 + 4000 * i) : std::nullopt; });
}

// Viewers of a story, as the fake bridge answers.
class SampleViewsOps final : public NotBuiltTelegramStory {
public:
    QCoro::Task<StoryViewsPage> telegramStoryViews(std::int64_t, std::optional<QString>, QString) override {
        StoryViewsPage page;
        // Totals for the whole story, deliberately independent of the eight entries below, of
        // which four carry a reaction.
        page.viewsCount = 128;
        page.reactionsCount = 9;
        const char* names[] = {"Ann Lee", "Bob Stone", "Carol Diaz", "Dmitri Orlov", "Eve Park", "Frank Moss",
                               "Grace Kim", "Hugo Brand"};
        const char* emoji[] = {"🔥", nullptr, "😍", nullptr, nullptr, "👍", nullptr, nullptr};
        // Both arrays must have as many entries as the loop has rounds; a null emoji means that
        // the viewer didn't react.
        for (int i = 0; i < 8; ++i) {
            StoryViewEntry e;
            e.person.peer = 100 + i;
            e.person.name = QString::fromUtf8(names[i]);
            // Counted back from the still clock: the first view is 2 minutes old, the eighth 120 +
            // 7 * 1500 = 10620 seconds, or 2 hours 57 minutes.
            e.date = StillClock::at().addSecs(-120 - i * 1500);
            if (emoji[i]) e.reaction = StoryReaction{QString::fromUtf8(emoji[i]), std::nullopt};
            // This entry has no plain emoji and carries a custom one by its id, so both forms of
            // reaction are in the list.
            if (i == 4) e.reaction = StoryReaction{std::nullopt, QStringLiteral("5368324170671202286")};
            e.blocked = i == 6;
            page.views.push_back(e);
        }
        co_return page;
    }
    QCoro::Task<QByteArray> telegramStoryThumb(std::int64_t, std::int64_t id, std::optional<QString>) override {
        // The story's id is the seed; peer and room play no part.
        co_return sampleStoryStill(int(id));
    }
};

class SampleViewsService final : public NotBuiltChatService {
public:
    SampleViewsService() {
        Answers answers = notBuiltGroups();
        // Replaces one group in the set of unbuilt ones. The pointer leads to a member, which
        // exists before the constructor's body runs and lives as long as the service.
        answers.telegramStories = &ops;
        answerWith(answers);
    }
    SampleViewsOps ops;
};

inline std::shared_ptr<SampleViewsService> sampleStoryService() {
    static const auto service = std::make_shared<SampleViewsService>();
    return service;
}

// The story lookups of the samples: stills from sampleStoryStill.
inline ProviderContainer& sampleStoryContainer() {
    static ProviderContainer container(std::vector<Override>{
        chatServiceProvider.overrideWithValue(std::static_pointer_cast<ChatService>(sampleStoryService()))});
    return container;
}

// Paints the screen's story grids at the look's size until their stills are
// decoded, so that the picture shows them.
inline void warmStoryStills(QWidget* screen, bool desktopLook) {
    // Sized before the first paint, so the grids ask for stills at the cell size the picture will
    // have.
    screen->resize(desktopLook ? QSize(1200, 800) : QSize(390, 844));
    // Each round goes through the whole chain: painting asks for stills, the event loop brings the
    // bytes, awaitDecoder waits for decoding, and the second pass delivers the decoded pictures.
    // Grids are looked up afresh each time, since one may have appeared meanwhile, and a grid
    // without stills is skipped.
    for (int round = 0; round < 8; ++round) {
        screen->grab();
        QApplication::processEvents();
        for (ProfileStoriesGrid* grid : screen->findChildren<ProfileStoriesGrid*>())
            if (grid->stills()) grid->stills()->awaitDecoder();
        QApplication::processEvents();
    }
}

inline PinnedStories sampleMyStories() {
    // Ids run from 125 down to 121, and the one pinned to the top is the oldest. Position 2, story
    // 123, is a video of 15 seconds.
    return sampleOwnStories(5, 121, 125, 5, true, true,
                            [](int i) { return i == 2 ? std::optional<int>(15000) : std::nullopt; });
}

// My Stories (archive false) or the Stories Archive of the own account.
inline QWidget* ownStoriesSample(QWidget* parent, bool archive, bool desktopLook) {
    OwnStoriesScreen::Uses uses;
    // Has to name the same peer, 500, that sampleOwnStories puts in its page.
    uses.key = StoryAuthorKey{500, std::nullopt};
    uses.list = Watched<PinnedStories>::fixed(archive ? sampleArchive() : sampleMyStories());
    uses.container = &sampleStoryContainer();
    // The archive leaves both callbacks unset.
    if (!archive) {
        uses.openArchive = [](QWidget*) {};
        uses.addStory = [](QWidget*) {};
    }
    auto* screen = new OwnStoriesScreen(std::move(uses), archive, parent);
    warmStoryStills(screen, desktopLook);
    return screen;
}

inline QWidget* storiesArchiveSample(QWidget* parent, bool desktopLook) { return ownStoriesSample(parent, true, desktopLook); }

// A Telegram person's shared media on its stories tab: the pinned stories.
inline QWidget* sharedStoriesSample(QWidget* parent, bool desktopLook) {
    InfoSample& sample = directInfoSample();
    auto* list = new GroupedList(parent);
    auto shared = groupRef<SharedMediaOps>(sample.service, &ChatService::sharedMedia);
    auto* section = list->add(new SharedMediaSection(std::move(shared), std::make_shared<StillClock>(),
                                                     QStringLiteral("!ann:vantor.chat"), list, list));
    ProfileStoriesGridUses uses;
    PinnedStories pinned = sampleMyStories();
    // The own stories are reused under another author: the peer must match the key given to the
    // grid below. With 12 claimed, five loaded and done false, the list is partly loaded.
    pinned.page->peer.peer = 9;
    pinned.page->count = 12;
    pinned.done = false;
    uses.list = Watched<PinnedStories>::fixed(std::move(pinned));
    uses.container = &sampleStoryContainer();
    // The grid is handed over before start(), and its tab is chosen after the queued events have
    // run. Warming comes last because it works by painting, which needs the stories tab to be in
    // view.
    section->setStories(new ProfileStoriesGrid(std::move(uses), StoryAuthorKey{9, std::nullopt}, false));
    section->start();
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    section->selectStories();
    warmStoryStills(list, desktopLook);
    return list;
}

inline QWidget* storyViewsSheetSample(QWidget* parent) {
    StoryViewsSheet::Uses uses;
    uses.stories = groupRef<TelegramStoryOps>(std::static_pointer_cast<ChatService>(sampleStoryService()),
                                              &ChatService::telegramStories);
    // The same still clock the viewers' dates are counted from, so their ages don't change between
    // runs.
    uses.clock = std::make_shared<StillClock>();
    TelegramStory story;
    story.id = 77;
    auto* sheet = new StoryViewsSheet(std::move(uses), std::nullopt, story, parent);
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

// The sample chat's stories: one gone, the others with a still.
class SampleStoryCells final : public bubble::StoryCellSource {
public:
    bubble::StoryCellState state(const StoryRef& story) const override {
        bubble::StoryCellState s;
        // There are two ways to be gone: the message's own reference says expired, as for story
        // 14, or the source knows it, as for story 13.
        s.gone = story.expired || story.id == 13;
        s.unread = story.id == 11;
        return s;
    }
    std::optional<QImage> still(const StoryRef& story, QSize pixels) const override {
        // Gives a picture even for a gone story, so whether it is gone has to be read from
        // state().
        return samplePicture(QStringLiteral("story-%1").arg(story.id), pixels);
    }
};

// Static because the list view is given a bare pointer to it in fillStories.
inline SampleStoryCells& sampleStoryCells() {
    static SampleStoryCells cells;
    return cells;
}

inline ChatMessage sampleStoryMessage(std::int64_t id, bool mention, bool mine, QTime time) {
    ChatMessage m = sampleMessage(QStringLiteral("Ann"), QString(), mine, time);
    m.kind = MessageKind::telegramService;
    StoryRef ref;
    ref.peer = 9;
    ref.id = id;
    ref.mention = mention;
    ref.name = QStringLiteral("Ann");
    ref.with = QStringLiteral("Bob");
    ref.own = mine;
    // Story 10 is the one video, 14 seconds long; the others are photos.
    ref.media = id == 10 ? StoryMedia::video : StoryMedia::photo;
    if (id == 10) ref.duration = std::chrono::milliseconds(14000);
    // The reference is copied into the message, so later changes have to go through m.story, as
    // fillStories does.
    m.story = ref;
    m.asLine = mention;
    return m;
}

inline void fillStories(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    // Set before any message is added, so the story cells have their source from the start.
    list.setStoryCells(&sampleStoryCells());
    list.addDate(QStringLiteral("5 March"));
    ChatMessage shared = sampleStoryMessage(10, false, false, QTime(9, 1));
    // The caption has to be in place before addMessage, which is given a copy; the reply below
    // then quotes the reference with the caption included.
    shared.story->caption = QStringLiteral("The view from the ridge this morning");
    list.addMessage({shared}, RunFlags{});
    ChatMessage reply = sampleMessage(QStringLiteral("Me"), QStringLiteral("Wow, where is that?"), true, QTime(9, 3));
    reply.repliedStory = shared.story;
    list.addMessage({reply}, RunFlags{});
    // Story 11 is the one that state() reports as unread. The mention after it is the account's
    // own.
    list.addMessage({sampleStoryMessage(11, true, false, QTime(9, 5))}, RunFlags{});
    list.addMessage({sampleStoryMessage(12, true, true, QTime(9, 6))}, RunFlags{});
    ChatMessage gone = sampleStoryMessage(13, false, false, QTime(9, 8));
    list.addMessage({gone}, RunFlags{});
    ChatMessage goneMention = sampleStoryMessage(14, true, false, QTime(9, 9));
    // Marked on the message itself, whereas story 13 above relies on the cell source to be gone.
    goneMention.story->expired = true;
    list.addMessage({goneMention}, RunFlags{});
}

} // namespace tolm::screens
