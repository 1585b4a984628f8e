/*
 * Shows the info page of one chat: a person's blocks for a direct chat, member blocks for a group.
 * Feeds write their latest value into the screen's fields and ask PageRebuild for a new pass,
 * which makes the app-bar buttons and the blocks above the shared media again from those fields.
 * The chat's details steer it all: until they arrive the page shows a busy ring, and an empty
 * delivery closes the page. User actions run as coroutines in one task scope, ask first where a
 * step is destructive, and leave the stored details alone, so a change shows once a feed delivers
 * it. The services come in through one bundle of uses, gathered for the same chat id the screen is
 * given.
 */
#include "features/chat_info/chat_info_screen.h"

#include "features/telegram_manage/telegram_members.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/chat_service_core.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/contact_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/shared_media_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/providers.h"
#include "widgets/copy_row.h"
#include "features/chat_info/edit_contact_screen.h"
#include "features/chat_info/member_list_view.h"
#include "features/chat_info/shared_media_section.h"
#include "data/telegram/bot_chat_store.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/timeline_ops.h"
#include "features/chat_info/bot_profile_section.h"
#include "features/telegram_manage/bot_groups.h"
#include "features/groups/new_group_screens.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_info.h"
#include "features/media/media_providers.h"
#include "features/media/media_slots.h"
#include "features/media/message_pictures.h"
#include "features/media/viewer_opener.h"
#include "features/telegram_manage/member_actions.h"
#include "features/telegram_manage/telegram_join.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/busy_ring.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/glyphs.h"
#include "widgets/link_opener.h"
#include "widgets/mute_menu.h"
#include "widgets/page_rebuild.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/icon_square.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/row_glyph.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/settings_kit/section_header.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/group_text.h"
#include "widgets/texts/mute_text.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace tolm {

namespace {

// A button of the direct view's action row: the icon over a one-line label,
// on the card colour, radius 12.
class InfoActionButton final : public QAbstractButton {
public:
    // The label is kept as the button's own text, which paintEvent reads back. The expanding width
    // lets the buttons of one row share its width, while the height stays fixed and scaled.
    InfoActionButton(Glyph glyph, QString label, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
        setText(std::move(label));
        setCursor(Qt::PointingHandCursor);
        setScaledFixedHeight(this, kChatInfoMetrics.header.actionHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    Glyph glyph() const { return glyph_; }

protected:
    // Draws everything itself, so nothing of the platform's button style shows. Top to bottom in
    // app pixels: 8 free, 28 for the icon's box, 2 free, then 20 for the label, which ends at 58.
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        // The button's measures are app pixels, k window pixels each.
        const double k = theme.metrics.scale;
        p.drawRoundedRect(QRectF(rect()), 12 * k, 12 * k);
        // The pressed tint goes over the card with the same rectangle and radius, so it does not
        // show outside the rounded corners. It comes before the icon and label, which keep their
        // full colour.
        if (isDown()) {
            p.setBrush(theme.colors.splash);
            p.drawRoundedRect(QRectF(rect()), 12 * k, 12 * k);
        }
        paintGlyph(p, QRectF(0, 8 * k, width(), 28 * k), glyph_, theme.colors.accent, 24 * k);
        const TextStyle style = theme.text.actionButtonLabel;
        p.setFont(style.font());
        p.setPen(theme.colors.accent);
        // The text is elided to the same width as its rectangle, 4 app pixels free at each side.
        // At a scale of 1.5 and a width of 150, both get 150 - 12 = 138 window pixels.
        p.drawText(QRectF(4 * k, 38 * k, width() - 8 * k, 20 * k), Qt::AlignCenter,
                   QFontMetricsF(style.font()).elidedText(text(), Qt::ElideRight, width() - 8 * k));
    }

private:
    Glyph glyph_;
};

// Picks the icon by the entry's key, so a new menu key needs a line here to get its own. Keys
// without a line, such as the block and unblock entries, get person_off.
Glyph menuGlyphOf(const QString& key) {
    if (key == QLatin1String("profile-menu-edit")) return Glyph::edit;
    if (key == QLatin1String("profile-menu-delete")) return Glyph::delete_outline;
    if (key == QLatin1String("member-remove")) return Glyph::remove_circle_outline;
    if (key == QLatin1String("member-promote")) return Glyph::star_border;
    if (key == QLatin1String("member-restrict")) return Glyph::lock;
    return Glyph::person_off;
}

// Shows the entries as a modal popup and returns the chosen key, or nothing when the popup closes
// without a choice. exec() holds this function until then, which is why the handlers may refer to
// the local menu and chosen.
std::optional<QString> popupEntries(QWidget* parent, const std::vector<InfoMenuEntry>& entries, QRect at) {
    PopupMenuFrame menu(parent);
    menu.setObjectName(QStringLiteral("info-menu-popup"));
    std::optional<QString> chosen;
    const Theme& theme = Theme::of(parent);
    for (const InfoMenuEntry& entry : entries) {
        PopupMenuRow* row = menu.addRow(entry.key, menuGlyphOf(entry.key), entry.text,
                                        entry.danger ? std::optional<QColor>(theme.colors.danger) : std::nullopt);
        QObject::connect(row, &QPushButton::clicked, &menu, [&menu, &chosen, key = entry.key] {
            // The key is stored before accept() ends exec(), since the function returns chosen
            // right after it.
            chosen = key;
            menu.accept();
        });
    }
    menu.placeAt(at);
    menu.exec();
    return chosen;
}

QRect globalRectOf(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

} // namespace

QString chatInfoMemberCount(const QWidget* where, std::int64_t joined) {
    return AppLocalizations::of(where).plural("chatInfoMembers", joined);
}

// Gathers what the page needs for one chat. Several callbacks keep a reference to the container,
// so the container must outlive every screen that holds the result. The two Telegram info sources
// are bound to chatId, so the result belongs to a screen made for the same chat.
ChatInfoUses chatInfoUsesOf(ProviderContainer& container, const QString& chatId) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    ChatInfoUses uses;
    uses.groups = groupRef<GroupOps>(service, &ChatService::groups);
    uses.stories = profileStoriesUsesOf(container);
    uses.storiesGrid = [&container](const StoryAuthorKey& author) {
        return new ProfileStoriesGrid(profileStoriesGridUsesOf(container, author, false), author, false);
    };
    uses.contacts = groupRef<ContactOps>(service, &ChatService::contacts);
    uses.blocking = groupRef<BlockingOps>(service, &ChatService::blocking);
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.directory = groupRef<DirectoryOps>(service, &ChatService::directory);
    uses.mutes = groupRef<MuteOps>(service, &ChatService::mutes);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.sharedMedia = groupRef<SharedMediaOps>(service, &ChatService::sharedMedia);
    uses.telegramGroups = groupRef<TelegramGroupOps>(service, &ChatService::telegramGroups);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.clock = container.read(clockProvider);
    uses.thumbnails = container.read(thumbnailCacheProvider);
    uses.mediaPolicy = watched(container, mediaPolicyProvider);
    uses.viewers = container.read(viewerOpenerProvider);
    uses.fileOpener = container.read(fileOpenerProvider);
    uses.linkOpener = container.read(linkOpenerProvider);
    uses.telegramInfo = watched(container, telegramChatInfoProvider(chatId));
    uses.managedInfo = watched(container, managedTelegramInfoProvider(chatId));
    uses.openSection = paneOpenersOf(container).section;
    uses.openLink = [&container](QWidget* context, QUrl url, std::optional<QString> account) {
        return openLinkInApp(context, container, std::move(url), std::move(account));
    };
    uses.senderProfile = [&container](QPointer<QWidget> from, QString id, QString name, QString userId,
                                      std::optional<QString> avatar) {
        return openSenderProfile(std::move(from), container, std::move(id), std::move(name), std::move(userId),
                                 std::move(avatar));
    };
    uses.memberMenu = [&container](QPointer<QWidget> row, QString id, TelegramChatInfo info, TelegramMember member,
                                   MemberMenuChoose choose) {
        return showTelegramMemberMenu(std::move(row), container, std::move(id), std::move(info), std::move(member),
                                      std::move(choose));
    };
    uses.membersSection = [&container](const QString& id, QWidget* parent) {
        return new TelegramMembersSection(telegramMembersUses(container), id, parent);
    };
    uses.calls = callEntryOf(container);
    uses.bots = BotStartUses{groupRef<TelegramBotOps>(service, &ChatService::telegramBots),
                             groupRef<TimelineOps>(service, &ChatService::timeline), botChatsRefOf(container)};
    uses.addBotToGroup = [&container](QWidget* from, std::optional<QString> account, TelegramBotInfo bot,
                                      QString label) {
        return addBotToGroupFrom(from, container, std::move(account), std::move(bot), std::move(label));
    };
    return uses;
}

// Sets up the lasting parts first (scaffold, list, shared media), then the feeds, and builds the
// content last. Each feed is watched only if its service group is offered; without it the field
// keeps its starting value and the blocks that depend on it stay out.
ChatInfoScreen::ChatInfoScreen(ChatInfoUses uses, QString chatId, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("chat-info-screen"));
    // The menu is held in a replaceable function, and the person menu and the member menus both go
    // through it. The default opens the popup and returns when it has closed.
    chooseMenu = [this](const std::vector<InfoMenuEntry>& entries, QRect at) { return popupEntries(this, entries, at); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(QString(), this);
    column->addWidget(scaffold_);
    // On a page stack this removes this one page. A screen that stands outside a stack has nothing
    // to pop and hides itself instead.
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    actions_ = new QWidget(scaffold_);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 5, 0);
    actionRow->setSpacing(0);
    scaffold_->addAction(actions_);

    list_ = new GroupedList(scaffold_);
    top_ = list_->add(new QWidget(list_));
    topColumn_ = new QVBoxLayout(top_);
    topColumn_->setContentsMargins(0, 0, 0, 0);
    topColumn_->setSpacing(0);
    // The section is a sibling of top_ and not one of its children, so emptying topColumn_ in a
    // rebuild leaves it and what it has read in place.
    shared_ = list_->add(new SharedMediaSection(uses_.sharedMedia, uses_.clock, chatId_, list_, list_));
    auto* bottom = list_->add(new QWidget(list_));
    setScaledFixedHeight(bottom, 16);
    scaffold_->setBody(list_);
    // Pictures need both the thumbnail cache and the media operations. The policy is asked for
    // through a function, so a changed policy counts for later pictures without making this object
    // again.
    if (uses_.thumbnails && uses_.media.offered(ChatGroup::media)) {
        pictures_ = new MessagePictures(*uses_.media, *uses_.thumbnails, chatId_,
                                        [this] { return uses_.mediaPolicy ? uses_.mediaPolicy() : MediaPolicy{}; },
                                        this);
        shared_->setPictures(pictures_);
    }
    shared_->onOpenMedia = [this](const ChatMessagePtr& m) { openMedia(m); };
    shared_->onOpenFile = [this](const ChatMessagePtr& m) { openFile(m); };
    shared_->onOpenLink = [this](const QString& link) {
        // The app's own group links and Telegram links open inside; the rest outside.
        tasks_.spawn([](QPointer<ChatInfoScreen> self, QUrl url) -> QCoro::Task<void> {
            if (!self) co_return;
            // The chat's account goes along with the link, so that a link opened in the app can be
            // handled for the account this chat belongs to.
            std::optional<QString> account = accountOfChat(self->uses_.chatList, self->chatId_);
            if (self->uses_.openLink) {
                auto inApp = self->uses_.openLink(self, url, std::move(account));
                // True means the link was dealt with inside the app. The page may be gone after
                // the wait, so self is tested again before its link opener is used; on false the
                // link goes to that opener.
                if (co_await std::move(inApp) || !self) co_return;
            }
            if (auto opener = self->uses_.linkOpener) opener->open(url);
        }(this, QUrl(link)));
    };

    // Feed handlers ask with later(); the constructor and rebuildNow() use now(). All of them end
    // in the same rebuild(), which reads the fields and takes no arguments.
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    if (uses_.contacts.offered(ChatGroup::contacts)) {
        contactsFeed_ = uses_.contacts->watchContactNames();
        contactsWatch_ = contactsFeed_->listen([this](const std::map<QString, ContactName>& names) {
            // An unchanged delivery stops here; otherwise each one would drop the profile and ask
            // the service for it again.
            if (names == contacts_) return;
            contacts_ = names;
            // A new name may come with a new picture: the profile is asked again.
            profile_.reset();
            // loadPerson returns early for an id it has already asked for, so this must be cleared
            // too, or the next rebuild would not fetch the profile again.
            profileAskedFor_.reset();
            rebuild_->later();
        });
    }
    if (uses_.calls.offered() && uses_.chatList.offered(ChatGroup::chatList)) {
        callChatsFeed_ = uses_.chatList->watchChats();
        callChatsWatch_ = callChatsFeed_->listen([this](const ChatRows& rows) {
            // Stays false when the list does not hold this chat, so the call buttons go away if
            // its row disappears.
            bool callable = false;
            for (const auto& row : rows) {
                if (!row || row->id != chatId_) continue;
                callable = uses_.calls.canCall(*row);
                break;
            }
            // The feed delivers the whole list. Comparing the answer keeps changes in other chats'
            // rows from rebuilding this page.
            if (callable == callable_) return;
            callable_ = callable;
            rebuild_->later();
        });
    }
    if (uses_.blocking.offered(ChatGroup::blocking)) {
        blockedFeed_ = uses_.blocking->watchBlockedUsers();
        blockedWatch_ = blockedFeed_->listen([this](const std::set<QString>& blocked) {
            blocked_ = blocked;
            rebuild_->later();
        });
    }
    if (uses_.groups.offered(ChatGroup::groups)) {
        // Most of the page hangs on this feed: without it details_ stays empty and the page
        // remains on its loading box.
        detailsFeed_ = uses_.groups->watchChatDetails(chatId_);
        detailsWatch_ = detailsFeed_->listen([this](const std::optional<ChatDetails>& details) {
            if (!details) {
                // Cleared before the page closes, so handlers that still run find no details and
                // return at their first test.
                details_.reset();
                // The chat is gone (or was never joined): back to the root page, once.
                closePage();
                return;
            }
            // The first delivery brings the starting state and is no change, so the members
            // section is told from the second one on.
            const bool later = detailsSeen_;
            detailsSeen_ = true;
            // Must be set before the two calls below, as both followPartner() and
            // askTelegramInfo() read details_. They run on each delivery and return early when
            // there is nothing new to follow.
            details_ = details;
            if (later && tgMembers_) tgMembers_->detailsChanged();
            followPartner();
            askTelegramInfo();
            rebuild_->later();
        },
        [this](std::exception_ptr error) {
            // A refused read of the chat (its members among it): told, and the page stays as it was.
            try {
                std::rethrow_exception(error);
            } catch (const ChatException& failure) {
                showInfoError(this, failure);
            } catch (...) {
                showInfoError(this, ChatException(ChatError::unknown));
            }
        });
    }
    // Started after its callbacks and pictures are in place, so the first items it shows can
    // already use them.
    shared_->start();
    rebuild_->now();
}

// The coroutines here mostly hold the screen as a plain pointer and wait through tasks_.run, so
// they must be cancelled before the fields they use are destroyed.
ChatInfoScreen::~ChatInfoScreen() { tasks_.cancel(); }

void ChatInfoScreen::rebuildNow() { rebuild_->now(); }

void ChatInfoScreen::closePage() {
    // Two paths can lead here for one event: leave() closes the page after its request succeeds,
    // and the details feed closes it when the chat is gone. The flag lets just the first of them
    // pop the stack.
    if (closed_) return;
    closed_ = true;
    if (PageStack* stack = PageStack::of(this)) {
        // Goes back to the first page of the stack, unlike the back button, which pops one page.
        // Pages lying between may belong to the chat that is gone.
        stack->popToFirst();
        return;
    }
    hide();
}

QString ChatInfoScreen::titleOf() const {
    if (details_ && !details_->title.isEmpty()) return details_->title;
    return AppLocalizations::of(this).text("chatUntitled");
}

// Takes the first name there is: the user's own contact name, then the profile's name, then the
// chat title. A partner saved as "Ann" whose profile says "Anna K" is shown as "Ann"; once the
// contact is deleted, "Anna K" is shown.
QString ChatInfoScreen::partnerName() const {
    if (details_ && details_->partnerId) {
        const auto it = contacts_.find(*details_->partnerId);
        if (it != contacts_.end()) return it->second.full();
    }
    if (profile_ && !profile_->name.isEmpty()) return profile_->name;
    return titleOf();
}

// Keeps presence and identity tied to the current partner. A group counts as having no partner, so
// a chat that is not direct drops whatever was followed before.
void ChatInfoScreen::followPartner() {
    const std::optional<QString> partner =
        details_ && details_->isDirect ? details_->partnerId : std::optional<QString>();
    // Details arrive again for changes such as muting. Without this test each of them would clear
    // the presence line and subscribe anew.
    if (partner == watchedPartner_) return;
    watchedPartner_ = partner;
    // The old partner's values are dropped at once, so they are not shown under the new partner
    // while the new answers are on their way.
    presence_.reset();
    identity_.reset();
    presenceWatch_ = {};
    presenceFeed_.reset();
    if (!partner) return;
    // Presence and directory identity are asked for just on the app's own network. For a bridged
    // partner directBlocks shows a fixed last-seen text instead.
    const bool own = details_->network == ChatNetwork::vantor;
    if (own && uses_.profile.offered(ChatGroup::profile)) {
        presenceFeed_ = uses_.profile->watchPresence(*partner);
        presenceWatch_ = presenceFeed_->listen([this](const std::optional<UserPresence>& presence) {
            presence_ = presence;
            rebuild_->later();
        });
    }
    if (own && uses_.directory.offered(ChatGroup::directory)) {
        tasks_.spawn([](ChatInfoScreen* self, QString userId) -> QCoro::Task<void> {
            try {
                auto asking = self->uses_.directory->getIdentities({userId});
                const auto found = co_await self->tasks_.run(std::move(asking));
                const auto it = found.find(userId);
                // The partner may have changed during the wait; an answer for the former one must
                // not fill the username and id rows.
                if (it != found.end() && self->watchedPartner_ == userId) {
                    self->identity_ = it->second;
                    self->rebuild_->later();
                }
            } catch (const ChatException&) {
                // No directory answer: no username or id rows.
            }
        }(this, *partner));
    }
}

void ChatInfoScreen::askTelegramInfo() {
    // The bridge's view of a Telegram group (or the service's of an own group): counts, link, description.
    if (telegramAsked_ || !details_ || details_->isDirect || !uses_.telegramGroups.offered(ChatGroup::telegramGroups))
        return;
    if (details_->network != ChatNetwork::telegram && details_->network != ChatNetwork::vantor) return;
    // Set after the tests above and not before them, so a call that came too early, without
    // details, leaves the way open for a later delivery to start the watches.
    telegramAsked_ = true;
    // The bridge's view of the chat, asked once through the shared cache;
    // managing the chat is offered while the bridge lets the user manage it.
    telegramWatch_ = uses_.telegramInfo.follow([this](const AsyncValue<std::optional<TelegramChatInfo>>& value) {
        // Two layers: the outer is empty while there is no answer, the inner when the answer holds
        // no info. In both cases the info shown so far is kept.
        if (!value.value() || !*value.value()) return;
        telegramInfo_ = **value.value();
        rebuild_->later();
    });
    managedWatch_ = uses_.managedInfo.follow([this](const std::optional<TelegramChatInfo>& info) {
        // Taken over even when empty, unlike telegramInfo_ above: when the user may no longer
        // manage the chat, the edit button has to go.
        managed_ = info;
        rebuild_->later();
    });
}

// Called from every rebuild of the direct view, and its answer asks for a rebuild itself. The
// remembered id breaks that circle: the second call for the same person returns at once.
void ChatInfoScreen::loadPerson(const QString& userId) {
    if (profileAskedFor_ == userId || !uses_.profile.offered(ChatGroup::profile)) return;
    // Marked before the request starts, so rebuilds during the wait do not send a second one.
    profileAskedFor_ = userId;
    tasks_.spawn([](ChatInfoScreen* self, QString id) -> QCoro::Task<void> {
        try {
            auto asking = self->uses_.profile->getProfile(id);
            UserProfile profile = co_await self->tasks_.run(std::move(asking));
            // Between asking and answering, a contact change may have cleared the id or another
            // partner may have taken its place; such an answer is dropped.
            if (self->profileAskedFor_ != id) co_return;
            self->profile_ = std::move(profile);
            self->rebuild_->later();
        } catch (const ChatException&) {
            // The header keeps the contact name or the chat title; not asked again.
        }
    }(this, userId));
}

// Waits for a request and turns its outcome into a yes or no: a ChatException is shown on the page
// and gives false, while any other exception passes through to the caller. Callers use the result
// to do their follow-up, such as closing the page, after a success alone.
QCoro::Task<bool> ChatInfoScreen::run(QCoro::Task<void> action) {
    QPointer<ChatInfoScreen> guard = this;
    try {
        co_await tasks_.run(std::move(action));
    } catch (const ChatException& error) {
        if (guard) showInfoError(guard, error);
        co_return false;
    }
    co_return true;
}

// Builds the menu from the current state. A bridged partner who is not a contact gets just the
// edit entry; a blocked contact on the app's own network gets edit, unblock and delete. rebuild()
// also calls this to decide whether the menu button is shown.
std::vector<InfoMenuEntry> ChatInfoScreen::personMenuEntries() const {
    std::vector<InfoMenuEntry> entries;
    if (!details_ || !details_->partnerId) return entries;
    const AppLocalizations l10n = AppLocalizations::of(this);
    const QString& partner = *details_->partnerId;
    const bool bridged = details_->network != ChatNetwork::vantor;
    entries.push_back({QStringLiteral("profile-menu-edit"), l10n.text("chatInfoEditContact"), false});
    if (!bridged && uses_.blocking.offered(ChatGroup::blocking)) {
        if (blocked_.contains(partner))
            entries.push_back({QStringLiteral("profile-menu-unblock"), l10n.text("chatInfoUnblock"), false});
        else
            entries.push_back({QStringLiteral("profile-menu-block"), l10n.text("chatInfoBlock"), false});
    }
    if (contacts_.contains(partner))
        entries.push_back({QStringLiteral("profile-menu-delete"), l10n.text("chatInfoDeleteContact"), true});
    return entries;
}

void ChatInfoScreen::openPersonMenu(QRect at) {
    const std::vector<InfoMenuEntry> entries = personMenuEntries();
    if (entries.empty() || !chooseMenu) return;
    // The default menu keeps events running while it is open, so details and contacts can change
    // before the choice comes back. runPersonEntry therefore checks details_ again.
    const std::optional<QString> chosen = chooseMenu(entries, at);
    if (chosen) runPersonEntry(*chosen);
}

void ChatInfoScreen::runPersonEntry(const QString& key) {
    if (!details_ || !details_->partnerId) return;
    // A copy, since details_ may be replaced while a question is open or a request runs.
    const QString partner = *details_->partnerId;
    if (key == QLatin1String("profile-menu-edit")) {
        tasks_.spawn(editContact());
    } else if (key == QLatin1String("profile-menu-delete")) {
        tasks_.spawn([](ChatInfoScreen* self, QString id) -> QCoro::Task<void> {
            auto deleting = deleteContact(self, self->uses_.contacts, id);
            co_await self->tasks_.run(std::move(deleting));
        }(this, partner));
    } else if (key == QLatin1String("profile-menu-block") || key == QLatin1String("profile-menu-unblock")) {
        const bool block = key == QLatin1String("profile-menu-block");
        tasks_.spawn([](ChatInfoScreen* self, QString id, QString name, bool blocking) -> QCoro::Task<void> {
            const AppLocalizations l10n = AppLocalizations::of(self);
            // Blocking is confirmed first; unblocking goes straight to the request.
            if (blocking) {
                ConfirmOptions options;
                options.confirmKey = QStringLiteral("block-confirm");
                options.destructive = true;
                auto asking = confirm(self, l10n.text("chatInfoBlockAction"),
                                      l10n.textWith("chatInfoBlockQuestion", {{"name", name}}), options);
                const bool yes = co_await self->tasks_.run(std::move(asking));
                if (!yes) co_return;
            }
            // blocked_ is not touched here. The blocked-users feed delivers the new set, and the
            // rebuild after it turns the menu entry round.
            auto changing = self->uses_.blocking->setBlocked(id, blocking);
            co_await self->run(std::move(changing));
        }(this, partner, partnerName(), block));
    }
}

QCoro::Task<void> ChatInfoScreen::editContact() {
    if (!details_ || !details_->partnerId) co_return;
    const QString partner = *details_->partnerId;
    const auto it = contacts_.find(partner);
    const bool saved = it != contacts_.end();
    // A saved contact is edited as it was saved. For anyone else the form starts from the name on
    // the page, split into its parts, and saved tells the form which of the two it is.
    const ContactName initial = saved ? it->second : splitShownName(partnerName());
    auto* page = new EditContactScreen(uses_.contacts, partner, initial, saved);
    if (PageStack* stack = PageStack::of(this)) {
        stack->push(page, QStringLiteral("edit-contact"), partner);
    } else {
        // Without a page stack the form is laid over this screen as its child, in the size the
        // screen has now.
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
    }
    co_return;
}

// Sends the mute choice for this chat, telling the service whether it is direct. With quiet set, a
// success gives no snack; a failure is still shown, because run() reports it.
QCoro::Task<void> ChatInfoScreen::mute(MuteChoice choice, bool quiet) {
    if (!details_ || !uses_.mutes) co_return;
    auto muting = uses_.mutes->muteChat(chatId_, choice, details_->isDirect);
    const bool done = co_await run(std::move(muting));
    if (done && !quiet) showInfoSnack(this, muteBulletinText(AppLocalizations::of(this), choice));
}

void ChatInfoScreen::openMuteMenu(QRect at) {
    if (!details_) return;
    // The muted state is passed as a value read when the menu opens. Closing the menu without a
    // choice sends nothing.
    tasks_.spawn([](ChatInfoScreen* self, QRect rect, bool muted) -> QCoro::Task<void> {
        MuteMenuInputs inputs;
        inputs.muted = muted;
        auto asking = showMuteMenu(self, rect, inputs);
        const std::optional<MuteChoice> choice = co_await self->tasks_.run(std::move(asking));
        if (choice) co_await self->mute(*choice, false);
    }(this, at, details_->muted));
}

// The member is taken by value: the row it came from may be rebuilt away while the question is
// open. The right to remove is tested again here, as the details may have changed since the menu
// was built.
QCoro::Task<void> ChatInfoScreen::removeMember(ChatMember member) {
    if (!details_ || !details_->canRemove(member)) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("member-remove-confirm");
    options.destructive = true;
    auto asking = confirm(this, l10n.text("chatInfoRemoveAction"),
                          l10n.textWith("chatInfoRemoveQuestion", {{"name", member.name}}), options);
    const bool yes = co_await tasks_.run(std::move(asking));
    if (!yes) co_return;
    auto removing = uses_.groups->removeMember(chatId_, member.userId);
    co_await run(std::move(removing));
}

QCoro::Task<void> ChatInfoScreen::leave() {
    if (!details_) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    ConfirmOptions options;
    options.confirmKey = QStringLiteral("leave-confirm");
    options.destructive = true;
    // The extra line depends on the chat's network, as leaving a bridged group can need its own
    // explanation.
    options.detail = bridgeLeaveGroupExplain(l10n, details_->network);
    auto asking = confirm(this, l10n.text("chatInfoLeaveAction"), l10n.text("chatInfoLeaveQuestion"), options);
    const bool yes = co_await tasks_.run(std::move(asking));
    if (!yes) co_return;
    auto leaving = uses_.groups->leaveChat(chatId_);
    // The page closes after a successful request alone; when leaving is refused the error is shown
    // and the page stays.
    if (co_await run(std::move(leaving))) closePage();
}

// Asks for a new name of at most 64 characters. A cancelled prompt, an empty name or the unchanged
// name sends no request: for a group called "Team", answering "Team" ends here. The title on the
// page changes when the details feed brings it.
QCoro::Task<void> ChatInfoScreen::rename() {
    if (!details_) co_return;
    const QString current = details_->title;
    PromptOptions options;
    options.initial = current;
    options.maxLength = 64;
    auto asking = promptText(this, AppLocalizations::of(this).text("chatInfoGroupName"), options);
    const std::optional<QString> name = co_await tasks_.run(std::move(asking));
    if (!name || name->isEmpty() || *name == current) co_return;
    auto renaming = uses_.groups->renameChat(chatId_, *name);
    co_await run(std::move(renaming));
}

void ChatInfoScreen::openMedia(const ChatMessagePtr& message) {
    if (!message || !window() || !uses_.media) return;
    auto viewers = uses_.viewers;
    if (!viewers) return;
    ImageViewerOpen open = ImageViewerOpen::at(chatId_, message);
    // The viewer pages on from what the grid has read, not from the chat's
    // loaded messages alone.
    const SharedReading& reading = shared_->mediaReading();
    // Hands the viewer the items read so far, the point to read on from and whether the end was
    // reached, so it does not start its own reading from the beginning.
    open.seed = ViewerSeed{reading.items, reading.next, reading.done};
    viewers->open(std::move(open), window());
}

// Downloads the attachment first and opens the resulting local path after that. If the download
// fails, the error is shown and nothing is opened.
void ChatInfoScreen::openFile(const ChatMessagePtr& message) {
    if (!message || !uses_.media.offered(ChatGroup::media)) return;
    tasks_.spawn([](ChatInfoScreen* self, ChatMessagePtr m) -> QCoro::Task<void> {
        QString path;
        try {
            auto downloading = self->uses_.media->downloadAttachment(self->chatId_, m->id);
            path = co_await self->tasks_.run(std::move(downloading));
        } catch (const ChatException& error) {
            showInfoError(self, error);
            co_return;
        }
        if (auto opener = self->uses_.fileOpener) {
            // A message without attachment data passes no type, which leaves the choice to the
            // opener.
            auto opening = opener->open(path, m->attachment ? m->attachment->mimeType : std::nullopt);
            co_await self->tasks_.run(std::move(opening));
        }
    }(this, message));
}

// ---- building

void ChatInfoScreen::rebuild() {
    // Runs in three steps: the title, the app-bar button with its placing, then the blocks above
    // the shared media. It removes the old widgets each time, so no pointer to a button or row
    // made here may be kept across a rebuild.
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool direct = details_ && details_->isDirect;
    const bool partner = direct && details_->partnerId;
    // A direct chat shows its name in the header below, so the bar stays blank. Before the details
    // arrive the chat does not count as direct, and the general title is shown.
    scaffold_->setTitle(direct || partner ? QString() : l10n.text("chatInfoTitle"));

    // App-bar actions: the person menu, or the rename button of a group.
    auto* row = static_cast<QHBoxLayout*>(actions_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deleted later and not at once, because a rebuild may be set off from a click on one
            // of these very buttons. The layout item itself is ours after takeAt and is freed
            // right here.
            w->deleteLater();
        }
        delete item;
    }
    // At most one button comes out of this chain. A group the user may both manage and rename gets
    // the edit page's button, because that test comes first.
    if (partner && !personMenuEntries().empty()) {
        auto* more = new GlyphButton(Glyph::more_vert, [](const Theme& theme) { return theme.colors.headerIcon; },
                                     actions_);
        more->setObjectName(QStringLiteral("profile-more"));
        more->setToolTip(l10n.text("chatInfoMore"));
        connect(more, &QToolButton::clicked, this, [this, more] { openPersonMenu(globalRectOf(more)); });
        row->addWidget(more);
    } else if (details_ && !direct && managed_ && telegramEditOffered(*managed_)) {
        auto* edit = new GlyphButton(Glyph::edit, [](const Theme& theme) { return theme.colors.headerIcon; }, actions_);
        edit->setObjectName(QStringLiteral("info-edit"));
        edit->setToolTip(l10n.text("chatInfoEdit"));
        connect(edit, &QToolButton::clicked, this, [this] {
            if (uses_.openSection) uses_.openSection(this, Section{SectionKind::telegramEdit, chatId_});
        });
        row->addWidget(edit);
    } else if (details_ && !direct && details_->canRename) {
        auto* edit = new GlyphButton(Glyph::edit, [](const Theme& theme) { return theme.colors.headerIcon; }, actions_);
        edit->setObjectName(QStringLiteral("info-rename"));
        edit->setToolTip(l10n.text("chatInfoEditName"));
        connect(edit, &QToolButton::clicked, this, [this] { tasks_.spawn(rename()); });
        row->addWidget(edit);
    }
    // The bar places its actions by their size when it is resized. A new
    // button shows only a turn later by itself, and a layout sizes hidden
    // widgets as nothing: shown first, or the bar keeps no room for them.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget()) w->show();
    row->activate();
    // The size is fixed to what the new button needs, the row's right margin included; the bar
    // goes by this size.
    actions_->setFixedSize(row->sizeHint());
    if (QLayout* outer = actions_->parentWidget() ? actions_->parentWidget()->layout() : nullptr) {
        outer->invalidate();
        outer->activate();
    }
    // The scaffold's own size has not changed, so Qt would send no resize. This event, with equal
    // old and new sizes and delivered at once, makes the bar place its actions again.
    QResizeEvent relayout(scaffold_->size(), scaffold_->size());
    QApplication::sendEvent(scaffold_, &relayout);

    // The blocks above the shared media, made anew; the section keeps its readings.
    members_ = nullptr;
    // The Telegram members keep their pages: taken out before the blocks go.
    if (tgMembers_) {
        tgMembers_->hide();
        // The page holds the section in between. As a child of the old box it would be deleted
        // along with it; groupBlocks() moves it into the new box and shows it again.
        tgMembers_->setParent(this);
    }
    // There is one box at most, and deleting it takes all the rows inside along.
    while (QLayoutItem* item = topColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // No details yet: a box with a minimum height, so the ring has room of its own above the
    // shared media.
    if (!details_) {
        auto* box = new QWidget(top_);
        box->setObjectName(QStringLiteral("info-loading"));
        box->setMinimumHeight(scaledPixels(this, 240));
        auto* centre = new QVBoxLayout(box);
        centre->addWidget(new BusyRing(box), 0, Qt::AlignCenter);
        topColumn_->addWidget(box);
        return;
    }
    topColumn_->addWidget(direct ? directBlocks(top_) : groupBlocks(top_));
}

// The author is known once the chat list holds this chat, which may be after the first rebuild.
// Each rebuild offers it again, and the first one with an author makes the grid.
void ChatInfoScreen::offerStories(const std::optional<StoryAuthorKey>& author) {
    // One grid for the page's life: the header is built again on every change.
    if (!author || !uses_.storiesGrid || !shared_ || shared_->stories()) return;
    shared_->setStories(uses_.storiesGrid(*author));
}

// Makes the blocks of a direct chat, from the header down to the bot's part. The reference d is
// for building alone: callbacks that run later copy their values or read details_ anew, since the
// details can be replaced in the meantime.
QWidget* ChatInfoScreen::directBlocks(QWidget* parent) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const ChatDetails& d = *details_;
    const bool bridged = d.network != ChatNetwork::vantor;
    if (d.partnerId) loadPerson(*d.partnerId);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The profile's picture comes first; until it is loaded, or if the person has none, the chat's
    // own picture stands in.
    const std::optional<QString> picture = profile_ && profile_->avatar ? profile_->avatar : d.avatar;
    const std::shared_ptr<const ChatSummary> listed = listedChat(uses_.chatList, chatId_);
    const std::optional<StoryAuthorKey> author = listed ? chatStoryAuthor(*listed) : std::nullopt;
    offerStories(author);
    QWidget* avatar = withProfileStoriesRing(
        uses_.stories, author, kChatInfoMetrics.header.avatar,
        // Kept by the ring, which makes the avatar again: values only.
        [id = d.partnerId.value_or(d.chatId), title = titleOf(), picture, media = uses_.media](double side,
                                                                                               QWidget* holder) {
            return new Avatar(id, title, side, picture, holder, media);
        });
    ProfileHeader::Options header;
    header.title = partnerName();
    // Without a known partner there is nobody whose presence could be told, so the line is left
    // out.
    if (!d.partnerId) {
        header.subtitle.reset();
    } else if (bridged) {
        header.subtitle = l10n.text("lastSeenRecently");
    } else {
        // The line depends on the current time as well as on the presence. Without a clock in the
        // uses the system time is taken.
        const PresenceLine line = presenceText(l10n, presence_, uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime());
        header.subtitle = line.line;
        header.subtitleActive = line.online;
    }
    header.avatarKey = QStringLiteral("profile-avatar");
    column->addWidget(new ProfileHeader(avatar, header, box));

    // The action row: Chat and the mute button.
    auto* actions = new QWidget(box);
    auto* actionRow = new QHBoxLayout(actions);
    setScaledMargins(actions, actionRow, QMarginsF(12, 0, 12, 0));
    setScaledSpacing(actions, actionRow, 8);
    auto* chat = new InfoActionButton(Glyph::chat_bubble_outline, l10n.text("chatInfoActionChat"), actions);
    chat->setObjectName(QStringLiteral("profile-action-chat"));
    connect(chat, &QAbstractButton::clicked, this, [this] {
        if (!PageStack::popPageOf(this)) hide();
    });
    actionRow->addWidget(chat);
    auto* sound = new InfoActionButton(d.muted ? Glyph::notifications_off : Glyph::notifications,
                                       l10n.text(d.muted ? "chatInfoActionUnmute" : "chatInfoActionMute"), actions);
    sound->setObjectName(QStringLiteral("profile-action-sound"));
    connect(sound, &QAbstractButton::clicked, this, [this, sound] {
        if (!details_) return;
        // Unmuting needs no further choice and is sent at once, with a snack. Muting opens the
        // menu, since the user has to choose how.
        if (details_->muted) tasks_.spawn(mute(MuteChoice{MuteChoice::Kind::unmute}, false));
        else openMuteMenu(globalRectOf(sound));
    });
    actionRow->addWidget(sound);
    // Set by the chat-list watch in the constructor; a change there rebuilds this row with or
    // without the two call buttons.
    if (callable_) {
        auto* voice = new InfoActionButton(Glyph::call, l10n.text("chatInfoActionCall"), actions);
        voice->setObjectName(QStringLiteral("profile-action-call"));
        auto* video = new InfoActionButton(Glyph::videocam, l10n.text("chatInfoActionVideo"), actions);
        video->setObjectName(QStringLiteral("profile-action-video"));
        for (auto [button, isVideo] : {std::pair{voice, false}, std::pair{video, true}}) {
            connect(button, &QAbstractButton::clicked, this, [this, isVideo] {
                // The name is read at the click, so a contact renamed since the row was built is
                // called by its new name.
                tasks_.spawn(startCall(this, uses_.calls, chatId_, partnerName(), isVideo));
            });
            actionRow->addWidget(button);
        }
    }
    column->addWidget(actions);
    column->addWidget(new SectionGap(box));

    const QString about = profile_ ? profile_->about.trimmed() : QString();
    // The card is made if at least one row will go in. A partner on the app's own network with no
    // identity yet and a blank description gets no card at all.
    if (identity_ || !about.isEmpty() || bridged) {
        auto* card = new SectionCard(21.0, box);
        if (bridged) card->add(networkInfoRow(d.network, card));
        if (identity_) {
            // An identity may come without a username; the id row below is shown in either case.
            if (const std::optional<QString> handle = identity_->handle()) {
                auto* row = card->add(new CopyRow(*handle, l10n.text("chatInfoUsername"),
                                                  l10n.text("chatInfoUsernameCopied"), {}, card));
                row->setObjectName(QStringLiteral("info-username"));
                // With the network row at the top of the card, the rows below it keep a leading
                // space; without that row they start at the edge.
                row->setLeadingSpace(bridged);
            }
            auto* id = card->add(new CopyRow(QString::number(identity_->id), QStringLiteral("ID"),
                                             l10n.text("chatInfoIdCopied"), {}, card));
            id->setObjectName(QStringLiteral("info-id"));
            id->setLeadingSpace(bridged);
        }
        if (!about.isEmpty()) {
            auto* row = card->add(new InfoRow(about, l10n.text("chatInfoAbout"), card));
            row->setObjectName(QStringLiteral("info-about"));
            row->setMaxLines(6);
            row->setLeadingSpace(bridged);
        }
        column->addWidget(card);
    }
    // Added for every direct Telegram chat while the bot-chat store is there, whether or not the
    // partner is a bot; the section itself stays empty for a person.
    if (d.network == ChatNetwork::telegram && uses_.bots.botChats) column->addWidget(botSection(box));
    return box;
}

// Wires the bot's part to this page. The callbacks that touch the page hold a QPointer and do
// nothing once it is gone, because an action of the bot can end after the page was closed. The
// chat's row is looked up in the list at each call, so the section gets its latest state.
BotProfileSection* ChatInfoScreen::botSection(QWidget* parent) {
    BotProfileSection::Uses bot;
    bot.start = uses_.bots;
    bot.chat = [this] { return listedChat(uses_.chatList, chatId_); };
    QPointer<ChatInfoScreen> self(this);
    bot.confirmStop = [self](QString question) -> QCoro::Task<bool> {
        if (!self) co_return false;
        const QString action = AppLocalizations::of(self).text("botStopBot");
        ConfirmOptions options;
        options.confirmKey = QStringLiteral("bot-stop-confirm");
        options.destructive = true;
        // The short action text serves as both title and button, so the section's full question
        // goes in as the detail.
        options.detail = question;
        auto asking = confirm(self, action, action, options);
        co_return co_await std::move(asking);
    };
    bot.openOutside = [self](QUrl url) {
        if (self && self->uses_.linkOpener) self->uses_.linkOpener->open(url);
    };
    bot.closePage = [self] {
        if (self) self->closePage();
    };
    // Set only if the page was given a way to add bots; otherwise the section gets an empty
    // function.
    if (uses_.addBotToGroup)
        bot.addToGroup = [self, add = uses_.addBotToGroup](ChatSummary chat, TelegramBotInfo info) -> QCoro::Task<void> {
            if (!self) co_return;
            // The chat's receiver goes in as the account and its title as the label for the bot.
            auto adding = add(self, chat.receiver, std::move(info), chat.title);
            co_await std::move(adding);
        };
    bot.failed = [self](const ChatException& e) {
        if (self) showChatError(self, e);
    };
    return new BotProfileSection(std::move(bot), chatId_, parent);
}

// Makes the blocks of a group or channel: header, link and description, notifications, members,
// leaving. It works before the Telegram info has arrived, with counts from the details, and is run
// again when that info comes.
QWidget* ChatInfoScreen::groupBlocks(QWidget* parent) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const ChatDetails& d = *details_;
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const std::shared_ptr<const ChatSummary> listed = listedChat(uses_.chatList, chatId_);
    const std::optional<StoryAuthorKey> author = listed ? chatStoryAuthor(*listed) : std::nullopt;
    offerStories(author);
    QWidget* avatar = withProfileStoriesRing(
        uses_.stories, author, kChatInfoMetrics.header.avatar,
        [id = d.chatId, title = titleOf(), picture = d.avatar, media = uses_.media](double side, QWidget* holder) {
            return new Avatar(id, title, side, picture, holder, media);
        });
    ProfileHeader::Options header;
    header.title = titleOf();
    // A channel counts subscribers, also where its info calls it a group (an own channel).
    const bool channel = listed && listed->isBroadcast;
    std::optional<TelegramChatInfo> shownInfo = telegramInfo_;
    // The kind is changed in a copy, so telegramInfo_ stays as it was delivered for the member
    // menus. The copy goes to the subtitle and the members section.
    if (shownInfo && channel) shownInfo->kind = TelegramChatKind::channel;
    const std::optional<QString> bridged = shownInfo ? telegramChatSubtitle(l10n, *shownInfo) : std::nullopt;
    // The Telegram info's own subtitle wins when there is one. Until then the joined count from
    // the details is used: with 12 joined, a channel shows 12 subscribers and a group 12 members.
    header.subtitle = bridged       ? *bridged
                      : channel     ? l10n.tgmSubscribersCount(d.joinedCount())
                                    : chatInfoMemberCount(this, d.joinedCount());
    column->addWidget(new ProfileHeader(avatar, header, box));

    // The public link (Telegram groups with a username) and the description.
    const std::optional<QString> link = telegramInfo_ && !telegramInfo_->own && telegramInfo_->username &&
                                                !telegramInfo_->username->isEmpty()
                                            ? std::optional<QString>(QStringLiteral("https://t.me/") + *telegramInfo_->username)
                                            : std::nullopt;
    // Trimmed first, so a description of nothing but spaces counts as none and makes no row.
    const QString description = telegramInfo_ ? telegramInfo_->about.value_or(QString()).trimmed() : QString();
    if (link || !description.isEmpty()) {
        auto* card = new SectionCard(21.0, box);
        if (link) {
            auto* row = card->add(new CopyRow(*link, l10n.text("chatInfoLink"), l10n.text("chatInfoLinkCopied"), {}, card));
            row->setObjectName(QStringLiteral("info-link"));
        }
        if (!description.isEmpty()) {
            auto* row = card->add(new InfoRow(description, l10n.text("chatInfoDescription"), card));
            row->setObjectName(QStringLiteral("info-description"));
            row->setMaxLines(12);
        }
        column->addWidget(card);
        column->addWidget(new SectionGap(box));
    }

    // Notifications: the switch mutes for good or unmutes, quietly; the row opens the menu.
    auto* muteCard = new SectionCard(64.0, box);
    const QString state = muteStateText(l10n, d.muted, uses_.clock ? uses_.clock->now() : QDateTime::currentDateTime(), d.mutedUntil);
    auto* muteRow = muteCard->add(new SettingsRowFrame(l10n.text("chatInfoNotifications"), state, 14, muteCard));
    muteRow->setObjectName(QStringLiteral("mute-row"));
    muteRow->setLeading(new IconSquare(Glyph::notifications, 2, muteRow));
    // The switch stands for notifications and not for muting, so it is the reverse of the stored
    // state: on means not muted.
    auto* toggle = new VantorSwitch(!d.muted, muteRow);
    toggle->setObjectName(QStringLiteral("mute-switch"));
    toggle->setOnChanged([this](bool on) {
        tasks_.spawn(mute(MuteChoice{on ? MuteChoice::Kind::unmute : MuteChoice::Kind::forever}, true));
    });
    muteRow->setTrailing(toggle);
    muteRow->setOnTap([this, muteRow] { openMuteMenu(globalRectOf(muteRow)); });
    column->addWidget(muteCard);

    // The plain member list; Telegram chats and own groups show it until
    // their members section has its own page.
    const bool telegramStyle = d.network == ChatNetwork::telegram || (telegramInfo_ && telegramInfo_->own);
    // The plain list is built in both cases: it is either placed directly in the column or handed
    // to the members section as its fallback.
    auto* plain = new QWidget(box);
    auto* plainColumn = new QVBoxLayout(plain);
    plainColumn->setContentsMargins(0, 0, 0, 0);
    plainColumn->setSpacing(0);
    plainColumn->addWidget(new SectionHeader(l10n.text("chatInfoMembersHeader"), plain));
    auto* membersCard = new SectionCard(72.0, plain);
    if (d.canInvite && d.network == ChatNetwork::vantor) {
        // The ids of the present members go to the picker, so it knows who is already in. They are
        // copied now; new details bring a new row with a new set.
        std::set<QString> ids;
        for (const ChatMember& m : d.members) ids.insert(m.userId);
        auto* add = membersCard->add(
            new AddMemberRow(
                [this, ids] {
                    if (uses_.openSection) uses_.openSection(this, addMemberSection(chatId_, ids));
                },
                membersCard));
        add->setObjectName(QStringLiteral("info-add-member"));
    }
    members_ = membersCard->add(new MemberListView(membersCard));
    members_->setObjectName(QStringLiteral("info-members"));
    // The list keeps the function below beyond this call, so it gets its own copy of the details
    // and not a reference into details_.
    const ChatDetails snapshot = d;
    // A managed chat's member menu offers what the user's rights reach there.
    const std::optional<TelegramChatInfo> managed = telegramInfo_;
    // Decides which members get a menu. Without Telegram info it is whoever the details allow to
    // be removed. With it, the member must be found in that info and the user's rights must allow
    // at least one action on them.
    members_->setMembers(d.members, [snapshot, managed](const ChatMember& m) {
        if (!managed) return snapshot.canRemove(m);
        const std::optional<TelegramMember> member = managedMemberOf(*managed, m);
        return member && memberActionsOf(*managed, *member, m.userId == snapshot.ownUserId).any();
    });
    members_->onMenu = [this](const ChatMember& member, QRect at) {
        // Read at the click, so the menu goes by the newest info even if the row was built with an
        // older one.
        if (telegramInfo_) {
            if (const std::optional<TelegramMember> managedMember = managedMemberOf(*telegramInfo_, member))
                tasks_.spawn([](ChatInfoScreen* self, TelegramMember m, QRect anchor) -> QCoro::Task<void> {
                    // The page's own menu, so that tests answer it as they answer the others.
                    auto choose = [self, anchor](QPointer<QWidget>, std::vector<MemberMenuItem> items) {
                        std::vector<InfoMenuEntry> entries;
                        // The items are turned into the page's own entries and the chosen key is
                        // turned back into an action, so chooseMenu needs to know nothing about
                        // member actions. No choice goes on as no action.
                        for (const MemberMenuItem& item : items) entries.push_back({item.key, item.label, item.danger});
                        const std::optional<QString> key = self->chooseMenu ? self->chooseMenu(entries, anchor) : std::nullopt;
                        return memberActionNow(key ? memberActionOfKey(items, *key) : std::nullopt);
                    };
                    if (!self->uses_.memberMenu) co_return;
                    auto showing = self->uses_.memberMenu(self->members_, self->chatId_, *self->telegramInfo_,
                                                          std::move(m), choose);
                    co_await self->tasks_.run(std::move(showing));
                }(this, *managedMember, at));
            // Returns even if the member was not found in the info: the plain removal below is for
            // chats without it.
            return;
        }
        if (!chooseMenu) return;
        const std::optional<QString> chosen = chooseMenu(
            {InfoMenuEntry{QStringLiteral("member-remove"), AppLocalizations::of(this).text("chatInfoRemoveMember"), true}},
            at);
        // The menu entry removes nobody yet; removeMember() asks its question first.
        if (chosen) tasks_.spawn(removeMember(member));
    };
    members_->onTap = [this](const ChatMember& member) {
        if (uses_.senderProfile)
            tasks_.spawn(uses_.senderProfile(QPointer<QWidget>(this), chatId_, member.name, member.userId,
                                             member.avatar));
    };
    plainColumn->addWidget(membersCard);
    // Made once, the first time the chat counts as Telegram style, and kept from then on; later
    // rebuilds move the same section.
    if (telegramStyle && !tgMembers_ && uses_.membersSection) tgMembers_ = uses_.membersSection(chatId_, box);
    if (telegramStyle && tgMembers_) {
        tgMembers_->setParent(box);
        tgMembers_->setInfo(shownInfo);
        // Has to be set on each rebuild, as the former plain list goes away with the former box.
        tgMembers_->setFallback(plain);
        // Qt hides a widget when its parent changes, and rebuild() hid it as well, so it must be
        // shown explicitly.
        tgMembers_->show();
        column->addWidget(tgMembers_);
    } else {
        column->addWidget(plain);
    }
    column->addWidget(new SectionGap(box));

    auto* leaveCard = new SectionCard(64.0, box);
    auto* leaveRow = leaveCard->add(new SettingsRow(l10n.text("chatInfoLeave"), std::nullopt, leaveCard));
    leaveRow->setObjectName(QStringLiteral("info-leave"));
    leaveRow->setTitleColor(Theme::of(this).colors.danger);
    leaveRow->setLeading(new RowGlyph(Glyph::logout, [](const Theme& theme) { return theme.colors.danger; }, leaveRow));
    // The tap starts the question; leave() sends the request after a yes.
    leaveRow->setOnTap([this] { tasks_.spawn(leave()); });
    column->addWidget(leaveCard);
    return box;
}

// Opens the page from any widget. Inside a page stack it is pushed under the chat's id; elsewhere
// the section opener decides on the place and calls the function with the parent to use. That
// function refers to the container, which must still exist when it is called.
void openChatInfo(QWidget* from, ProviderContainer& container, const QString& chatId) {
    if (PageStack* stack = PageStack::of(from)) {
        stack->push(new ChatInfoScreen(chatInfoUsesOf(container, chatId), chatId), QStringLiteral("chat-info"), chatId);
        return;
    }
    openSection(from, container, [&container, chatId](QWidget* parent) {
        return new ChatInfoScreen(chatInfoUsesOf(container, chatId), chatId, parent);
    });
}

} // namespace tolm
