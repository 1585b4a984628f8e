/*
 * Lets the user pick people and sends them into a chat as one request. The screen owns the picks:
 * toggle changes picked_, and refresh copies the state to the count, the picker and the button, so
 * the picker can be thrown away and rebuilt when the chat list names another login. add starts the
 * adding coroutine, with busy_ barring a second send, and that ends in finished unless the send
 * failed. openTelegramAddMembers wires the page and pops it on either signal.
 */
#include "features/telegram_manage/telegram_add_members.h"

#include "base/registry/registry.h"
#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "features/groups/group_fab.h"
#include "features/telegram_manage/manage_labels.h"
#include "features/telegram_manage/run_manage.h"
#include "features/telegram_manage/telegram_missed.h"
#include "features/telegram_manage/telegram_people_picker.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tolm {

TelegramAddMembersScreen::TelegramAddMembersScreen(Uses uses, QString chatId, TelegramChatInfo info, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)), info_(std::move(info)) {
    setObjectName(QStringLiteral("tg-add-members"));
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(info_.kind == TelegramChatKind::channel
                                        ? l10n.text("tgmAddSubscribers")
                                        : l10n.text("tgmAddMembers"),
                                    this);
    connect(scaffold_, &GroupedScaffold::backRequested, this, &TelegramAddMembersScreen::backRequested);
    column->addWidget(scaffold_);
    body_ = new QWidget(scaffold_);
    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    count_ = new QLabel(body_);
    count_->setObjectName(QStringLiteral("tg-add-count"));
    const Theme& theme = Theme::of(this);
    count_->setFont(theme.text.rowSubtitle.font());
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, theme.colors.textSecondary);
    count_->setPalette(palette);
    count_->setContentsMargins(22, 0, 16, 6);
    inner->addWidget(count_);
    scaffold_->setBody(body_);
    done_ = new GroupFab(l10n.text("tgmDone"), Glyph::check, [this] { add(); });
    done_->setObjectName(QStringLiteral("tg-add-done"));
    scaffold_->setFab(done_);
    // The picker offers the people of the chat's own login, which the chat list tells.
    if (uses_.chatList.offered(ChatGroup::chatList)) {
        auto feed = uses_.chatList->watchChats();
        // Can run many times. The first delivery builds the picker even if it names no login,
        // later ones only when the login differs, so an unrelated chat-list change leaves the
        // picker alone. Deliveries of no login, then A, then A again build it twice, not three
        // times.
        chatsWatch_ = feed->listen([this, feed](const ChatRows& chats) {
            std::optional<QString> login;
            for (const ChatSummaryPtr& chat : chats)
                if (chat && chat->id == chatId_) login = chat->receiver;
            if (accountKnown_ && login == account_) return;
            accountKnown_ = true;
            account_ = login;
            makePicker();
        });
    }
    // If no delivery came during the subscription above, the picker starts without a known login.
    if (!picker_) makePicker();
    refresh();
}

// Members go in reverse order of declaration: tasks_ and chatsWatch_ first, while the picks, the
// uses and the pointers their code reads still exist.
TelegramAddMembersScreen::~TelegramAddMembersScreen() = default;

void TelegramAddMembersScreen::makePicker() {
    delete picker_;
    picker_ = new TelegramPeoplePicker({uses_.chatList}, account_, [this](const PickedPerson& p) { toggle(p); }, body_);
    static_cast<QVBoxLayout*>(body_->layout())->addWidget(picker_, 1);
    // A new picker knows no picks; picked_ outlives the old one and is handed over again.
    picker_->setPicked(picked_);
}

QString TelegramAddMembersScreen::countText() const {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // This text takes no number from kMaxInvitees, unlike the one below, where three picks fill
    // count with 3 and max with the limit.
    if (picked_.empty()) return l10n.text("tgmUpTo200");
    const QString n = QString::number(picked_.size());
    const QString max = QString::number(kMaxInvitees);
    return l10n.textWith("tgmPickedOfMax", {{"count", n}, {"max", max}});
}

void TelegramAddMembersScreen::toggle(const PickedPerson& person) {
    togglePicked(picked_, person, kMaxInvitees);
    // Runs whatever togglePicked did with the pick, so the picker's marks follow picked_ and not
    // the tap.
    refresh();
}

void TelegramAddMembersScreen::refresh() {
    count_->setText(countText());
    if (picker_) picker_->setPicked(picked_);
    done_->setVisible(!picked_.empty());
    done_->setBusy(busy_);
    done_->setEnabled(!busy_);
    scaffold_->setBusy(busy_);
}

void TelegramAddMembersScreen::add() {
    if (busy_ || picked_.empty() || !uses_.telegramGroups) return;
    // Set before the coroutine is spawned, so a second tap returns at the check above.
    busy_ = true;
    refresh();
    tasks_.spawn(adding());
}

QCoro::Task<void> TelegramAddMembersScreen::adding() {
    std::vector<TelegramPeerRef> refs;
    for (const PickedPerson& person : picked_) refs.push_back(person.ref);
    const std::size_t asked = refs.size();
    // Shared, because the action writes the result from inside runManage, which itself returns
    // only a bool.
    auto missed = std::make_shared<std::vector<TelegramMissed>>();
    GroupRef<TelegramGroupOps> groups = uses_.telegramGroups;
    const QString chatId = chatId_;
    // Takes copies and not this, so sending does not read the screen's fields.
    auto action = [groups, chatId, refs, missed]() -> QCoro::Task<void> {
        auto sending = groups->telegramAddMembers(chatId, refs, std::nullopt);
        *missed = co_await std::move(sending);
    };
    auto running = tasks_.run(runManage(this, uses_.manage, chatId, std::move(action)));
    const bool ok = co_await std::move(running);
    if (!ok) {
        busy_ = false;
        refresh();
        co_return;
    }
    if (!missed->empty()) {
        busy_ = false;
        refresh();
        auto telling = tasks_.run(showTelegramMissed(this, uses_.telegramGroups, *missed, chatId_));
        co_await std::move(telling);
    }
    // With 3 asked, 3 missed gives false and 2 missed gives true. When nobody was missed busy_ is
    // still set here, so add() cannot start again.
    Q_EMIT finished(missed->size() < asked);
}

TelegramAddMembersScreen::Uses telegramAddMembersUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceOrNoneProvider);
    TelegramAddMembersScreen::Uses uses;
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.manage = manageUses(container);
    return uses;
}

void openTelegramAddMembers(QWidget* from, ProviderContainer& container, const QString& chatId,
                            const TelegramChatInfo& info, std::function<void(bool)> done) {
    auto* screen = new TelegramAddMembersScreen(telegramAddMembersUses(container), chatId, info);
    QObject::connect(screen, &TelegramAddMembersScreen::backRequested, screen,
                     [screen] { PageStack::popPageOf(screen); });
    QObject::connect(screen, &TelegramAddMembersScreen::finished, screen, [screen, done](bool added) {
        PageStack::popPageOf(screen);
        if (done) done(added);
    });
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(screen, QStringLiteral("tg-add-members"), chatId);
        return;
    }
    // The screen is already built and connected, so the factory only hands it over and ignores the
    // widget it is offered.
    openSection(from, container, [screen](QWidget*) -> QWidget* { return screen; });
}

} // namespace tolm
