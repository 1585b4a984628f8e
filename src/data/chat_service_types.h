#pragma once
// Small values exchanged with the chat service.

#include "content/emoji_refs.h"
#include "content/mentions.h"
#include "content/text_styles.h"
#include "data/models.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolm {

// The pinned messages of a chat, newest first.
struct PinnedMessages {
    std::vector<ChatMessagePtr> messages;
    bool canPin = false;

    bool isPinned(const QString& eventId) const;
};

// A name the user gave a person.
struct ContactName {
    QString firstName;
    QString lastName;

    bool operator==(const ContactName&) const = default;
    // First name, then a blank and the last name when there is one.
    QString full() const;
};

// Who may add the user to groups; stored by name.
enum class GroupInvites { everybody, contacts, nobody };

// The answer of a load of older history.
enum class OlderMessages { more, end, failed };

// The oldest unread countable message and how many there are.
struct UnreadStart {
    QString eventId;
    std::int64_t count = 0;

    bool operator==(const UnreadStart&) const = default;
};

// A page of search results in one chat.
struct FoundMessages {
    std::vector<ChatMessagePtr> messages;
    std::optional<std::int64_t> count;
    std::optional<QString> next;
};

// A page of shared media or links, newest first.
struct SharedPage {
    std::vector<ChatMessagePtr> items;
    std::optional<QString> next;
};

// Custom emoji in a text, by their alt text.
using CustomEmojiMap = std::map<QString, CustomEmoji>;

// Reports a download's progress, 0..1.
using ProgressCallback = std::function<void(double fraction)>;

struct SendTextOptions {
    CustomEmojiMap emoji;
    std::vector<Mention> mentions;
    bool noPreview = false;
    std::optional<TelegramQuote> quote;
    std::optional<QString> replyToId;
    bool silent = false;
    StyleRanges styles;
};

} // namespace tolm
