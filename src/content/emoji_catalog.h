#pragma once
// The ordinary emoji the panels offer: categories in order, each emoji with
// its skin-tone forms, and search words per emoji. The packaged catalogs
// (":/assets/emoji.json" for the composer panel, ":/assets/emoji_desktop.json"
// for the desktop lists) are made at build time from the system's Unicode
// and CLDR data (scripts/make-emoji-catalog).

#include "base/registry/registry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolm {

struct EmojiEntry {
    QString emoji;         // the base emoji
    QStringList variants;  // its skin-tone forms; empty when it has none
    bool operator==(const EmojiEntry&) const = default;
};

struct EmojiCategory {
    QString id;  // "smileys", "animals", ... "flags"
    QList<EmojiEntry> entries;
    bool operator==(const EmojiCategory&) const = default;
};

// Immutable once parsed; copies share their data.
struct EmojiCatalog {
    QList<EmojiCategory> categories;
    QHash<QString, QStringList> keywords;  // base emoji -> its search words

    // The asset's text read strictly; throws std::runtime_error naming the
    // first thing out of form.
    static EmojiCatalog parse(const QByteArray& text);

    // The entries, in catalog order, one of whose words starts with the
    // trimmed lower-case query; empty for a blank query.
    QList<EmojiEntry> search(const QString& query) const;

    // Every entry's base emoji to its entry, over all categories.
    QHash<QString, EmojiEntry> index() const;

    bool operator==(const EmojiCatalog&) const = default;
};

// The composer panel's catalog, parsed off the UI thread once per run.
extern const FutureProvider<EmojiCatalog> emojiCatalogProvider;
// The desktop lists' catalog (same form).
extern const FutureProvider<EmojiCatalog> desktopEmojiCatalogProvider;

QString emojiCatalogAssetPath();
QString desktopEmojiCatalogAssetPath();

} // namespace tolm
