/*
 * Shows a bot's name, picture and help, and turns a tap on its bar into a chat. The constructor
 * builds the page, and tap() runs start() or open(), as opens_ decides. Both get a room from
 * Telegram, wait in awaitBotRoom() until the chat list holds it and pass it to finish(), which
 * records the bot and opens the chat. busy_ lets one such run go at a time, and a run that ends
 * without a chat frees the bar again. openBotStartScreen() fills the callbacks from the container.
 */
#include "features/bots/bot_start_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/conversation/bot_help_card.h"
#include "features/conversation/read_only_bar.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/bot_chat_metrics.h"
#include "widgets/theme/theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolm {

namespace {

constexpr BotStartScreenMetrics kStartScreen{};
// Waited time is counted in these steps: an ask falls due after 8 of them, and the wait gives up
// after 40.
constexpr std::chrono::milliseconds kRoomStep{250};
constexpr std::chrono::milliseconds kRoomAskEvery{2000};
constexpr std::chrono::milliseconds kRoomLimit{10000};

// Suspends the caller for delay on the given clock. The timer's callback completes its own copy of
// fired, which wakes the wait on the original, and the timer handle stays in this coroutine's
// frame until then.
QCoro::Task<void> botRoomPause(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    Completion<void> fired;
    auto timer = clock->startTimer(delay, [fired]() mutable { fired.complete(); });
    auto waiting = fired.wait();
    co_await std::move(waiting);
}

// The bot's picture and name over the word "bot".
class BotStartHeader final : public QWidget {
public:
    // The picture is a child widget placed by hand, while the two lines of text are painted.
    // Height comes from the picture plus the padding above and below it, and the fixed vertical
    // policy keeps the layout from stretching it.
    BotStartHeader(const BotStartLink& bot, GroupRef<MediaOps> media, QWidget* parent) : QWidget(parent), bot_(bot) {
        setObjectName(QStringLiteral("bot-start-title"));
        setAccessibleName(bot_.shownName());
        setMinimumHeight(kStartScreen.avatar + 2 * kStartScreen.headerPad);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The link's picture, through the run's avatar cache; the initials until it comes.
        avatar_ = new Avatar(bot_.avatarId(), bot_.shownName(), kStartScreen.avatar, bot_.avatar, this, std::move(media));
        avatar_->setObjectName(QStringLiteral("bot-start-avatar"));
    }
    // Only the height matters here, as the horizontal policy is expanding; the width of six
    // pictures is a mere preference.
    QSize sizeHint() const override {
        return QSize(kStartScreen.avatar * 6, kStartScreen.avatar + 2 * kStartScreen.headerPad);
    }
    Avatar* avatar() const { return avatar_; }

protected:
    // No layout manages the picture, so it is centred again at each resize. paintEvent() works out
    // the same rectangle to place the text, so a change to one needs the same change in the other.
    void resizeEvent(QResizeEvent*) override {
        avatar_->setGeometry(kStartScreen.headerStart, (height() - kStartScreen.avatar) / 2, kStartScreen.avatar,
                             kStartScreen.avatar);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QRectF avatar(kStartScreen.headerStart, (height() - kStartScreen.avatar) / 2.0, kStartScreen.avatar,
                            kStartScreen.avatar);
        const int x = int(avatar.right()) + kStartScreen.headerGap;
        // The right margin equals the left one. On a very narrow widget the difference goes below
        // zero, so it is held at 0.
        const int room = std::max(0, width() - x - kStartScreen.headerStart);
        const QFont name = theme.text.chatName.font();
        const QFontMetrics nm(name);
        p.setFont(name);
        p.setPen(theme.colors.text);
        // The name sits at the bottom of the upper half and the word at the top of the lower half,
        // so the two lines meet at the middle whatever the height.
        p.drawText(QRect(x, 0, room, height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                   nm.elidedText(bot_.shownName(), Qt::ElideRight, room));
        p.setFont(theme.text.chatPreview.font());
        p.setPen(theme.colors.textSecondary);
        p.drawText(QRect(x, height() / 2, room, height() / 2), Qt::AlignLeft | Qt::AlignTop,
                   AppLocalizations::of(this).text("botWord"));
    }

private:
    BotStartLink bot_;
    Avatar* avatar_ = nullptr;
};

} // namespace

// Looks before it pauses, so a room already in the list returns at once. Without a known room the
// asks fall at 2, 4, 6, 8 and 10 s of waited time, and a room found by one is looked up without
// another pause. Only the pauses count towards the limit, so slow asks make the real wait longer.
QCoro::Task<std::optional<QString>> awaitBotRoom(std::function<QCoro::Task<std::optional<QString>>()> ask,
                                                 std::function<bool(const QString& room)> hasChat,
                                                 std::optional<QString> room, std::shared_ptr<Clock> clock) {
    if (!clock) clock = SystemClock::shared();
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds lastAsk{0};
    for (;;) {
        // This check stands before the limit, so a room found by the ask at 10 s still gets one
        // look. Without hasChat no room is ever confirmed and the wait runs to its limit.
        if (room && hasChat && hasChat(*room)) co_return room;
        if (waited >= kRoomLimit) co_return std::nullopt;
        auto pause = botRoomPause(clock, kRoomStep);
        co_await std::move(pause);
        waited += kRoomStep;
        // Once a room is known it is not asked for again; from then on only the chat list is
        // polled.
        if (room || !ask || waited - lastAsk < kRoomAskEvery) continue;
        try {
            auto asking = ask();
            room = co_await std::move(asking);
        } catch (const ChatException&) {
            // The next round asks again.
        }
        // Set after a failed ask too, so an error is followed by the same 2 s gap and not by an
        // ask at every step.
        lastAsk = waited;
    }
}

BotStartScreen::BotStartScreen(Uses uses, BotStartLink bot, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), bot_(std::move(bot)) {
    setObjectName(QStringLiteral("bot-start-screen"));
    // A link with a start value shows START even for a bot started before, because open() sends
    // only the username and the account and the value would be lost.
    opens_ = bot_.started && !bot_.start;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scaffold = new GroupedScaffold(QString(), this);
    scaffold->setCanGoBack(true);
    connect(scaffold, &GroupedScaffold::backRequested, this, [this] { close(); });
    auto* body = new QWidget(scaffold);
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, Theme::of(this).colors.chatBackground);
    body->setPalette(palette);
    auto* inside = new QVBoxLayout(body);
    inside->setContentsMargins(8, 4, 8, 4);
    // The bot's picture and name open the page, under the back arrow.
    inside->addWidget(new BotStartHeader(bot_, uses_.media, body));
    inside->addStretch();
    // help_ stays null for a bot without help, so users of helpCard() must check it. The stretches
    // around the card centre it, and without a card they still push the bar to the bottom.
    if (botHasHelp(bot_.bot)) {
        const std::optional<QString> account = bot_.account;
        help_ = new BotHelpCard(bot_.bot, bot_.peer, botPhotoLoader(uses_.bots, account), body);
        inside->addWidget(help_, 0, Qt::AlignHCenter);
    }
    inside->addStretch();
    bar_ = new ReadOnlyBar(body);
    bar_->setObjectName(QStringLiteral("bot-start-bar"));
    bar_->onTap = [this] { tap(); };
    inside->addWidget(bar_);
    scaffold->setBody(body);
    column->addWidget(scaffold);
    // Comes last because it needs bar_ and opens_; it also gives the bar its first label.
    setBusy(false);
}

BotStartScreen::~BotStartScreen() = default;

// The label is chosen from opens_ on each call, so a caller that changes opens_ must do so before
// calling this.
void BotStartScreen::setBusy(bool busy) {
    busy_ = busy;
    bar_->setLabel(AppLocalizations::of(this).text(opens_ ? "botOpen" : "botStart"));
    bar_->setEnabled(!busy_);
    // Dimmed while busy; it takes no taps then.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(bar_->graphicsEffect());
    // The effect is made on the first call and reused later. The bar owns it, so nothing here
    // deletes it.
    if (!dim) {
        dim = new QGraphicsOpacityEffect(bar_);
        bar_->setGraphicsEffect(dim);
    }
    dim->setOpacity(busy_ ? 0.6 : 1.0);
}

void BotStartScreen::tap() {
    if (busy_ || !uses_.bots) return;
    setBusy(true);
    tasks_.spawn(opens_ ? open() : start());
}

// Sends the start, then waits for the chat. If the answer already names a room, only the chat list
// is watched; otherwise the bot's link is checked again until it yields one.
QCoro::Task<void> BotStartScreen::start() {
    try {
        auto starting = uses_.bots->telegramStartBot(bot_.account, bot_.start, std::nullopt, bot_.bot.username);
        const TelegramBotStart answer = co_await tasks_.run(std::move(starting));
        GroupRef<TelegramGroupOps> groups = uses_.groups;
        const QString link = bot_.link;
        const std::optional<QString> account = bot_.account;
        // A coroutine lambda reads its captures from the lambda object. awaitBotRoom() holds that
        // object in its own parameter while it runs, and the captures are copies, so nothing here
        // depends on the screen.
        auto ask = [groups, link, account]() -> QCoro::Task<std::optional<QString>> {
            if (!groups) co_return std::nullopt;
            auto checking = groups->telegramCheckLink(link, account);
            const std::optional<TelegramLinkInfo> info = co_await std::move(checking);
            co_return info ? info->room : std::nullopt;
        };
        auto waiting = awaitBotRoom(ask, uses_.hasChat, answer.room, uses_.clock);
        const std::optional<QString> room = co_await tasks_.run(std::move(waiting));
        // The start went through but no chat showed up within the limit. The bar is freed with its
        // label unchanged, so another tap sends the start again.
        if (!room) {
            if (uses_.bulletin) uses_.bulletin(this, AppLocalizations::of(this).text("botStartedShortly"));
            setBusy(false);
            co_return;
        }
        finish(*room, true);
    } catch (const ChatException& e) {
        // The bar is freed before close(), which may take the page away. Without a route the page
        // closes with no message, while other errors go to failed.
        setBusy(false);
        if (e.error() == ChatError::telegramNoRoute) {
            close();
            co_return;
        }
        if (uses_.failed) uses_.failed(this, e);
    }
}

// Opens the chat of a bot that was started before. When Telegram names no room, the bar turns from
// OPEN to START and the user has to tap again; nothing is started unasked.
QCoro::Task<void> BotStartScreen::open() {
    try {
        auto opening = uses_.bots->telegramOpenBot(bot_.bot.username, bot_.account);
        const TelegramBotStart answer = co_await tasks_.run(std::move(opening));
        if (!answer.room) {
            opens_ = false;
            setBusy(false);
            co_return;
        }
        const QString known = *answer.room;
        auto ask = [known]() -> QCoro::Task<std::optional<QString>> {
            // A copy: the task would move the capture out.
            std::optional<QString> same = known;
            co_return same;
        };
        auto waiting = awaitBotRoom(ask, uses_.hasChat, known, uses_.clock);
        const std::optional<QString> room = co_await tasks_.run(std::move(waiting));
        if (!room) {
            if (uses_.bulletin) uses_.bulletin(this, AppLocalizations::of(this).text("botChatShortly"));
            setBusy(false);
            co_return;
        }
        // No value for started: opening the chat says nothing new about whether the bot was
        // started.
        finish(*room, std::nullopt);
    } catch (const ChatException& e) {
        // Unlike in start(), a missing route keeps the page and offers START without an error.
        // opens_ changes first so that setBusy() picks the new label.
        if (e.error() == ChatError::telegramNoRoute) opens_ = false;
        setBusy(false);
        if (e.error() != ChatError::telegramNoRoute && uses_.failed) uses_.failed(this, e);
    }
}

// Reads what it needs into locals before close(), as the screen may go with its page. The chat
// opens from the parent widget, held weakly in case it goes too. busy_ stays set, so the bar takes
// no further tap after success.
void BotStartScreen::finish(const QString& room, std::optional<bool> started) {
    if (uses_.store) knowBot(*uses_.store, room, bot_.bot, started);
    const QString title = bot_.shownName();
    QPointer<QWidget> from = parentWidget() ? parentWidget() : this;
    const bool pane = uses_.paneActive && uses_.paneActive();
    const auto openChat = uses_.openChat;
    if (!pane) close();
    if (openChat && from) openChat(from, room, title);
}

// The owner is told first, while the screen is still in place. A screen that is in no page stack
// is just hidden.
void BotStartScreen::close() {
    if (onClose) onClose();
    if (!PageStack::popPageOf(this)) hide();
}

void openBotStartScreen(QWidget* from, ProviderContainer& container, const Section& section) {
    const std::optional<BotStartLink> bot = botStartLinkOf(section);
    if (!bot) return;
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    BotStartScreen::Uses uses;
    uses.bots = groupRef<TelegramBotOps>(service, &ChatService::telegramBots);
    uses.groups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    GroupRef<ChatListOps> chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    // Searches the rows the chat list holds at this moment. A missing group, feed or value counts
    // as "not there yet", so awaitBotRoom() keeps polling until its limit.
    uses.hasChat = [chatList](const QString& room) {
        if (!chatList.offered(ChatGroup::chatList)) return false;
        const std::shared_ptr<ChatRowsFeed> rows = chatList->watchChats();
        if (!rows || !rows->value()) return false;
        for (const ChatSummaryPtr& row : *rows->value())
            if (row && row->id == room) return true;
        return false;
    };
    uses.store = container.notifier(telegramBotChatsProvider);
    uses.clock = container.read(clockProvider);
    // The container is captured by reference here and in paneActive, so it must outlive the
    // screen.
    uses.openChat = [&container](QWidget* at, QString room, QString title) { tolm::openChat(at, container, room, title); };
    uses.paneActive = [&container] { return container.read(chatPaneActiveProvider); };
    uses.bulletin = [](QWidget* at, QString text) { showSnack(at, text); };
    uses.failed = [](QWidget* at, const ChatException& e) { showChatError(at, e); };
    // The builder holds uses and the link by value, so it does not depend on this function's
    // locals when it runs.
    openSection(from, container, [uses, link = *bot](QWidget* parent) -> QWidget* {
        return new BotStartScreen(uses, link, parent);
    });
}

} // namespace tolm
