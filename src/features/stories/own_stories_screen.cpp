#include "features/stories/own_stories_screen.h"

#include "features/stories/story_start_entry.h"

#include "data/bridge_logins.h"
#include "data/bridges/bridge_providers.h"
#include "data/bridges/bridge_status.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/ops/telegram_story_ops.h"
#include "data/providers.h"
#include "data/stories/story_lookups.h"
#include "features/stories/stories_archive_grid.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/theme/theme.h"

#include <QVBoxLayout>

namespace tolm {

OwnStoriesScreen::OwnStoriesScreen(Uses uses, bool archive, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), archive_(archive) {
    setObjectName(QStringLiteral("own-stories-screen"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scaffold_ = new GroupedScaffold(l10n.text(archive_ ? "ownStoriesArchiveTitle" : "ownStoriesTitle"), this);
    scaffold_->setCanGoBack(true);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    if (!archive_ && uses_.openArchive) {
        auto* open = new GlyphButton(Glyph::access_time, [](const Theme& t) { return t.colors.headerIcon; }, scaffold_);
        open->setObjectName(QStringLiteral("own-stories-archive"));
        open->setToolTip(l10n.text("ownStoriesArchiveTitle"));
        connect(open, &QToolButton::clicked, this, [this] { uses_.openArchive(this); });
        scaffold_->addAction(open);
    }
    if (!archive_ && uses_.addStory) {
        auto* add = new GlyphButton(Glyph::photo_camera, [](const Theme& t) { return t.colors.onAccent; }, scaffold_);
        add->setObjectName(QStringLiteral("own-stories-add"));
        add->setToolTip(l10n.text("ownStoriesAdd"));
        add->setAutoFillBackground(false);
        add->setStyleSheet(QStringLiteral("QToolButton#own-stories-add { background: %1; border-radius: 28px; }")
                               .arg(Theme::of(this).colors.accent.name()));
        add->setFixedSize(56, 56);
        connect(add, &QToolButton::clicked, this, [this] { uses_.addStory(this); });
        scaffold_->setFab(add);
    }

    StoriesArchiveGrid::Uses grid;
    if (uses_.key) {
        const StoryAuthorKey key = *uses_.key;
        auto still = uses_.still;
        if (still)
            grid.still = [still, key](std::int64_t id) { return still(key.peer, id, key.account); };
        grid.nearEnd = uses_.more;
        grid.tapped = [this](const std::vector<TelegramStory>& stories, int index) {
            if (uses_.openViewer) uses_.openViewer(this, openOf(stories, index));
        };
    }
    grid_ = new StoriesArchiveGrid(std::move(grid), archive_, scaffold_);
    scaffold_->setBody(grid_);
    column->addWidget(scaffold_);
    // Without a key there is no list: the bars alone.
    if (uses_.key && uses_.list)
        listWatch_ = uses_.list.follow([this](const PinnedStories& list) { grid_->setList(list); });
    else
        grid_->setList(PinnedStories{std::nullopt, false, false});
}

OwnStoriesScreen::~OwnStoriesScreen() = default;

StoryViewerOpen OwnStoriesScreen::openOf(const std::vector<TelegramStory>& stories, int index) const {
    StoryViewerOpen open;
    if (!uses_.key) return open;
    open.account = uses_.key->account;
    const PinnedStories& list = grid_->list();
    TelegramStoryPeer peer = list.page ? list.page->peer : TelegramStoryPeer{};
    if (peer.peer == 0) peer.peer = uses_.key->peer;
    peer.stories = stories;
    open.peers = {std::move(peer)};
    open.index = 0;
    open.alone = true;
    open.own = true;
    open.position = index;
    return open;
}

namespace {

// The default account's own user: its only Telegram login's id as a number.
std::optional<StoryAuthorKey> ownStoriesKeyOf(ProviderContainer& container) {
    const std::shared_ptr<BridgeController> telegram = container.read(telegramProvider);
    if (!telegram || !telegram->view().status) return std::nullopt;
    const std::optional<BridgeLogin> login = loginFor(*telegram->view().status, QString());
    if (!login) return std::nullopt;
    bool number = false;
    const std::int64_t peer = login->id.toLongLong(&number);
    if (!number) return std::nullopt;
    return StoryAuthorKey{peer, std::nullopt};
}

// Parameters, not captures: the frame outlives the lambda that starts it.
// Through the run-long story lookups, which ask each still once.
QCoro::Task<std::optional<QByteArray>> stillBytes(std::shared_ptr<StoryLoads> loads, std::int64_t peer,
                                                  std::int64_t id, std::optional<QString> account) {
    auto loading = loads->thumbOf(StoryLoadKey{peer, id, std::move(account)});
    const StoryThumbLoad load = co_await std::move(loading);
    co_return load.value;
}

} // namespace

OwnStoriesScreen::Uses ownStoriesUsesOf(ProviderContainer& container, bool archive) {
    OwnStoriesScreen::Uses uses;
    uses.key = ownStoriesKeyOf(container);
    if (uses.key) {
        const StoryAuthorKey key = *uses.key;
        if (archive) {
            uses.list = watched(container, storiesArchiveProvider(key));
            uses.more = [&container, key] { container.notifier(storiesArchiveProvider(key))->askMore(); };
        } else {
            uses.list = watched(container, pinnedStoriesProvider(key));
            uses.more = [&container, key] { container.notifier(pinnedStoriesProvider(key))->askMore(); };
        }
    }
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    if (service && service->offers(ChatGroup::telegramStories))
        uses.still = [loads = std::make_shared<StoryLoads>(&container)](std::int64_t peer, std::int64_t id,
                                                                       std::optional<QString> account) {
            return stillBytes(loads, peer, id, std::move(account));
        };
    uses.openViewer = [&container](QWidget* from, StoryViewerOpen open) {
        const StoryViewerOpener opener = container.read(storyViewerOpenerProvider);
        if (opener) opener(from, std::move(open));
    };
    if (!archive)
        uses.addStory = [&container](QWidget* from) {
            if (const StoryStarter start = container.read(startStoryProvider)) start(from, std::nullopt);
        };
    if (!archive)
        uses.openArchive = [&container](QWidget* from) {
            openSection(from, container, Section{SectionKind::ownStories, QString(), {}, true});
        };
    return uses;
}

void openOwnStoriesScreen(QWidget* from, ProviderContainer& container, bool archive) {
    OwnStoriesScreen::Uses uses = ownStoriesUsesOf(container, archive);
    openSection(from, container, [uses, archive](QWidget* parent) -> QWidget* {
        return new OwnStoriesScreen(uses, archive, parent);
    });
}

} // namespace tolm
