/*
 * Converts the chat folder settings between JSON and C++ values and computes changes to them.
 * Methods that change something return an altered copy, so the caller must keep the result. Words,
 * keys and entries that are not understood are carried along and written out again. The folder
 * edits keep pinned chats listed in chats too, and the preset ids record what was already offered,
 * so that a removed folder does not come back. withAccounts builds on a network's preset folder,
 * so it belongs after withPresets.
 */
#include "data/chat_folders.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <set>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Indexed by the enum's value, so the order must follow FolderChatType. The words are also the
// stored form: after renaming one, settings already saved would hold it as an unknown word.
const char* const kTypeKeys[] = {"contacts", "non_contacts", "groups", "bots", "vantor", "telegram", "whatsapp", "instagram"};
const char* const kExclusionKeys[] = {"muted", "read", "archived", "vantor", "telegram", "whatsapp", "instagram"};
const char* const kPresetIds[] = {"telegram", "whatsapp", "instagram", "personal", "groups", "unread", "vantor", "agent"};

bool contains(const std::vector<QString>& list, const QString& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void erase(std::vector<QString>& list, const QString& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Keeps the first of each repeat and the order; the limit counts the ids kept, not those read. [a,
// b, a, c] with a limit of 2 gives [a, b].
std::vector<QString> unique(const std::vector<QString>& ids, std::size_t limit = SIZE_MAX) {
    std::vector<QString> out;
    std::set<QString> seen;
    for (const auto& id : ids) {
        if (out.size() >= limit) break;
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

// A value of another type reads as an empty text, so callers treat it like a missing one.
QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The non-empty texts of an array, repeats removed; anything else gives none.
std::vector<QString> idsOf(const Json& object, const char* key, std::size_t limit = SIZE_MAX) {
    std::vector<QString> out;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return out;
    std::set<QString> seen;
    for (const auto& item : *it) {
        if (out.size() >= limit) break;
        const QString id = textOf(item);
        if (!id.isEmpty() && seen.insert(id).second) out.push_back(id);
    }
    return out;
}

Json idsJson(const std::vector<QString>& ids) {
    Json out = Json::array();
    for (const auto& id : ids) out.push_back(id.toStdString());
    return out;
}

// Only a real JSON true counts; a missing key, the number 1 or the text "true" gives false.
bool flagOf(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

const char* networkName(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram: return "Telegram";
    case ChatNetwork::whatsapp: return "WhatsApp";
    case ChatNetwork::instagram: return "Instagram";
    case ChatNetwork::vantor: break;
    }
    return "Tolm";
}

// The own network's preset "vantor" gives nothing here, so folderNetwork() reports only bridged
// networks.
std::optional<ChatNetwork> networkOfPresetId(const QString& id) {
    if (id == QLatin1String("telegram")) return ChatNetwork::telegram;
    if (id == QLatin1String("whatsapp")) return ChatNetwork::whatsapp;
    if (id == QLatin1String("instagram")) return ChatNetwork::instagram;
    return std::nullopt;
}

} // namespace

const char* folderChatTypeKey(FolderChatType type) { return kTypeKeys[static_cast<int>(type)]; }
const char* folderExclusionKey(FolderExclusion exclusion) { return kExclusionKeys[static_cast<int>(exclusion)]; }

std::optional<FolderChatType> folderChatTypeOfKey(const QString& key) {
    for (FolderChatType t : kFolderChatTypes)
        if (key == QLatin1String(folderChatTypeKey(t))) return t;
    return std::nullopt;
}

std::optional<FolderExclusion> folderExclusionOfKey(const QString& key) {
    for (FolderExclusion e : kFolderExclusions)
        if (key == QLatin1String(folderExclusionKey(e))) return e;
    return std::nullopt;
}

QString folderPresetId(FolderPreset preset) { return QString::fromLatin1(kPresetIds[static_cast<int>(preset)]); }

std::optional<FolderPreset> folderPresetOfId(const QString& id) {
    for (FolderPreset p : kFolderPresets)
        if (id == QLatin1String(kPresetIds[static_cast<int>(p)])) return p;
    return std::nullopt;
}

FolderChatType networkChatType(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram: return FolderChatType::telegram;
    case ChatNetwork::whatsapp: return FolderChatType::whatsapp;
    case ChatNetwork::instagram: return FolderChatType::instagram;
    case ChatNetwork::vantor: break;
    }
    return FolderChatType::vantor;
}

FolderExclusion networkExclusion(ChatNetwork network) {
    switch (network) {
    case ChatNetwork::telegram: return FolderExclusion::telegram;
    case ChatNetwork::whatsapp: return FolderExclusion::whatsapp;
    case ChatNetwork::instagram: return FolderExclusion::instagram;
    case ChatNetwork::vantor: break;
    }
    return FolderExclusion::vantor;
}

// ---- one folder

std::optional<ChatFolder> ChatFolder::tryParse(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const QString id = textOf(value.value("id", Json()));
    // "all" is not accepted as a folder's id; fromJson then keeps such an entry as raw JSON.
    if (id.isEmpty() || id == QLatin1String("all")) return std::nullopt;
    ChatFolder f;
    f.id = id;
    f.name = textOf(value.value("name", Json()));
    if (auto inc = value.find("include"); inc != value.end() && inc->is_array())
        for (const auto& word : *inc) {
            const QString w = textOf(word);
            if (w.isEmpty()) continue;
            // A word with no matching type is set aside instead of dropped. toJson writes it after
            // the known ones, so it survives reading and saving.
            if (auto t = folderChatTypeOfKey(w)) f.include.insert(*t);
            else f.unknownInclude.push_back(w);
        }
    if (auto exc = value.find("exclude"); exc != value.end() && exc->is_array())
        for (const auto& word : *exc) {
            const QString w = textOf(word);
            if (w.isEmpty()) continue;
            if (auto e = folderExclusionOfKey(w)) f.exclude.insert(*e);
            else f.unknownExclude.push_back(w);
        }
    f.pinned = idsOf(value, "pinned");
    f.chats = idsOf(value, "chats");
    // Restores the rule that a pinned chat is also a member: pinned [a] with chats [b] gives chats
    // [b, a].
    for (const auto& p : f.pinned)
        if (!contains(f.chats, p)) f.chats.push_back(p);
    f.excludedChats = idsOf(value, "excluded_chats");
    if (const QString account = textOf(value.value("account", Json())); !account.isEmpty()) f.account = account;
    static const std::set<std::string> known = {"id", "name", "include", "exclude", "chats", "excluded_chats", "pinned", "account"};
    // Keys without a field of their own go to extra, which toJson starts from. A new field must
    // join the known set, or its old value would stay in extra as well.
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!known.count(it.key())) f.extra[it.key()] = it.value();
    return f;
}

Json ChatFolder::toJson() const {
    // The unknown keys come first, so that the fields set below win over an equal key among them.
    Json out = extra.is_object() ? extra : Json::object();
    out["id"] = id.toStdString();
    out["name"] = name.toStdString();
    Json inc = Json::array();
    // Walks the fixed list of types, so the words come out in the same order however the set was
    // filled.
    for (FolderChatType t : kFolderChatTypes)
        if (include.has(t)) inc.push_back(folderChatTypeKey(t));
    for (const auto& w : unknownInclude) inc.push_back(w.toStdString());
    out["include"] = std::move(inc);
    Json exc = Json::array();
    for (FolderExclusion e : kFolderExclusions)
        if (exclude.has(e)) exc.push_back(folderExclusionKey(e));
    for (const auto& w : unknownExclude) exc.push_back(w.toStdString());
    out["exclude"] = std::move(exc);
    out["chats"] = idsJson(chats);
    out["excluded_chats"] = idsJson(excludedChats);
    out["pinned"] = idsJson(pinned);
    if (account) out["account"] = account->toStdString();
    else out.erase("account");
    return out;
}

bool ChatFolder::isPinned(const QString& chatId) const { return contains(pinned, chatId); }

bool ChatFolder::canPin(const QString& chatId) const {
    // A chat already pinned passes even when the pins are full. Any other needs a free pin and, as
    // pin() also makes it a member, either membership already or room in chats.
    if (isPinned(chatId)) return true;
    if (pinned.size() >= static_cast<std::size_t>(kMaxFolderPins)) return false;
    return contains(chats, chatId) || chats.size() < static_cast<std::size_t>(kMaxFolderChats);
}

ChatFolder ChatFolder::pin(const QString& chatId) const {
    if (isPinned(chatId) || !canPin(chatId)) return *this;
    ChatFolder f = *this;
    // The newest pin goes to the front: pinning c with [a, b] pinned gives [c, a, b].
    f.pinned.insert(f.pinned.begin(), chatId);
    if (!contains(f.chats, chatId)) f.chats.push_back(chatId);
    // The chat is a member now, so it must not stay among the excluded ones.
    erase(f.excludedChats, chatId);
    return f;
}

ChatFolder ChatFolder::unpin(const QString& chatId) const {
    if (!isPinned(chatId)) return *this;
    ChatFolder f = *this;
    erase(f.pinned, chatId);
    return f;
}

ChatFolder ChatFolder::addChats(const std::vector<QString>& ids) const {
    ChatFolder f = *this;
    // Once chats is full, further ids are skipped without an error.
    for (const auto& chatId : ids)
        if (!contains(f.chats, chatId) && f.chats.size() < static_cast<std::size_t>(kMaxFolderChats)) f.chats.push_back(chatId);
    // Tests against the resulting members, not the ids asked for, so a chat that found no room
    // stays excluded.
    std::erase_if(f.excludedChats, [&](const QString& chatId) { return contains(f.chats, chatId); });
    return f;
}

ChatFolder ChatFolder::removeChats(const std::vector<QString>& ids) const {
    ChatFolder f = *this;
    // The exclusion comes besides the removal, as a chat may still match the folder's include
    // types. A full exclusion list takes no more ids, but the loop below removes the chats all the
    // same.
    for (const auto& chatId : ids)
        if (!contains(f.excludedChats, chatId) && f.excludedChats.size() < static_cast<std::size_t>(kMaxFolderChats))
            f.excludedChats.push_back(chatId);
    for (const auto& chatId : ids) {
        erase(f.chats, chatId);
        erase(f.pinned, chatId);
    }
    return f;
}

ChatFolder ChatFolder::withPinnedOrder(const std::vector<QString>& ids) const {
    ChatFolder f = *this;
    f.pinned.clear();
    // Ids that are not pinned are ignored, and pins not named follow in their old order: pinned
    // [a, b, c] ordered by [c, x, a] becomes [c, a, b].
    for (const auto& chatId : unique(ids))
        if (isPinned(chatId)) f.pinned.push_back(chatId);
    for (const auto& chatId : pinned)
        if (!contains(f.pinned, chatId)) f.pinned.push_back(chatId);
    return f;
}

ChatFolder presetFolder(FolderPreset preset) {
    // The name stays empty for a preset; the id alone tells which one it is.
    ChatFolder f;
    f.id = folderPresetId(preset);
    f.exclude = {FolderExclusion::archived};
    switch (preset) {
    case FolderPreset::telegram: f.include = {FolderChatType::telegram}; break;
    case FolderPreset::whatsapp: f.include = {FolderChatType::whatsapp}; break;
    case FolderPreset::instagram: f.include = {FolderChatType::instagram}; break;
    case FolderPreset::personal:
        f.include = {FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::bots};
        break;
    case FolderPreset::groups: f.include = {FolderChatType::groups}; break;
    case FolderPreset::unread:
        f.include = {FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::groups, FolderChatType::bots};
        f.exclude.insert(FolderExclusion::read);
        break;
    case FolderPreset::vantor: f.include = {FolderChatType::vantor}; break;
    // Includes no chat type; isAgentFolder() knows this folder by its id.
    case FolderPreset::agent: break;
    }
    return f;
}

bool isAgentFolder(const ChatFolder* folder) { return folder && folder->id == QLatin1String("agent"); }

std::optional<ChatNetwork> accountFolderNetwork(const QString& id) {
    const auto colon = id.indexOf(QLatin1Char(':'));
    // Something must follow the colon: "telegram:42" gives Telegram, while "telegram:" and plain
    // "telegram" give nothing.
    if (colon < 0 || colon + 1 >= id.size()) return std::nullopt;
    return networkOfPresetId(id.left(colon));
}

std::optional<ChatNetwork> folderNetwork(const ChatFolder& folder) {
    if (auto n = networkOfPresetId(folder.id)) return n;
    return accountFolderNetwork(folder.id);
}

// Takes a bridged network: any other value ends in the Telegram branch. An empty account gives the
// bare prefix, such as "whatsapp:".
QString accountFolderId(ChatNetwork network, const QString& account) {
    return folderPresetId(network == ChatNetwork::whatsapp    ? FolderPreset::whatsapp
                          : network == ChatNetwork::instagram ? FolderPreset::instagram
                                                              : FolderPreset::telegram) +
           QLatin1Char(':') + account;
}

// ---- the set

ChatFolders ChatFolders::fromJson(const Json& document) {
    ChatFolders out;
    if (!document.is_object()) return out;
    if (auto v = document.find("v"); v != document.end() && v->is_number_integer()) {
        // An unsigned number is capped before the cast, because one above the signed 64-bit range
        // would turn negative. The clamp below then fits signed numbers into an int.
        const auto value = v->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), INT32_MAX))
                                                   : v->get<std::int64_t>();
        out.version = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    if (auto folders = document.find("folders"); folders != document.end() && folders->is_array())
        for (const auto& entry : *folders) {
            auto f = ChatFolder::tryParse(entry);
            // The first entry with an id wins. A repeat or an unreadable entry is kept as it was,
            // and toJson writes it after the folders.
            if (f && !out.folder(f->id)) out.folders.push_back(std::move(*f));
            else out.keptEntries.push_back(entry);
        }
    out.presets = idsOf(document, "presets");
    out.showTelegramOnMain = flagOf(document, "show_telegram_on_main");
    out.showWhatsAppOnMain = flagOf(document, "show_whatsapp_on_main");
    out.showInstagramOnMain = flagOf(document, "show_instagram_on_main");
    out.keepArchivedUnmuted = flagOf(document, "keep_archived_unmuted");
    out.keepArchivedInFolders = flagOf(document, "keep_archived_in_folders");
    out.mainChats = idsOf(document, "main_chats");
    out.divideMainByNetwork = flagOf(document, "divide_main_by_network");
    // The limit applies while reading, so a longer stored list keeps its front part.
    out.mainSectionsOrder = idsOf(document, "main_sections_order", kMaxMainSections);
    out.mainSectionsFolded = idsOf(document, "main_sections_folded", kMaxMainSections);
    static const std::set<std::string> known = {
        "v", "folders", "presets", "show_telegram_on_main", "show_whatsapp_on_main", "show_instagram_on_main",
        "keep_archived_unmuted", "keep_archived_in_folders", "main_chats", "divide_main_by_network",
        "main_sections_order", "main_sections_folded"};
    for (auto it = document.begin(); it != document.end(); ++it)
        if (!known.count(it.key())) out.extra[it.key()] = it.value();
    return out;
}

Json ChatFolders::toJson() const {
    Json out = extra.is_object() ? extra : Json::object();
    // Written as 1 whatever version was read.
    out["v"] = 1;
    Json entries = Json::array();
    for (const auto& f : folders) entries.push_back(f.toJson());
    for (const auto& kept : keptEntries) entries.push_back(kept);
    out["folders"] = std::move(entries);
    out["presets"] = idsJson(presets);
    out["show_telegram_on_main"] = showTelegramOnMain;
    out["show_whatsapp_on_main"] = showWhatsAppOnMain;
    out["show_instagram_on_main"] = showInstagramOnMain;
    out["keep_archived_unmuted"] = keepArchivedUnmuted;
    out["keep_archived_in_folders"] = keepArchivedInFolders;
    // This list and the three settings below are written only when set. fromJson reads a missing
    // key as empty or false, so nothing is lost by leaving them out.
    if (!mainChats.empty()) out["main_chats"] = idsJson(mainChats);
    if (divideMainByNetwork) out["divide_main_by_network"] = true;
    if (!mainSectionsOrder.empty()) out["main_sections_order"] = idsJson(mainSectionsOrder);
    if (!mainSectionsFolded.empty()) out["main_sections_folded"] = idsJson(mainSectionsFolded);
    return out;
}

ChatFolders ChatFolders::defaults() {
    ChatFolders out;
    for (FolderPreset p : {FolderPreset::personal, FolderPreset::groups, FolderPreset::unread}) {
        out.folders.push_back(presetFolder(p));
        // Noting the ids as offered marks these presets as already dealt with, just as offerPreset
        // does for the network ones.
        out.presets.push_back(folderPresetId(p));
    }
    return out;
}

// The pointer leads into folders and is invalid once that vector changes or this object goes.
const ChatFolder* ChatFolders::folder(const QString& id) const {
    for (const auto& f : folders)
        if (f.id == id) return &f;
    return nullptr;
}

bool ChatFolders::showsNetworkOnMain(ChatNetwork network) const {
    switch (network) {
    // The own network has no switch; its chats always show on the main list.
    case ChatNetwork::vantor: return true;
    case ChatNetwork::telegram: return showTelegramOnMain;
    case ChatNetwork::whatsapp: return showWhatsAppOnMain;
    case ChatNetwork::instagram: return showInstagramOnMain;
    }
    return false;
}

ChatFolders ChatFolders::without(const QString& id) const {
    ChatFolders out = *this;
    // The id stays in presets on purpose: offerPreset and withAccounts check there and do not
    // create the folder again.
    std::erase_if(out.folders, [&](const ChatFolder& f) { return f.id == id; });
    return out;
}

ChatFolders ChatFolders::withFolder(const ChatFolder& folder) const {
    ChatFolders out = *this;
    // A folder with a known id is replaced in its place, even when the set is full; a new one is
    // appended, or dropped when there is no room.
    for (auto& f : out.folders)
        if (f.id == folder.id) {
            f = folder;
            return out;
        }
    if (!canAddFolder()) return out;
    out.folders.push_back(folder);
    return out;
}

ChatFolders ChatFolders::reordered(const std::vector<QString>& ids) const {
    ChatFolders out = *this;
    out.folders.clear();
    for (const auto& id : unique(ids))
        if (const auto* f = folder(id)) out.folders.push_back(*f);
    // Folders the caller did not name follow in their old order, so none gets lost: A, B, C
    // ordered by [C] becomes C, A, B.
    for (const auto& f : folders)
        if (!out.folder(f.id)) out.folders.push_back(f);
    return out;
}

ChatFolders ChatFolders::withMainChats(const std::vector<QString>& ids, bool add) const {
    ChatFolders out = *this;
    // Removing first means that adding a chat again moves it to the end: [a, b] with a and c added
    // gives [b, a, c].
    std::erase_if(out.mainChats, [&](const QString& id) { return contains(ids, id); });
    if (add) {
        for (const auto& id : ids) out.mainChats.push_back(id);
        // The cut keeps the front, so in a full list the ids just added are the ones that fall
        // away.
        out.mainChats = unique(out.mainChats, kMaxMainChats);
    }
    return out;
}

bool ChatFolders::isMainSectionFolded(const QString& id) const { return contains(mainSectionsFolded, id); }

ChatFolders ChatFolders::withMainSectionFolded(const QString& id, bool folded) const {
    if (isMainSectionFolded(id) == folded) return *this;
    ChatFolders out = *this;
    if (folded) {
        // With the list full the section stays unfolded, and the copy equals the original.
        if (out.mainSectionsFolded.size() < static_cast<std::size_t>(kMaxMainSections)) out.mainSectionsFolded.push_back(id);
    } else {
        erase(out.mainSectionsFolded, id);
    }
    return out;
}

ChatFolders ChatFolders::withMainSectionsOrder(const std::vector<QString>& ids) const {
    ChatFolders out = *this;
    std::vector<QString> order = unique(ids);
    // Sections known before but not named now keep their relative order behind the new ones; the
    // cut below drops from the end.
    for (const auto& id : mainSectionsOrder)
        if (!contains(order, id)) order.push_back(id);
    if (order.size() > static_cast<std::size_t>(kMaxMainSections)) order.resize(kMaxMainSections);
    out.mainSectionsOrder = std::move(order);
    return out;
}

std::optional<std::vector<QString>> ChatFolders::telegramOrder(const QString& account) const {
    // The order has no field of its own: it lives in extra under this key, and so passes through
    // fromJson and toJson untouched.
    auto all = extra.find("telegram_order");
    if (all == extra.end() || !all->is_object()) return std::nullopt;
    auto entry = all->find(account.toStdString());
    // No stored order gives nothing, a stored empty array an empty list; inKeptOrder treats the
    // two alike.
    if (entry == all->end() || !entry->is_array()) return std::nullopt;
    std::vector<QString> out;
    for (const auto& item : *entry)
        if (const QString id = textOf(item); !id.isEmpty()) out.push_back(id);
    return out;
}

ChatFolders ChatFolders::withTelegramOrder(const QString& account, const std::vector<QString>& ids) const {
    ChatFolders out = *this;
    Json order = Json::object();
    // Starts from the stored object, so the orders of other accounts stay; a value that is no
    // object is replaced.
    if (auto all = extra.find("telegram_order"); all != extra.end() && all->is_object()) order = *all;
    order[account.toStdString()] = idsJson(unique(ids, kMaxTelegramOrder));
    out.extra["telegram_order"] = std::move(order);
    return out;
}

QString ChatFolders::newFolderId(const std::function<std::uint32_t()>& random) const {
    for (;;) {
        // A given random source makes the ids predictable, but it must reach a free number at some
        // point, as the loop has no other way out.
        const std::uint32_t n = random ? random() : QRandomGenerator::global()->generate();
        // Base 36 keeps the id short: 35 gives "fz" and 36 gives "f10". It holds no colon, so it
        // is never taken for an account folder's id.
        const QString id = QLatin1Char('f') + QString::number(n, 36);
        if (!folder(id) && !folderPresetOfId(id) && !contains(presets, id)) return id;
    }
}

std::vector<QString> inKeptOrder(const std::vector<QString>& ids, const std::optional<std::vector<QString>>& kept) {
    if (!kept || kept->empty()) return ids;
    std::vector<QString> out;
    // Kept ids that are gone are skipped and new ones go last: ids [a, b, c] with kept [c, x, a]
    // gives [c, a, b].
    for (const auto& id : unique(*kept))
        if (contains(ids, id)) out.push_back(id);
    for (const auto& id : ids)
        if (!contains(out, id)) out.push_back(id);
    return out;
}

// ---- the shown set

namespace {

void offerPreset(ChatFolders& set, FolderPreset preset, const NetworkPresence& presence) {
    const QString id = folderPresetId(preset);
    // A network without chats is not noted as offered, so its folder can still appear once chats
    // exist.
    if (!presence.hasChats || contains(set.presets, id)) return;
    if (!set.folder(id) && set.canAddFolder()) {
        ChatFolder f = presetFolder(preset);
        f.pinned = unique(presence.pinned, kMaxFolderPins);
        // Pinned chats must be members, so the new folder starts with the same list for both.
        f.chats = f.pinned;
        // Telegram first, WhatsApp after Telegram, Instagram after both.
        std::size_t at = 0;
        // The last match decides. With personal, telegram, groups, WhatsApp goes to index 2, right
        // after telegram; without a match the folder goes to the front.
        for (std::size_t i = 0; i < set.folders.size(); ++i) {
            const QString& other = set.folders[i].id;
            if ((preset != FolderPreset::telegram && other == QLatin1String("telegram")) ||
                (preset == FolderPreset::instagram && other == QLatin1String("whatsapp")))
                at = i + 1;
        }
        set.folders.insert(set.folders.begin() + static_cast<std::ptrdiff_t>(at), std::move(f));
    }
    // Noted even when the folder existed already or found no room, so each network's folder is
    // offered once.
    set.presets.push_back(id);
}

} // namespace

ChatFolders withPresets(const std::optional<ChatFolders>& stored, const PresetInputs& inputs) {
    ChatFolders set = stored ? *stored : ChatFolders::defaults();
    // When a single place is left, the order of these calls decides which network gets it.
    offerPreset(set, FolderPreset::telegram, inputs.telegram);
    offerPreset(set, FolderPreset::whatsapp, inputs.whatsapp);
    offerPreset(set, FolderPreset::instagram, inputs.instagram);
    return set;
}

ChatFolders withAccounts(const ChatFolders& folders, ChatNetwork network,
                         const std::optional<std::vector<NetworkAccount>>& accounts, bool note) {
    // No list means the accounts are not known, so nothing may be removed; an empty list means
    // there are none and does clear the account folders.
    if (!accounts || network == ChatNetwork::vantor) return folders;
    // An empty account gives "telegram:", and cutting the colon leaves the preset's id.
    const QString presetId = accountFolderId(network, QString()).chopped(1);
    const bool several = accounts->size() > 1;
    const auto known = [&](const QString& account) {
        return std::any_of(accounts->begin(), accounts->end(), [&](const NetworkAccount& a) { return a.id == account; });
    };
    ChatFolders set = folders;
    std::erase_if(set.folders, [&](const ChatFolder& f) {
        // With at most one account the preset folder is enough, so all account folders of this
        // network go; otherwise only those whose account is missing or gone.
        return accountFolderNetwork(f.id) == network && (!several || !f.account || !known(*f.account));
    });
    std::erase_if(set.presets, [&](const QString& id) {
        // Forgetting the offer of a gone account lets it get a folder again if it returns.
        return accountFolderNetwork(id) == network && (!several || !known(id.mid(id.indexOf(QLatin1Char(':')) + 1)));
    });
    auto main = std::find_if(set.folders.begin(), set.folders.end(), [&](const ChatFolder& f) { return f.id == presetId; });
    // Without the network's preset folder no account folders are added; the clean-up above still
    // holds.
    if (main == set.folders.end()) return set;

    std::optional<QString> target;
    if (several) {
        // The preset folder keeps its account while that one exists, otherwise it takes the first.
        // With A and a nameless B on Telegram it gets A, and B gets "telegram:B", named "Telegram
        // 2".
        target = main->account && known(*main->account) ? *main->account : accounts->front().id;
        // A copy, because the loop may reset target and still has to skip this account.
        const QString first = *target;
        std::size_t at = static_cast<std::size_t>(main - set.folders.begin()) + 1;
        int unnamed = 1;
        for (const auto& account : *accounts) {
            if (account.id == first) continue;
            const QString id = accountFolderId(network, account.id);
            auto existing = std::find_if(set.folders.begin(), set.folders.end(), [&](const ChatFolder& f) { return f.id == id; });
            if (existing != set.folders.end()) {
                // Moves the insertion point behind an existing account folder, so that the user's
                // own placing is followed.
                at = static_cast<std::size_t>(existing - set.folders.begin()) + 1;
                continue;
            }
            if (contains(set.presets, id) || !set.canAddFolder()) {
                // This account gets no folder, as its own was removed or the set is full. The
                // preset folder is then left without an account, so that it is not tied to just
                // one of them.
                target.reset();
                continue;
            }
            ChatFolder f;
            f.id = id;
            f.account = account.id;
            // Account names are cut to 12 characters; nameless accounts get the network's name and
            // a number that starts at 2.
            if (!account.name.isEmpty()) f.name = account.name.left(12);
            else f.name = QString::fromLatin1(networkName(network)) + QLatin1Char(' ') + QString::number(++unnamed);
            f.include = {networkChatType(network)};
            f.exclude = {FolderExclusion::archived};
            set.folders.insert(set.folders.begin() + static_cast<std::ptrdiff_t>(at), std::move(f));
            set.presets.push_back(id);
            ++at;
        }
    } else if (note && accounts->size() == 1) {
        // With note set, the only account is remembered, so the preset folder stays with it when a
        // second one is added.
        target = accounts->front().id;
    }
    // Searched again because the insertions above may have invalidated the iterator; the folder
    // itself is still there, as nothing was erased since.
    main = std::find_if(set.folders.begin(), set.folders.end(), [&](const ChatFolder& f) { return f.id == presetId; });
    // An empty target also clears an account set earlier.
    if (main->account != target) main->account = target;
    return set;
}

} // namespace tolm
