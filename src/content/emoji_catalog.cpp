/*
 * Turns an emoji asset's JSON into categories and search words, which search() and index() then
 * read. Each provider goes through loadCatalog, which reads the asset on the calling thread and
 * hands the text to one shared worker thread for parsing; the catalog or the error comes back
 * through the awaited task. Parsing stops at the first element out of form by throwing, so a
 * partly filled catalog never gets out.
 */
#include "content/emoji_catalog.h"

#include "base/json_read.h"
#include "base/worker.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tolm {

using Json = nlohmann::json;

namespace {

[[noreturn]] void catalogFault(const char* what) {
    throw std::runtime_error(std::string("emoji catalog: ") + what);
}

// The value must already be known to be a string: get() throws the JSON library's own type error
// otherwise, not the runtime_error that parse() promises.
QString catalogText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// Takes two forms. A plain string is an emoji without variants; an array has the base emoji first
// and its variants after it, so an array of three strings gives one emoji with two variants.
EmojiEntry catalogEntryOf(const Json& element) {
    EmojiEntry entry;
    if (element.is_string()) {
        entry.emoji = catalogText(element);
        return entry;
    }
    if (!element.is_array()) catalogFault("an emoji that is neither a string nor an array");
    if (element.empty()) catalogFault("an empty emoji array");
    for (const Json& form : element)
        if (!form.is_string()) catalogFault("an emoji array with a non-string");
    entry.emoji = catalogText(element.front());
    for (std::size_t i = 1; i < element.size(); ++i) entry.variants.append(catalogText(element[i]));
    return entry;
}

// Made at first use and shared by both catalogs; with its single thread, two loads parse one after
// the other.
Worker& catalogWorker() {
    static Worker worker(QStringLiteral("emoji catalog"));
    return worker;
}

QCoro::Task<EmojiCatalog> loadCatalog(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("emoji catalog: the asset is missing");
    QByteArray text = file.readAll();
    // The job owns the text, so parsing on the other thread reads nothing that lives in this
    // frame.
    auto parsing = catalogWorker().run([text = std::move(text)] { return EmojiCatalog::parse(text); });
    co_return co_await std::move(parsing);
}

} // namespace

EmojiCatalog EmojiCatalog::parse(const QByteArray& text) {
    const auto document = json::parse(text);
    if (!document || !document->is_object()) catalogFault("not a JSON object");
    const Json* categories = json::member(*document, "categories");
    const Json* keywords = json::member(*document, "keywords");
    if (!categories || !categories->is_array()) catalogFault("no \"categories\" array");
    if (!keywords || !keywords->is_object()) catalogFault("no \"keywords\" object");
    EmojiCatalog catalog;
    catalog.categories.reserve(qsizetype(categories->size()));
    for (const Json& category : *categories) {
        const Json* id = json::member(category, "id");
        const Json* emoji = json::member(category, "emoji");
        if (!id || !id->is_string()) catalogFault("a category without a string \"id\"");
        if (!emoji || !emoji->is_array()) catalogFault("a category without an \"emoji\" array");
        EmojiCategory out;
        out.id = catalogText(*id);
        out.entries.reserve(qsizetype(emoji->size()));
        for (const Json& element : *emoji) out.entries.append(catalogEntryOf(element));
        catalog.categories.append(std::move(out));
    }
    catalog.keywords.reserve(qsizetype(keywords->size()));
    // "cat  face" with two spaces gives cat, an empty word and face. The empty word never matches,
    // since search() returns early for an empty query.
    for (auto it = keywords->begin(); it != keywords->end(); ++it) {
        if (!it->is_string()) catalogFault("a keyword value that is not a string");
        // Split on each single space, empty words kept, as written.
        catalog.keywords.insert(QString::fromStdString(it.key()),
                                catalogText(*it).split(QLatin1Char(' '), Qt::KeepEmptyParts));
    }
    return catalog;
}

// Only the query is lowered, so keywords have to be lower case in the asset to be found. " Ca "
// becomes "ca", which finds "cat" but not "scat". An emoji without keywords is passed over.
QList<EmojiEntry> EmojiCatalog::search(const QString& query) const {
    const QString q = query.trimmed().toLower();
    QList<EmojiEntry> found;
    if (q.isEmpty()) return found;
    for (const EmojiCategory& category : categories) {
        for (const EmojiEntry& entry : category.entries) {
            const auto words = keywords.constFind(entry.emoji);
            if (words == keywords.constEnd()) continue;
            for (const QString& word : *words) {
                if (word.startsWith(q)) {
                    found.append(entry);
                    // One matching word is enough; going on could add the same entry again.
                    break;
                }
            }
        }
    }
    return found;
}

// An emoji listed in several categories keeps the entry met last, because insert replaces the
// earlier value.
QHash<QString, EmojiEntry> EmojiCatalog::index() const {
    QHash<QString, EmojiEntry> out;
    for (const EmojiCategory& category : categories)
        for (const EmojiEntry& entry : category.entries) out.insert(entry.emoji, entry);
    return out;
}

QString emojiCatalogAssetPath() { return QStringLiteral(":/assets/emoji.json"); }
QString desktopEmojiCatalogAssetPath() { return QStringLiteral(":/assets/emoji_desktop.json"); }

// The extern declarations in the header give these const objects external linkage; without them
// each would be private to this source file.
const FutureProvider<EmojiCatalog> emojiCatalogProvider(QStringLiteral("emojiCatalogProvider"),
                                                       [](Ref&) { return loadCatalog(emojiCatalogAssetPath()); });
const FutureProvider<EmojiCatalog> desktopEmojiCatalogProvider(
    QStringLiteral("desktopEmojiCatalogProvider"), [](Ref&) { return loadCatalog(desktopEmojiCatalogAssetPath()); });

} // namespace tolm
