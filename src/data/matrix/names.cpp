/*
 * Works out which name a person or chat is shown under and which messages a room's view leaves
 * out. A name is looked up in the user's own contacts, then in the Telegram contact book, and
 * falls back to what the room or member offers. Both sources are cached and reloaded on demand,
 * and a new book is put in place before listeners and open timelines are told to read again.
 * Hiding is gathered from room account data into a Veil, which is then asked about single events.
 */
#include "data/matrix/names.h"

#include "base/async_errors.h"
#include "data/bridges/bridge.h"
#include "data/matrix/contacts.h"
#include "data/matrix/core.h"
#include "data/matrix/push.h"
#include "data/matrix/room_helpers.h"
#include "data/telegram/content_readers.h"
#include "matrix_client/client.h"
#include "matrix_client/event.h"
#include "matrix_client/room.h"
#include "matrix_client/timeline.h"
#include "base/event_types.h"

#include <cmath>
#include <limits>

namespace tolm {

// Malformed content gives an empty set, and entries that are not strings are skipped: ids of
// ["$a", 5, "$a"] yield just "$a".
std::set<QString> hiddenIdsOf(const nlohmann::json& content) {
    std::set<QString> ids;
    if (!content.is_object()) return ids;
    const auto it = content.find("ids");
    if (it == content.end() || !it->is_array()) return ids;
    for (const auto& item : *it)
        if (item.is_string()) ids.insert(QString::fromStdString(item.get<std::string>()));
    return ids;
}

qint64 clearedTsOf(const nlohmann::json& content) {
    if (!content.is_object()) return 0;
    const auto it = content.find("ts");
    if (it == content.end() || !it->is_number()) return 0;
    const double ts = it->get<double>();
    // Written as a negation so that NaN also ends up as 0, which means nothing was cleared.
    if (!(ts > 0)) return 0;
    // A time past what an integer holds still veils everything.
    if (ts >= 9.2e18) return std::numeric_limits<qint64>::max();
    // The limit above lies just under 2^63 (about 9.223e18), so the rounded value fits; 1500.6
    // becomes 1501.
    return static_cast<qint64>(std::llround(ts));
}

// The bound is inclusive: with clearedTs 1000 an event at 1000 is veiled and one at 1001 is not.
// Zero turns the check off, even for an event whose time is 0.
bool Veil::before(const mx::Event& event) const {
    return clearedTs > 0 && event.originServerTs() <= clearedTs;
}

bool Veil::isAd(const mx::Event& event) const {
    return adSender && event.senderId() == *adSender && event.type() == QLatin1String(mx::event_type::roomMessage) &&
           isTelegramSponsored(event.content());
}

bool Veil::hides(const mx::Event& event) const {
    if (!event.eventId().isEmpty() && hidden.contains(event.eventId())) return true;
    // The set may hold a transaction id as well, so both ids of an event are tried; empty ones are
    // passed over.
    const QString txid = event.transactionId();
    if (!txid.isEmpty() && hidden.contains(txid)) return true;
    return before(event) || isAd(event);
}

// An entry whose full name is empty does not end the search: an empty contact name still lets the
// Telegram book answer.
std::optional<QString> savedNameIn(const NameBook& book, const QString& userId, const std::optional<QString>& account) {
    if (book.contacts) {
        if (const auto it = book.contacts->find(userId); it != book.contacts->end()) {
            const QString full = it->second.full();
            if (!full.isEmpty()) return full;
        }
    }
    if (book.telegram) {
        if (auto name = book.telegram(userId, account)) {
            const QString full = name->full();
            if (!full.isEmpty()) return full;
        }
    }
    return std::nullopt;
}

} // namespace tolm

namespace tolm::matrix_service {

std::shared_ptr<const std::map<QString, ContactName>> Names::contactNamesShared() {
    auto event = client_->accountData(kContactsTypeText);
    // The parsed map is reused while the account data is the same event object. The weak pointer
    // keeps a new event at a reused address from passing for the old one. The flag is needed for
    // the first call without an event: null would equal null and contactNames_ would stay unset.
    if (!contactsParsed_ || contactsSource_.lock() != event) {
        contactsParsed_ = true;
        contactsSource_ = event;
        contactNames_ = std::make_shared<const std::map<QString, ContactName>>(
            event ? ContactNames::fromJson(event->content()).names() : std::map<QString, ContactName>{});
    }
    return contactNames_;
}

// Keeps one book, tied to the current user id, and loads it again when that id changes. The
// returned reference holds until the book is replaced or forgotten.
const TelegramContactBook& Names::telegramBook() {
    const QString userId = client_->userId();
    if (!telegramBook_ || telegramBook_->first != userId) {
        TelegramContactBook book;
        if (!userId.isEmpty() && core.contactsStore) book = core.contactsStore->initial(userId);
        telegramBook_.emplace(userId, std::move(book));
        ++telegramBookVersion_;
    }
    return telegramBook_->second;
}

void Names::forgetTelegramBook() {
    telegramBook_.reset();
    ++telegramBookVersion_;
}

namespace {

// Takes its arguments by value so the coroutine frame owns them while the save is pending.
QCoro::Task<> saveBook(std::shared_ptr<FileTelegramContactsStore> store, TelegramContactBook book, QString userId) {
    try {
        auto save = store->save(std::move(book), std::move(userId));
        co_await std::move(save);
    } catch (...) {
        // The book is fetched again on a later run.
    }
}

} // namespace

void Names::tellChanged() {
    changes_.emit(std::monostate{});
    for (const auto& [chatId, timeline] : core.timelines()) core.refreshTimeline(chatId);
}

QCoro::Task<void> Names::useTelegramBook(TelegramContactBook book) {
    const QString userId = client_->userId();
    if (userId.isEmpty() || book == telegramBook()) co_return;
    // The new book is in place before anyone is told, so listeners read the new names; saving
    // comes last and delays no one.
    telegramBook_.emplace(userId, book);
    ++telegramBookVersion_;
    if (core.hasChatsChanged()) core.chatsChanged().add(std::nullopt);
    tellChanged();
    bookChanges_.emit(std::monostate{});
    if (core.contactsStore) {
        auto save = saveBook(core.contactsStore, std::move(book), userId);
        co_await std::move(save);
    }
}

std::optional<QString> Names::savedName(const QString& userId, const mx::Room* room) {
    // Noted before the lookup, so ids without a saved name are recorded too.
    if (asked_) asked_->push_back(userId);
    const TelegramContactBook& book = telegramBook();
    // The raw pointer outlives the temporary shared pointer because contactNames_ still holds the
    // map.
    NameBook names{contactNamesShared().get(), {}};
    if (!book.empty())
        names.telegram = [&book](const QString& id, const std::optional<QString>& account) {
            return book.nameOf(id, account);
        };
    // In a Telegram portal the account it is bridged through picks the contact.
    std::optional<QString> account;
    // The portal lookup is skipped for an empty book, since account matters to the Telegram names
    // alone.
    if (room && !book.empty())
        if (auto portal = core.bridgeRoom(*room); portal && portal->network == ChatNetwork::telegram)
            account = portal->receiver;
    return savedNameIn(names, userId, account);
}

QString Names::nameOf(const mx::Member& member, const mx::Room& room) {
    const QString userId = member.userId.isEmpty() ? QString::fromLatin1(kUnknownUserId) : member.userId;
    if (auto saved = savedName(userId, &room)) return *saved;
    return member.calcDisplayName();
}

QString Names::titleOf(const mx::Room& room, const std::optional<QString>& partner) {
    if (partner) return titleOf(room, partner, std::nullopt);
    if (auto direct = directOf(room)) return titleOf(room, direct, std::nullopt);
    return titleOf(room, std::nullopt, core.bridgeRoom(room));
}

// The partner is the one given, else the room's direct partner, else that of a direct portal.
// Without a saved name for them the room's own display name is used.
QString Names::titleOf(const mx::Room& room, const std::optional<QString>& partner,
                       const std::optional<BridgeRoom>& portal) {
    std::optional<QString> who = partner;
    if (!who) who = directOf(room);
    if (!who && portal && portal->direct) who = portal->dmPartner();
    if (who)
        if (auto saved = savedName(*who, &room)) return *saved;
    return displayNameOf(room);
}

std::set<QString> Names::hiddenIn(const mx::Room& room) const {
    auto data = room.accountData(kHiddenMessagesTypeText);
    return data ? hiddenIdsOf(data->content()) : std::set<QString>{};
}

Veil Names::veilOf(const mx::Room& room) const {
    return veilOf(room, core.bridgeRoom(room));
}

Veil Names::veilOf(const mx::Room& room, const std::optional<BridgeRoom>& portal) const {
    Veil veil;
    veil.hidden = hiddenIn(room);
    // Ids held in hiddenNow_ are added to the stored ones, so they veil messages even before the
    // room's account data lists them.
    if (const auto& now = hiddenNow_.ids(); !now.empty()) veil.hidden.insert(now.begin(), now.end());
    if (auto data = room.accountData(kClearedTypeText)) veil.clearedTs = clearedTsOf(data->content());
    // Outside Telegram portals adSender stays unset, which makes isAd false there.
    if (portal && portal->network == ChatNetwork::telegram)
        if (auto bridge = core.bridges().of(ChatNetwork::telegram)) veil.adSender = bridge->botUserId;
    return veil;
}

bool Names::beforeSession(const mx::Event& event) const {
    return event.time() < core.loginRun().start();
}

// True for the user's own sent message without the mautrix double-puppet marker. Bridges put that
// marker on what they post in the user's name, so such copies are not waited for.
bool Names::awaitsBridge(const mx::Event& event) const {
    return event.senderId() == client_->userId() && event.isSent() &&
           !event.content().contains("fi.mau.double_puppet_source");
}

} // namespace tolm::matrix_service
