/*
 * Shows one person's page and opens a direct chat with them. What the page was opened with is
 * drawn at once; the profile, the directory identity and the presence arrive separately, are
 * stored in fields, and each ask rebuild_ for a new drawing. telegramPersonView merges all sources
 * into the values shown, and rebuild turns these into widgets without asking the network itself. A
 * failed load just leaves its field empty, while a failed attempt to start a chat is shown to the
 * user. The destructor cancels the running tasks.
 */
#include "features/telegram_manage/telegram_person_screen.h"

#include "base/clock.h"
#include "base/registry/registry.h"
#include "data/bridges/bridge.h"
#include "data/chat_service_core.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/profile_ops.h"
#include "data/providers.h"
#include "widgets/copy_row.h"
#include "features/telegram_manage/run_manage.h"
#include "l10n/app_localizations.h"
#include "widgets/avatar.h"
#include "widgets/chat_pane.h"
#include "widgets/glyph_font.h"
#include "widgets/page_rebuild.h"
#include "widgets/settings_kit/grouped_list.h"
#include "widgets/settings_kit/grouped_scaffold.h"
#include "widgets/settings_kit/info_row.h"
#include "widgets/settings_kit/profile_header.h"
#include "widgets/settings_kit/section_card.h"
#include "widgets/settings_kit/section_gap.h"
#include "widgets/texts/chat_text.h"
#include "widgets/texts/group_text.h"
#include "widgets/scaled_size.h"
#include "widgets/theme/chat_info_metrics.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tolm {

namespace {

// Gives a network for ids that the bridge table of their own server knows as ghosts, and none for
// other people or for an id without a colon.
std::optional<ChatNetwork> networkOfPerson(const QString& mxid) {
    const qsizetype colon = mxid.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    // Cut at the first colon, so a server name with a port stays whole: "@x:server:81" gives
    // "server:81".
    const std::optional<Bridge> bridge = BridgeTable(mxid.mid(colon + 1)).ofGhost(mxid);
    if (!bridge) return std::nullopt;
    return bridge->network;
}

// The full-width "Send Message" button: the chat bubble over its label, on
// the card colour.
class PersonWriteButton final : public QAbstractButton {
public:
    PersonWriteButton(QString label, QWidget* parent) : QAbstractButton(parent) {
        setText(std::move(label));
        setCursor(Qt::PointingHandCursor);
        setScaledFixedHeight(this, kChatInfoMetrics.header.actionHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Drawn by hand in app pixels times k. At scale 1 the glyph takes the band from 8 to 36 and
    // the label the one from 38 to 58, so changing one of them means checking the other.
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        const double k = interfaceScaleOf(this);  // the button's measures are app pixels
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half opacity shows the disabled state, which the page uses while a chat is being
        // started.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.card);
        p.drawRoundedRect(QRectF(rect()), 12 * k, 12 * k);
        // The press colour is laid over the card in the same rounded shape, before the glyph and
        // the label, so they stay on top.
        if (isDown()) {
            p.setBrush(theme.colors.splash);
            p.drawRoundedRect(QRectF(rect()), 12 * k, 12 * k);
        }
        paintGlyph(p, QRectF(0, 8 * k, width(), 28 * k), Glyph::chat_bubble_outline, theme.colors.accent, 24 * k);
        const TextStyle style = theme.text.actionButtonLabel;
        p.setFont(style.font());
        p.setPen(theme.colors.accent);
        // The text is shortened to the same width as its box, 4 app pixels in from either side, so
        // a long translation ends in dots.
        p.drawText(QRectF(4 * k, 38 * k, width() - 8 * k, 20 * k), Qt::AlignCenter,
                   QFontMetricsF(style.font()).elidedText(text(), Qt::ElideRight, width() - 8 * k));
    }
};

} // namespace

// Depends on its arguments alone, the time included, and accepts any mix of missing answers, so it
// can run again after each answer that arrives.
TelegramPersonView telegramPersonView(const AppLocalizations& l10n, const TelegramPersonOpen& open,
                                      const std::optional<UserProfile>& loaded,
                                      const std::optional<UserPresence>& presence,
                                      const std::optional<UserIdentity>& identity, const QDateTime& now) {
    TelegramPersonView out;
    out.name = open.profile.name.isEmpty() ? open.member.name : open.profile.name;
    // The first picture found wins: the one from the opening profile, then the member's, then the
    // loaded one. A late profile therefore does not swap a picture already shown.
    out.avatar = open.profile.avatar ? open.profile.avatar
                 : open.member.avatar ? open.member.avatar
                 : loaded ? loaded->avatar
                          : std::nullopt;
    out.network = networkOfPerson(open.profile.mxid);
    // A member with a level gets the status from presence, matching the constructor, which watches
    // presence just for them. A listed member gets the status from the member data, and others a
    // fixed text, with online left at its default.
    if (open.member.level) {
        const PresenceLine line = presenceText(l10n, presence, now);
        out.status = line.line;
        out.online = line.online;
    } else if (open.listed) {
        const MemberStatusLine line = telegramMemberStatus(l10n, open.member, now);
        out.status = line.line;
        out.online = line.online;
    } else {
        out.status = l10n.text("lastSeenRecently");
    }
    // The directory knows only people of the own network.
    const std::optional<UserIdentity> known = out.network ? std::nullopt : identity;
    // The directory's handle goes before the member's username, which gets an "@": "anna" is shown
    // as "@anna". An identity without a handle falls through to the username but still supplies
    // the id below.
    if (known && known->handle()) out.handle = known->handle();
    else if (open.member.username && !open.member.username->isEmpty()) out.handle = QLatin1Char('@') + *open.member.username;
    if (known) out.id = known->id;
    if (loaded) out.about = loaded->about.trimmed();
    return out;
}

// The default value is empty, which rebuild takes as having no shared media section.
const Provider<PersonSharedMedia> personSharedMediaProvider(QStringLiteral("personSharedMediaProvider"),
                                                           [](Ref&) { return PersonSharedMedia(); });

TelegramPersonScreen::Uses telegramPersonUses(ProviderContainer& container) {
    const std::shared_ptr<ChatService> service = container.read(chatServiceProvider);
    TelegramPersonScreen::Uses uses;
    uses.profile = groupRef<ProfileOps>(service, &ChatService::profile);
    uses.stories = profileStoriesUsesOf(container);
    uses.sharedMedia = container.read(personSharedMediaProvider);
    uses.directory = groupRef<DirectoryOps>(service, &ChatService::directory);
    uses.chatList = groupRef<ChatListOps>(service, &ChatService::chatList);
    uses.media = groupRef<MediaOps>(service, &ChatService::media);
    uses.clock = container.read(clockProvider);
    uses.manage = manageUses(container);
    uses.openChat = paneOpenersOf(container).chat;
    uses.openSection = paneOpenersOf(container).section;
    return uses;
}

// Sets up the page and starts the loads; the presence watch needs both a member with a level and a
// service that offers profiles.
TelegramPersonScreen::TelegramPersonScreen(Uses uses, TelegramPersonOpen open, QWidget* parent)
    : QWidget(parent), uses_(std::move(uses)), open_(std::move(open)) {
    setObjectName(QStringLiteral("tg-person-screen"));
    clock_ = uses_.clock;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new GroupedScaffold(QString(), this);
    column->addWidget(scaffold_);
    connect(scaffold_, &GroupedScaffold::backRequested, this, [this] { close(); });
    // Made before the watch and the loads, since their callbacks ask it for a new drawing.
    rebuild_ = new PageRebuild(this, [this] { rebuild(); });
    if (open_.member.level && uses_.profile.offered(ChatGroup::profile)) {
        presenceFeed_ = uses_.profile->watchPresence(open_.member.peer);
        if (presenceFeed_)
            presenceWatch_ = presenceFeed_->listen([this](const std::optional<UserPresence>& presence) {
                presence_ = presence;
                rebuild_->later();
            });
    }
    tasks_.spawn(loadPerson());
    // Skipped for bridged people: telegramPersonView ignores the identity once a network is found,
    // so the request would bring nothing.
    if (!networkOfPerson(open_.profile.mxid)) tasks_.spawn(loadIdentity());
    // The first drawing does not wait for the loads and shows what open_ holds.
    rebuild_->now();
}

TelegramPersonScreen::~TelegramPersonScreen() { tasks_.cancel(); }

void TelegramPersonScreen::rebuildNow() { rebuild_->now(); }

// Worked out anew on each call, so the title that writing passes on matches the data known at that
// moment.
TelegramPersonView TelegramPersonScreen::view() const {
    return telegramPersonView(AppLocalizations::of(this), open_, loaded_, presence_, identity_,
                              clock_ ? clock_->now() : QDateTime::currentDateTime());
}

void TelegramPersonScreen::close() {
    // Outside a page stack there is nothing to pop, so the page hides itself.
    if (!PageStack::popPageOf(this)) hide();
}

QCoro::Task<void> TelegramPersonScreen::loadPerson() {
    // Without profiles the page keeps to the data it was opened with.
    if (!uses_.profile.offered(ChatGroup::profile)) co_return;
    try {
        auto asking = uses_.profile->getProfile(open_.profile.mxid);
        // Stored after the answer is complete, so a failed request leaves loaded_ as it was.
        UserProfile profile = co_await tasks_.run(std::move(asking));
        loaded_ = std::move(profile);
        rebuild_->later();
    } catch (const ChatException&) {
        // The page shows less: no about text.
    }
}

QCoro::Task<void> TelegramPersonScreen::loadIdentity() {
    if (!uses_.directory.offered(ChatGroup::directory)) co_return;
    try {
        auto asking = uses_.directory->getIdentities({open_.profile.mxid});
        const auto found = co_await tasks_.run(std::move(asking));
        const auto it = found.find(open_.profile.mxid);
        // The request can succeed without knowing this person; identity_ then stays empty and the
        // drawing is still right.
        if (it == found.end()) co_return;
        identity_ = it->second;
        rebuild_->later();
    } catch (const ChatException&) {
        // No directory answer: no username or id rows.
    }
}

void TelegramPersonScreen::write() {
    // Set before the task starts, so a second click cannot start a second chat; the rebuild also
    // disables the button.
    if (busy_) return;
    busy_ = true;
    rebuild_->now();
    tasks_.spawn(writing());
}

// On failure busy_ is cleared and the button works again. On success it stays set, because the
// page closes.
QCoro::Task<void> TelegramPersonScreen::writing() {
    QString room;
    try {
        // Thrown inside the try so that a service without a chat list ends in the same error path
        // as a failed request.
        if (!uses_.chatList.offered(ChatGroup::chatList)) throw ChatException(ChatError::unknown);
        auto starting = uses_.chatList->startDirectChat(open_.profile.mxid);
        room = co_await tasks_.run(std::move(starting));
    } catch (const ChatException& error) {
        busy_ = false;
        rebuild_->now();
        showManageError(this, uses_.manage, QStringLiteral("*"), error);
        co_return;
    }
    // Read while the page is certain to exist; close() can take it away.
    const QString title = view().name;
    // Opening the chat may replace this page: not from inside this task.
    QPointer<QWidget> from = parentWidget();
    // The callback, the parent, the room and the title are copied into the timer's function, which
    // does not use this and so can run after the page is gone. The parent is fetched before
    // close() and held by QPointer, so if it is destroyed first the chat is not opened.
    auto opening = uses_.openChat;
    close();
    QTimer::singleShot(0, from ? from.data() : nullptr, [from, opening, room, title] {
        if (from && opening) opening(from, room, title);
    });
}

// Builds a new list from view(), open_ and busy_ and hands it to the scaffold. No widget pointers
// are kept between runs, so a change to a field shows up through another rebuild.
void TelegramPersonScreen::rebuild() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const TelegramPersonView v = view();
    auto* list = new GroupedList;
    list->setObjectName(QStringLiteral("tg-member-card"));

    const std::optional<StoryAuthorKey> author = personStoryAuthor(open_.profile.mxid, open_.account);
    // The avatar is made by a function that receives its side length, so the code drawing the ring
    // decides how large the picture is. The id, name, picture and media are captured by value and
    // do not depend on this page.
    QWidget* avatar = withProfileStoriesRing(
        uses_.stories, author, kChatInfoMetrics.header.avatar,
        [id = open_.profile.mxid, name = v.name, picture = v.avatar, media = uses_.media](double side, QWidget* parent) {
            return new Avatar(id, name, side, picture, parent, media);
        });
    ProfileHeader::Options header;
    header.title = v.name;
    header.subtitle = v.status;
    header.subtitleActive = v.online;
    header.avatarKey = QStringLiteral("profile-avatar");
    // Without a picture the header gets neither a label nor a tap action, as there would be no
    // photo to open.
    if (v.avatar) {
        header.avatarLabel = l10n.text("tgmProfilePhotos");
        header.onAvatarTap = [this, avatar = v.avatar] {
            if (uses_.openSection) uses_.openSection(this, profilePhotosSection(open_.profile.mxid, avatar));
        };
    }
    list->add(new ProfileHeader(avatar, header));

    if (open_.canWrite) {
        auto* box = list->add(new QWidget);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 0, 12, 0);
        auto* write = new PersonWriteButton(l10n.text("tgmSendMessage"), box);
        write->setObjectName(QStringLiteral("tg-member-write"));
        write->setEnabled(!busy_);
        // The local variable write hides the method of the same name, so this-> is needed to call
        // the method.
        connect(write, &QAbstractButton::clicked, this, [this] { this->write(); });
        row->addWidget(write);
    }
    list->add(new SectionGap);

    if (v.network || v.handle || !v.about.isEmpty()) {
        auto* card = list->add(new SectionCard(21.0));
        // The rows below follow the network row: when it is there they ask for leading space, and
        // without it none of them do, so the card keeps one text edge.
        const bool led = v.network.has_value();
        if (v.network) card->add(networkInfoRow(*v.network, card));
        if (v.handle) {
            auto* row = card->add(new CopyRow(*v.handle, l10n.text("chatInfoUsername"),
                                              l10n.text("chatInfoUsernameCopied"), {}, card));
            row->setObjectName(QStringLiteral("info-username"));
            row->setLeadingSpace(led);
        }
        if (v.id) {
            auto* row = card->add(new CopyRow(QString::number(*v.id), QStringLiteral("ID"),
                                              l10n.text("chatInfoIdCopied"), {}, card));
            row->setObjectName(QStringLiteral("info-id"));
            row->setLeadingSpace(led);
        }
        if (!v.about.isEmpty()) {
            auto* row = card->add(new InfoRow(v.about, l10n.text("chatInfoAbout"), card));
            row->setObjectName(QStringLiteral("info-about"));
            // A long about text is limited to six lines.
            row->setMaxLines(6);
            row->setLeadingSpace(led);
        }
    }
    if (uses_.sharedMedia)
        if (QWidget* shared = uses_.sharedMedia(author, list, list)) list->add(shared);
    auto* bottom = list->add(new QWidget);
    bottom->setFixedHeight(16);
    scaffold_->setBody(list);
}

// Inside a page stack the page is pushed with the person's id as its argument; elsewhere
// openSection gets a function that builds the page for the parent it is given. That function keeps
// a reference to container, which must therefore still exist when it runs, and its own copy of
// open.
void openTelegramPerson(QWidget* from, ProviderContainer& container, TelegramPersonOpen open) {
    if (PageStack* stack = PageStack::of(from)) {
        // open is copied and not moved, because the same call also reads its id and the order in
        // which arguments are evaluated is not fixed.
        stack->push(new TelegramPersonScreen(telegramPersonUses(container), open), QStringLiteral("tg-person"),
                    open.profile.mxid);
        return;
    }
    openSection(from, container, [&container, open](QWidget* parent) {
        return new TelegramPersonScreen(telegramPersonUses(container), open, parent);
    });
}

} // namespace tolm
