#pragma once
// The small values of the emoji and GIF panels that message content reads
// and writes: custom emoji, inline emoji, and the address checks they share.

#include <QString>
#include <QStringList>

#include <optional>

namespace tolm {

// A custom emoji usable in composed text.
struct CustomEmoji {
    QString address;                   // mxc address of the emoji's file
    QString alt;                       // the emoji character it stands for
    std::optional<QString> telegramId; // Telegram custom-emoji id
    bool operator==(const CustomEmoji&) const = default;
};

// One custom emoji drawn inline in text.
struct InlineEmoji {
    QString address;
    QString alt;
    bool operator==(const InlineEmoji&) const = default;
};

// The trimmed text when it is an mxc address with a valid server and media id.
std::optional<QString> mxcAddressOf(const std::optional<QString>& text);
// The text itself when it is 1 to 19 ASCII digits valued 1..2^63-1.
std::optional<QString> telegramEmojiIdOf(const std::optional<QString>& text);

// The GIF service's static media hosts (lower case).
QStringList defaultGifMediaHosts();
bool isGifMediaUrl(const QString& address, const QStringList& hosts);

} // namespace tolm
