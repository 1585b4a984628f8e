#pragma once
// The Telegram documents kept under preference keys, the folders of the
// linked accounts and the strip of stories, and their stores, made as the
// other preference documents' (data/preference_stores.h). Their providers
// are declared with the other stores' in data/providers.h.

#include "data/preference_stores.h"
#include "data/telegram/telegram_folders.h"
#include "data/telegram/telegram_stories.h"

#include <QString>

#include <optional>

namespace tolm {

// Saving a record without folders removes the key.
class TelegramFoldersStore : public DocumentStore<TelegramFolders> {};
// Saving a strip without peers removes the key.
class TelegramStoriesStore : public DocumentStore<TelegramStories> {};

namespace detail {

struct TelegramFoldersCodec {
    using Interface = TelegramFoldersStore;
    static constexpr const char* key = "telegram_folders";
    static TelegramFolders decode(const std::optional<QString>& t) { return decodeTelegramFolders(t); }
    static std::optional<QString> encode(const TelegramFolders& f);
    static TelegramFolders twin() { return {}; }
};
struct TelegramStoriesCodec {
    using Interface = TelegramStoriesStore;
    static constexpr const char* key = "telegram_stories";
    static TelegramStories decode(const std::optional<QString>& t) { return decodeTelegramStories(t); }
    static std::optional<QString> encode(const TelegramStories& s);
    static TelegramStories twin() { return {}; }
};

} // namespace detail

TOLM_PREFERENCE_STORE(TelegramFoldersStore, TelegramFoldersCodec)
TOLM_PREFERENCE_STORE(TelegramStoriesStore, TelegramStoriesCodec)

} // namespace tolm
