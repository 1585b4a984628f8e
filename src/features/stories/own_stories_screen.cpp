/*
 * Shows the user's own stories, pinned or archived, as one scrolling list, and gathers from the
 * providers what that screen needs. The constructor adds the rows in screen order; after that two
 * paths keep them current. A change of the grid's list runs follow, which shows or hides the empty
 * text and the spinner, and a scroll or range change runs checkNearEnd, which trims stills and
 * asks for more. ownStoriesUsesOf finds the author key first, since without it there is neither
 * list nor grid.
 */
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
#include "features/stories/profile_stories.h"
#include "l10n/app_localizations.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/glyphs.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/page_label.h"
#include "widgets/theme/story_archive_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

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
        // Outside a page stack there is nothing to pop, so the screen hides itself instead.
        if (!PageStack::popPageOf(this)) hide();
    });
    // The callback is tested while building, so no button stands there with an empty function to
    // call; the archive itself gets no button to a second archive.
    if (!archive_ && uses_.openArchive) {
        auto* open = new GlyphButton(Glyph::access_time, [](const Theme& t) { return t.colors.headerIcon; }, scaffold_);
        open->setObjectName(QStringLiteral("own-stories-archive"));
        open->setToolTip(l10n.text("ownStoriesArchiveTitle"));
        connect(open, &QToolButton::clicked, this, [this] { uses_.openArchive(this); });
        scaffold_->addAction(open);
    }
    if (!archive_ && uses_.addStory) {
        // The floating camera button: the glyph on a disk in the accent.
        auto* add = new GlyphButton(Glyph::photo_camera, [](const Theme& t) { return t.colors.onAccent; }, scaffold_);
        add->setDisk([](const Theme& t) { return t.colors.accent; });
        add->setObjectName(QStringLiteral("own-stories-add"));
        add->setToolTip(l10n.text("ownStoriesAdd"));
        add->setAccessibleName(l10n.text("ownStoriesAdd"));
        add->setFixedSize(kStoryGridMetrics.addButton, kStoryGridMetrics.addButton);
        connect(add, &QToolButton::clicked, this, [this] { uses_.addStory(this); });
        scaffold_->setFab(add);
    }

    list_ = new GroupedList(scaffold_);
    list_->setObjectName(QStringLiteral("own-stories-list"));
    list_->verticalScrollBar()->setSingleStep(40);
    QWidget* content = list_->content();
    // Room for the floating button under the last cells.
    content->layout()->setContentsMargins(0, 0, 0, kStoryGridMetrics.bottomRoom);
    const Theme& theme = Theme::of(this);
    const TextStyle note = theme.text.sectionNote.withSize(kStoryGridMetrics.hintText);
    const int inset = kStoryGridMetrics.hintInset;
    if (archive_) {
        QLabel* hint = pageLabel(l10n.text("ownStoriesArchiveHint"), note, theme.colors.textSecondary, Qt::AlignHCenter,
                                 QMargins(inset, inset, inset, inset), content);
        hint->setObjectName(QStringLiteral("own-stories-archive-hint"));
        list_->add(hint);
    }
    // Without a key there is no list: the bars alone.
    if (uses_.key) {
        // The functions are copied, so uses_ keeps its own. Without a key grid_ stays null, and
        // code that uses it later has to test for that.
        ProfileStoriesGridUses grid;
        grid.list = uses_.list;
        grid.more = uses_.more;
        grid.container = uses_.container;
        grid.open = uses_.openViewer;
        grid_ = list_->add(new ProfileStoriesGrid(std::move(grid), *uses_.key, true, content));
    }
    empty_ = list_->add(pageLabel(l10n.text(archive_ ? "ownStoriesEmptyArchive" : "ownStoriesEmptyPinned"), note,
                                  theme.colors.textSecondary, Qt::AlignCenter, QMargins(inset, inset, inset, inset),
                                  content));
    empty_->setObjectName(QStringLiteral("own-stories-empty"));
    spinnerRow_ = list_->add(new QWidget(content));
    auto* spinning = new QHBoxLayout(spinnerRow_);
    spinning->setContentsMargins(0, inset, 0, inset);
    spinner_ = new BusyRing(kStoryGridMetrics.spinner, 3, std::nullopt, spinnerRow_);
    spinner_->setObjectName(QStringLiteral("own-stories-spinner"));
    spinning->addWidget(spinner_, 0, Qt::AlignHCenter);
    scaffold_->setBody(list_);
    column->addWidget(scaffold_);

    // Set only after the empty text and the spinner exist, because follow touches both. The
    // callback reports later changes, so follow also runs once by hand for the state at the start.
    if (grid_) grid_->onListChanged = [this] { follow(); };
    follow();
    QScrollBar* bar = list_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
    // The range changes when a page adds rows or the window is resized, without any scrolling. A
    // list too short to scroll would otherwise not get to ask for its next page.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { checkNearEnd(); });
}

OwnStoriesScreen::~OwnStoriesScreen() = default;

// False without a grid, so a missing key shows neither this text nor the spinner.
bool OwnStoriesScreen::emptyShown() const { return grid_ && grid_->list().empty(); }

bool OwnStoriesScreen::spinnerShown() const { return grid_ && grid_->list().loading; }

void OwnStoriesScreen::follow() {
    empty_->setVisible(emptyShown());
    spinnerRow_->setVisible(spinnerShown());
    spinner_->setVisible(spinnerShown());
}

void OwnStoriesScreen::checkNearEnd() {
    if (!grid_) return;
    const QScrollBar* bar = list_->verticalScrollBar();
    // The grid's part in view: stills far from it are let go.
    const QRect view(0, bar->value() - grid_->y(), grid_->width(), list_->viewport()->height());
    grid_->keepNear(view);
    // Pixels left below the view: a maximum of 2000 and a value of 1900 leave 100. A list that
    // doesn't scroll leaves 0, so with a positive nearEnd it asks at once.
    if (std::max(0, bar->maximum() - bar->value()) < kStoryGridMetrics.nearEnd) grid_->readMore();
}

namespace {

// The default account's own user: its only Telegram login's id as a number.
std::optional<StoryAuthorKey> ownStoriesKeyOf(ProviderContainer& container) {
    const std::shared_ptr<BridgeController> telegram = container.read(telegramProvider);
    if (!telegram || !telegram->view().status) return std::nullopt;
    const std::optional<BridgeLogin> login = loginFor(*telegram->view().status, QString());
    if (!login) return std::nullopt;
    // toLongLong gives 0 for text that is no number or doesn't fit, so the flag decides and not
    // the value: "12345" makes peer 12345, "12a" makes no key.
    bool number = false;
    const std::int64_t peer = login->id.toLongLong(&number);
    if (!number) return std::nullopt;
    return StoryAuthorKey{peer, std::nullopt};
}

} // namespace

OwnStoriesScreen::Uses ownStoriesUsesOf(ProviderContainer& container, bool archive) {
    OwnStoriesScreen::Uses uses;
    // Read once, not watched: a login that turns up later doesn't reach a screen already open.
    uses.key = ownStoriesKeyOf(container);
    if (uses.key) {
        ProfileStoriesGridUses grid = profileStoriesGridUsesOf(container, *uses.key, archive);
        uses.list = std::move(grid.list);
        uses.more = std::move(grid.more);
    }
    // Stills through the run-long story lookups, where the service has stories.
    std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    if (service && service->offers(ChatGroup::telegramStories)) uses.container = &container;
    // The functions keep a reference to the container, which must outlive the screen. The opener
    // is read at each tap, so the one in force then is used, and with none the tap does nothing.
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
