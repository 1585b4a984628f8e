#pragma once
// Names and veils. A person is named by the contact name the user saved,
// then by the name a linked Telegram account holds for that ghost, and only
// then by what the server says. A room's veil is what it hides from the user
// although the server still has it: messages the user hid, cleared history
// and Telegram sponsored messages.

#include "base/feed.h"
#include "data/bridges/bridge_room.h"
#include "data/chat_service_types.h"
#include "data/matrix/books.h"
#include "data/matrix/part.h"
#include "data/telegram/telegram_contacts.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace tolm::mx {
class Event;
class Room;
struct Member;
}

namespace tolm {

inline constexpr const char* kHiddenMessagesType = "com.vantor.hidden_messages";
inline constexpr const char* kClearedType = "com.vantor.cleared";
// The same as Qt text, made once: every chat-list row asks for them.
inline const QString kHiddenMessagesTypeText = QString::fromLatin1(kHiddenMessagesType);
inline const QString kClearedTypeText = QString::fromLatin1(kClearedType);
inline constexpr const char* kUnknownUserId = "@unknown:unknown";

// The ids of a "com.vantor.hidden_messages" content: its "ids" when a list
// (text items only), else none.
std::set<QString> hiddenIdsOf(const nlohmann::json& content);
// "ts" of a "com.vantor.cleared" content when a number above 0 (rounded), else 0.
qint64 clearedTsOf(const nlohmann::json& content);

struct Veil {
    std::set<QString> hidden;          // event ids or transaction ids
    qint64 clearedTs = 0;              // ms; events at or before it are cleared
    std::optional<QString> adSender;   // the Telegram bridge bot in a Telegram room

    bool hides(const mx::Event& event) const;
    bool before(const mx::Event& event) const;
    bool isAd(const mx::Event& event) const;
};

// Where the saved name of a person comes from.
struct NameBook {
    // The user's own contact names (never null when used).
    const std::map<QString, ContactName>* contacts = nullptr;
    // The Telegram contact name of a Telegram user ghost, looked up in the
    // given account's contacts, or across all accounts when none; empty when
    // the Telegram book is empty.
    std::function<std::optional<ContactName>(const QString& userId, const std::optional<QString>& account)>
        telegram;
};

// The first hit of: the saved contact name, the Telegram contact name (for a
// bridged room through its receiver account), none.
std::optional<QString> savedNameIn(const NameBook& book, const QString& userId,
                                   const std::optional<QString>& account = std::nullopt);

} // namespace tolm

namespace tolm::matrix_service {

// The names and veils of the chat service's core.
class Names final : public Part {
public:
    using Part::Part;

    // The user's saved name for a person: the contact name, else the name
    // the Telegram book holds (through the room's linked account when the
    // room is a portal); none when neither has one.
    std::optional<QString> savedName(const QString& userId, const mx::Room* room = nullptr);
    // A member's name: the saved name, else the library's display name.
    QString nameOf(const mx::Member& member, const mx::Room& room);
    // A chat's title: the saved name of its partner, else its display name.
    QString titleOf(const mx::Room& room, const std::optional<QString>& partner = std::nullopt);
    // The same for a room whose bridge portal reading is at hand.
    QString titleOf(const mx::Room& room, const std::optional<QString>& partner,
                    const std::optional<BridgeRoom>& portal);

    // The parsed "com.vantor.contacts" (parsed again only when its event changes).
    const std::map<QString, ContactName>& contactNames() { return *contactNamesShared(); }
    std::shared_ptr<const std::map<QString, ContactName>> contactNamesShared();

    // The Telegram contact book of the signed-in user (read from its store once).
    const TelegramContactBook& telegramBook();
    // Changes whenever the book held changes (a new one, or none).
    std::uint64_t telegramBookVersion() const { return telegramBookVersion_; }
    // Installs a newly fetched book: titles and senders are rebuilt and the
    // book is saved. Nothing happens for a book equal to the current one.
    QCoro::Task<void> useTelegramBook(TelegramContactBook book);
    void forgetTelegramBook();
    // Fired when contact names change.
    EventStream<std::monostate>& changes() { return changes_; }
    // Fired when a newly fetched Telegram book was installed.
    EventStream<std::monostate>& bookChanges() { return bookChanges_; }
    // While set, each user whose saved name is asked for is added to it, so
    // that a row knows whose names it shows.
    void noteAskedInto(std::vector<QString>* asked) { asked_ = asked; }
    std::vector<QString>* askedInto() const { return asked_; }
    // Contact names changed: tells the listeners and rebuilds the open chats.
    void tellChanged();

    std::set<QString> hiddenIn(const mx::Room& room) const;
    // Hides the message at once, before the account data that lists it comes back.
    void hideNow(const QString& eventId) { hiddenNow_.hide(eventId); }
    Veil veilOf(const mx::Room& room) const;
    // The same for a room whose bridge portal reading is at hand.
    Veil veilOf(const mx::Room& room, const std::optional<BridgeRoom>& portal) const;
    // The event was sent before the current login state began.
    bool beforeSession(const mx::Event& event) const;
    // An own sent message that the bridge has not carried over yet.
    bool awaitsBridge(const mx::Event& event) const;

private:
    std::weak_ptr<const mx::Event> contactsSource_;
    bool contactsParsed_ = false;
    std::shared_ptr<const std::map<QString, ContactName>> contactNames_ =
        std::make_shared<const std::map<QString, ContactName>>();
    std::optional<std::pair<QString, TelegramContactBook>> telegramBook_;
    std::uint64_t telegramBookVersion_ = 0;
    EventStream<std::monostate> changes_;
    EventStream<std::monostate> bookChanges_;
    // messages hidden during this run
    HiddenNow hiddenNow_;
    std::vector<QString>* asked_ = nullptr;
};

} // namespace tolm::matrix_service
