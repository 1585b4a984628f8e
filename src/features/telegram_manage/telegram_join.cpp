/*
 * Leads from a link the user opened to a chat, a bot page or a join sheet. openLinkInApp tries a
 * group link first and then openTelegramLink, which picks a bridge login, has the link checked and
 * decides by the answer. For a chat that can be joined it shows TelegramJoinSheet, whose button by
 * default runs a TelegramJoinFlow: join, then look for the room until it is listed or the time is
 * up. The sheet's outcome comes back to openTelegramLink, which opens the chat or shows a notice.
 * The boolean results tell whether the link was dealt with here.
 */
#include "features/telegram_manage/telegram_join.h"

#include "data/telegram/bot_chat_store.h"
#include "features/telegram_manage/bot_groups.h"
#include "widgets/bot_start_section.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/registry/registry.h"
#include "data/bridge_logins.h"
#include "data/bridges/bridge_providers.h"
#include "data/chat_exception.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/models.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "data/telegram/telegram_bot_link.h"
#include "data/telegram/telegram_text.h"
#include "features/telegram_manage/group_links.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/accent_button.h"
#include "widgets/avatar.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Resumes after delay on clock's time (the fake clock in tests).
QCoro::Task<void> joinPause(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay) {
    // The callback's copy of fired completes the wait below, so copies must share one state; timer
    // stays in the coroutine frame until then.
    Completion<void> fired;
    auto timer = clock->startTimer(delay, [fired]() mutable { fired.complete(); });
    auto waiting = fired.wait();
    co_await std::move(waiting);
}

QLabel* sheetLabel(const QString& key, const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

bool chatListed(const ChatService& service, const QString& room) { return listedChat(service, room) != nullptr; }

bool chatListed(const GroupRef<ChatListOps>& chatList, const QString& room) {
    return listedChat(chatList, room) != nullptr;
}

} // namespace

// ---- the flow

QCoro::Task<JoinOutcome> TelegramJoinFlow::run() const {
    // A copy: the sheet may go while the flow waits.
    const TelegramJoinFlow flow = *this;
    auto joining = flow.join();
    const TelegramJoin answer = co_await std::move(joining);
    // A request still needs approval, so there is no room to wait for.
    if (answer.requested) co_return JoinOutcome::requested();
    const std::optional<QString> chat = answer.id;
    std::optional<QString> room = answer.room;
    // Sums the pauses only, not the time the checks take. With a step of 1 s and a limit of 3 s
    // the list is looked at after 0, 1, 2 and 3 s of pauses, four times, before the flow gives up.
    // The step must be above zero, or a positive limit is never reached.
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (!room && chat && flow.roomOf) room = flow.roomOf(*chat);
        // Knowing the room is not enough: it has to be in the chat list before the outcome says it
        // can be opened. This look comes before the limit test, so a limit of zero still gets one.
        if (room && flow.hasRoom && flow.hasRoom(*room)) co_return JoinOutcome::opened(*room);
        if (waited >= flow.limit) co_return JoinOutcome::later();
        auto pause = joinPause(flow.clock ? flow.clock : SystemClock::shared(), flow.step);
        co_await std::move(pause);
        waited += flow.step;
        // The link is checked again only where the join answer named neither room nor chat; once a
        // check yields a room, later passes only wait for it to be listed.
        if (room || chat || !flow.check) continue;
        try {
            auto checking = flow.check();
            const std::optional<TelegramLinkInfo> info = co_await std::move(checking);
            if (info && info->joined) room = info->room;
        } catch (const ChatException&) {
            // The next pass looks again.
        }
    }
}

TelegramJoinFlow telegramJoinFlowOf(GroupRef<TelegramGroupOps> telegramGroups, GroupRef<ChatListOps> chatList,
                                    std::shared_ptr<Clock> clock, QString link, std::optional<QString> account) {
    // The lambdas copy the group references, the link and the account, so the flow holds nothing
    // of the sheet that asked for it. Step and limit keep the values TelegramJoinFlow starts with.
    TelegramJoinFlow flow;
    flow.clock = std::move(clock);
    flow.join = [telegramGroups, link, account]() { return telegramGroups->telegramJoinLink(link, account); };
    flow.check = [telegramGroups, link, account]() { return telegramGroups->telegramCheckLink(link, account); };
    flow.hasRoom = [chatList](const QString& room) { return chatListed(chatList, room); };
    // Finds the room by the Telegram chat's id. The same chat can be listed for two accounts, so
    // the row's receiver must match too, and rows with a forumId are passed over.
    flow.roomOf = [chatList, account](const QString& telegramChat) -> std::optional<QString> {
        if (!chatList.offered(ChatGroup::chatList)) return std::nullopt;
        const std::shared_ptr<ChatRowsFeed> rows = chatList->watchChats();
        if (!rows || !rows->value()) return std::nullopt;
        // No account matches no bridged chat: only the answer's room or a
        // later check finds the room then.
        for (const ChatSummaryPtr& row : *rows->value())
            if (row && row->telegramChatId == telegramChat && !row->forumId && account && row->receiver == account)
                return row->id;
        return std::nullopt;
    };
    return flow;
}

QString joinKindLine(const AppLocalizations& l10n, const TelegramLinkInfo& info, bool isPublic) {
    const bool channel = info.kind == TelegramChatKind::channel;
    QString line = chatKindLabel(l10n, channel, isPublic).toLower();
    // An unknown count and a count of zero both leave the kind alone, with no comma after it.
    if (info.members && *info.members != 0)
        line += QStringLiteral(", ") + (channel ? l10n.tgmSubscribersCount(*info.members) : l10n.members(*info.members));
    return line;
}

// ---- the sheet

TelegramJoinSheet::Uses telegramJoinSheetUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramJoinSheet::Uses uses;
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.clock = container.read(clockProvider);
    uses.manage = manageUses(container);
    return uses;
}

TelegramJoinSheet::TelegramJoinSheet(Uses uses, QString link, TelegramLinkInfo info,
                                     std::optional<QString> account, JoinAction onJoin, std::optional<bool> isPublic,
                                     QWidget* parent)
    : QDialog(parent),
      uses_(std::move(uses)),
      link_(std::move(link)),
      info_(std::move(info)),
      account_(std::move(account)),
      onJoin_(std::move(onJoin)) {
    setObjectName(QStringLiteral("tg-join-sheet"));
    QWidget* where = parent ? parent : this;
    const Theme& theme = Theme::of(where);
    const AppLocalizations l10n = AppLocalizations::of(where);
    channel_ = info_.kind == TelegramChatKind::channel;
    // The caller's word on whether the chat is public wins. Without it the link decides: one with
    // "/+" in it, such as a path of /+AbCd, counts as private, and one like /somename as public.
    // This only affects the kind line.
    const bool open = isPublic.value_or(!link_.contains(QStringLiteral("/+")));
    dressPopup(this, PopupPlace::bottom, theme.metrics.sheetTopRadius);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 27, 24, 20);
    column->setSpacing(0);
    auto* avatar = new Avatar(link_, info_.title, 90, info_.avatar, this, uses_.media);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    QFont titleFont = theme.text.headerTitle.font();
    titleFont.setBold(true);
    auto* title = sheetLabel(QStringLiteral("tg-join-title"), QString(), titleFont, theme.colors.text, this);
    // The text is set after the font, because eliding measures with the label's own metrics; a
    // title wider than 560 px ends in an ellipsis instead of widening the sheet further.
    title->setText(title->fontMetrics().elidedText(info_.title, Qt::ElideRight, 560));
    column->addWidget(title);
    column->addSpacing(4);
    column->addWidget(sheetLabel(QStringLiteral("tg-join-kind"), joinKindLine(l10n, info_, open),
                                 theme.text.rowSubtitle.font(), theme.colors.textSecondary, this));
    if (info_.about && !info_.about->isEmpty()) {
        column->addSpacing(12);
        auto* about = sheetLabel(QStringLiteral("tg-join-about"), *info_.about, theme.text.body.font(),
                                 theme.colors.text, this);
        about->setWordWrap(true);
        // At most six lines show; a longer description is cut off below them.
        about->setMaximumHeight(about->fontMetrics().lineSpacing() * 6);
        column->addWidget(about);
    }
    column->addSpacing(20);

    // Full width, 48 px, fully rounded, with a ring in place of its label while the join runs.
    auto* button = new AccentButton(info_.request ? l10n.text("tgmRequestToJoin")
                                    : channel_    ? l10n.text("tgmJoinChannel")
                                                  : l10n.text("tgmJoinGroup"),
                                    {48, AccentButton::kPill}, this);
    button->setObjectName(QStringLiteral("tg-join"));
    button->ring()->setObjectName(QStringLiteral("tg-join-progress"));
    connect(button, &QAbstractButton::clicked, this, &TelegramJoinSheet::join);
    button_ = button;
    column->addWidget(button);
    if (info_.request) {
        column->addSpacing(12);
        auto* note = sheetLabel(
            QStringLiteral("tg-join-request-info"),
            channel_ ? l10n.text("tgmThisChannelAcceptsNew")
                     : l10n.text("tgmThisGroupAcceptsNew"),
            theme.text.sectionNote.font(), theme.colors.textSecondary, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    errorLabel_ = sheetLabel(QStringLiteral("tg-join-error"), QString(), theme.text.body.font(), theme.colors.danger, this);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    column->addSpacing(8);
    column->addWidget(errorLabel_);
    setMinimumWidth(340);
}

TelegramJoinSheet::~TelegramJoinSheet() = default;

void TelegramJoinSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBottomSheet(p, size(), Theme::of(this));
}

void TelegramJoinSheet::showState() {
    button_->setBusy(busy_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    // The ring in place of the label must not narrow the sheet.
    const int keptWidth = width();
    // Comes after the button and label are set, since the new size follows from them. Only the
    // width is held: if a sheet 400 px wide would shrink to 360, it is put back to 400, while the
    // height may grow or shrink.
    adjustSize();
    if (width() < keptWidth) resize(keptWidth, height());
}

void TelegramJoinSheet::join() {
    // A second press during a join does nothing, nor does one after an outcome is kept. busy_ is
    // set in this method, not in the coroutine, so the guard holds as soon as the first press is
    // taken.
    if (busy_ || outcome_) return;
    busy_ = true;
    error_.reset();
    showState();
    tasks_.spawn(joining());
}

QCoro::Task<void> TelegramJoinSheet::joining() {
    // A copy in the coroutine's frame, so the callable and what it captured last through the wait
    // even if the work it starts refers back to them.
    JoinAction action = onJoin_;
    if (!action) {
        const TelegramJoinFlow flow =
            telegramJoinFlowOf(uses_.telegramGroups, uses_.chatList, uses_.clock, link_, account_);
        action = [flow]() { return flow.run(); };
    }
    try {
        auto running = tasks_.run(action());
        const JoinOutcome outcome = co_await std::move(running);
        // Stored before accept closes the dialog, because openTelegramLink reads the outcome from
        // the sheet; a sheet closed by reject leaves it empty.
        outcome_ = outcome;
        busy_ = false;
        accept();
    } catch (const ChatException& e) {
        // Without the route another press cannot help, so management is switched off for
        // everything and the sheet closes without an outcome.
        if (e.error() == ChatError::telegramNoRoute) {
            if (uses_.manage.switchOff) uses_.manage.switchOff(QString::fromLatin1(kManageOffAll));
            busy_ = false;
            reject();
            co_return;
        }
        // The refusal as it came; the button may be pressed again.
        busy_ = false;
        error_ = manageErrorText(AppLocalizations::of(this), e);
        showState();
    }
}

// ---- opening a link

bool isTelegramLink(const QUrl& url) {
    // Encoded the same way as in openTelegramLink, so both hand the parsers the same text and
    // agree on what is a link.
    const QString text = url.toString(QUrl::FullyEncoded);
    return telegramChatLink(text).has_value() || telegramBotLink(text).has_value();
}

QCoro::Task<bool> openTelegramLink(QWidget* context, ProviderContainer& container, QUrl url,
                                   std::optional<QString> account) {
    const QString uri = url.toString(QUrl::FullyEncoded);
    std::optional<QString> link = telegramChatLink(uri);
    if (!link)
        if (std::optional<TelegramBotLink> bot = telegramBotLink(uri)) link = bot->link;
    if (!link) co_return false;
    // With the key for everything in the set, the link is given up before the bridge is asked.
    if (container.read(telegramManageOffProvider).count(QString::fromLatin1(kManageOffAll))) co_return false;
    // The screen may be destroyed during a wait, so it is held weakly and tested again before use.
    QPointer<QWidget> screen = context;
    std::shared_ptr<BridgeController> telegram = container.read(telegramProvider);
    if (!telegram) co_return false;
    if (!telegram->view().status) {
        auto refreshing = telegram->refresh();
        co_await std::move(refreshing);
        if (!screen) co_return false;
    }
    const std::optional<BridgeStatus> status = telegram->view().status;
    if (!status) co_return false;
    // An account that matches no login falls back to the bridge's current one. With two logins and
    // no match, account becomes the current login's id; with a single login it stays as it was
    // passed, perhaps empty.
    std::optional<BridgeLogin> login = loginFor(*status, account.value_or(QString()));
    if (!login && status->current()) login = *status->current();
    if (!login) co_return false;
    // With several logins the bridge is told which one; with one it picks it.
    if (status->logins.size() > 1) account = login->id;

    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    std::optional<TelegramLinkInfo> info;
    try {
        auto checking = service->telegramGroups().telegramCheckLink(*link, account);
        info = co_await std::move(checking);
    } catch (const ChatException& e) {
        // Only a gone link is shown to the user and counts as handled; other chat errors leave the
        // link to the caller.
        if (e.error() != ChatError::telegramLinkGone) co_return false;
        if (screen) showManageError(screen, manageUses(container), QString::fromLatin1(kManageOffAll), e);
        co_return true;
    }
    // No answer at all, unlike an error, switches management off for everything, under the same
    // key that is tested at the start.
    if (!info) {
        manageUses(container).switchOff(QString::fromLatin1(kManageOffAll));
        co_return false;
    }
    if (!screen) co_return true;
    const bool listed = info->room && chatListed(*service, *info->room);
    // Bots come before the listed test, because a bot link may carry a start parameter or a group
    // request that opening the chat alone would drop.
    if (info->kind == TelegramChatKind::bot) {
        auto opening = openTelegramBot(screen, container, *info, account, *link);
        co_return co_await std::move(opening);
    }
    if (listed) {
        openChat(screen, container, *info->room, info->title);
        co_return true;
    }
    // There is nothing to join for a person or a chat already joined, and no listed room to open.
    if (info->kind == TelegramChatKind::user || info->joined) co_return false;

    // The empty action makes the sheet run its own flow, and the absent isPublic makes it judge by
    // the link.
    auto* sheet = new TelegramJoinSheet(telegramJoinSheetUses(container), *link, *info, account, {}, std::nullopt, screen);
    auto asking = openAndWait(sheet, [](TelegramJoinSheet& s) { return s.outcome(); });
    const std::optional<JoinOutcome> outcome = co_await std::move(asking);
    // No outcome means the sheet closed without a join; the link still counts as handled.
    if (!outcome || !screen) co_return true;
    const AppLocalizations l10n = AppLocalizations::of(screen);
    const bool channel = info->kind == TelegramChatKind::channel;
    switch (outcome->kind) {
    case JoinOutcome::Kind::opened: openChat(screen, container, outcome->room, info->title); break;
    case JoinOutcome::Kind::requested:
        manageBulletin(
            screen,
            l10n.text("tgmRequestToJoinSent") + QLatin1Char('\n') +
                (channel ? l10n.text("tgmJoinPendingChannel")
                         : l10n.text("tgmJoinPendingGroup")));
        break;
    case JoinOutcome::Kind::later:
        manageBulletin(screen, l10n.text("tgmTheChatWillAppear"));
        break;
    }
    co_return true;
}

QCoro::Task<bool> openTelegramBot(QWidget* context, ProviderContainer& container, TelegramLinkInfo info,
                                  std::optional<QString> account, QString link) {
    QPointer<QWidget> screen = context;
    if (!screen) co_return true;
    // A link that adds the bot to a group goes to the group picker, whatever
    // the parameter's value.
    if (info.startGroup) {
        auto adding = addBotToGroupFrom(screen, container, account,
                                        TelegramBotInfo::of(info.bot.value_or(nlohmann::json())), info.title);
        co_await std::move(adding);
        co_return true;
    }
    std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    // The answer may name a room that is not in the chat list; that counts as no chat too.
    if (!service || !info.room || !chatListed(*service, *info.room)) {
        // A bot without a chat gets its start screen.
        co_return openSection(screen, container, botStartSection(botStartLinkOf(info, link, account)));
    }
    // A listed bot chat opens, its START bar waiting with the link's parameter.
    knowBot(*container.notifier(telegramBotChatsProvider), *info.room,
            TelegramBotInfo::of(info.bot.value_or(nlohmann::json())));
    // Put before the chat opens, so the parameter is already there for the page.
    if (info.start) container.notifier(botStartParamsProvider)->put(*info.room, *info.start);
    openChat(screen, container, *info.room, info.title);
    co_return true;
}

QCoro::Task<bool> openLinkInApp(QWidget* context, ProviderContainer& container, QUrl url,
                                std::optional<QString> account) {
    // Held weakly before the first wait, since the page may be gone by the time the group link is
    // dealt with.
    QPointer<QWidget> screen = context;
    // A group link that openGroupLink does not take falls through to the Telegram test.
    if (groupLinkTokenOf(url)) {
        auto group = openGroupLink(context, container, url);
        if (co_await std::move(group)) co_return true;
    }
    if (!screen || !isTelegramLink(url)) co_return false;
    auto telegram = openTelegramLink(screen, container, url, std::move(account));
    co_return co_await std::move(telegram);
}

} // namespace tolm
