#pragma once
// The user's chat folder set and the main list's options, stored as one
// account-data document ("com.vantor.chat_folders") so that every device shows
// the same folders. Values are immutable in use: every edit returns a new set.
// Reading never fails and keeps what it cannot read (unknown keys and words,
// unreadable entries), so the next write loses nothing. Limits are silent
// caps; screens test canAddFolder / canPin first to tell the user.

#include "content/model_enums.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tolm {

inline constexpr const char* kChatFoldersType = "com.vantor.chat_folders";

inline constexpr int kMaxFolders = 30;
inline constexpr int kMaxFolderChats = 200;      // chats and excludedChats each
inline constexpr int kMaxFolderPins = 100;
inline constexpr int kMaxMainChats = 200;
inline constexpr int kMaxMainSections = 32;
inline constexpr int kMaxTelegramOrder = 120;

// In document order; the order is the writing order.
enum class FolderChatType { contacts, nonContacts, groups, bots, vantor, telegram, whatsapp, instagram };
enum class FolderExclusion { muted, read, archived, vantor, telegram, whatsapp, instagram };
enum class FolderPreset { telegram, whatsapp, instagram, personal, groups, unread, vantor, agent };

inline constexpr FolderChatType kFolderChatTypes[] = {
    FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::groups,   FolderChatType::bots,
    FolderChatType::vantor,   FolderChatType::telegram,    FolderChatType::whatsapp, FolderChatType::instagram};
inline constexpr FolderExclusion kFolderExclusions[] = {
    FolderExclusion::muted,    FolderExclusion::read,     FolderExclusion::archived, FolderExclusion::vantor,
    FolderExclusion::telegram, FolderExclusion::whatsapp, FolderExclusion::instagram};
inline constexpr FolderPreset kFolderPresets[] = {
    FolderPreset::telegram, FolderPreset::whatsapp, FolderPreset::instagram, FolderPreset::personal,
    FolderPreset::groups,   FolderPreset::unread,   FolderPreset::vantor,    FolderPreset::agent};

const char* folderChatTypeKey(FolderChatType type);
const char* folderExclusionKey(FolderExclusion exclusion);
std::optional<FolderChatType> folderChatTypeOfKey(const QString& key);
std::optional<FolderExclusion> folderExclusionOfKey(const QString& key);
QString folderPresetId(FolderPreset preset);
std::optional<FolderPreset> folderPresetOfId(const QString& id);
// The kind and the exclusion that stand for a whole network.
FolderChatType networkChatType(ChatNetwork network);
FolderExclusion networkExclusion(ChatNetwork network);

// A small set of one of the enumerations above, walked in declaration order.
template <class E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values) {
        for (E v : values) insert(v);
    }
    constexpr bool has(E v) const { return (bits_ >> static_cast<unsigned>(v)) & 1u; }
    constexpr void insert(E v) { bits_ |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(v)); }
    constexpr void erase(E v) { bits_ &= static_cast<std::uint16_t>(~(1u << static_cast<unsigned>(v))); }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr int size() const { return __builtin_popcount(bits_); }
    // Every value of other is here.
    constexpr bool holdsAll(EnumSet other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr std::uint16_t bits() const { return bits_; }
    bool operator==(const EnumSet&) const = default;

private:
    std::uint16_t bits_ = 0;
};

using FolderChatTypes = EnumSet<FolderChatType>;
using FolderExclusions = EnumSet<FolderExclusion>;

struct ChatFolder {
    QString id;                      // never empty, never "all"
    std::optional<QString> account;  // bridged account the folder is bound to
    QString name;                    // "" when the user gave none
    FolderChatTypes include;
    FolderExclusions exclude;
    std::vector<QString> chats;          // always included; holds every pinned id
    std::vector<QString> excludedChats;  // never included
    std::vector<QString> pinned;         // top first
    std::vector<QString> unknownInclude;
    std::vector<QString> unknownExclude;
    nlohmann::json extra = nlohmann::json::object();  // unknown keys of the entry

    bool operator==(const ChatFolder&) const = default;

    // None for an entry that is not an object or has no usable id.
    static std::optional<ChatFolder> tryParse(const nlohmann::json& value);
    nlohmann::json toJson() const;

    std::optional<FolderPreset> preset() const { return folderPresetOfId(id); }
    bool isPinned(const QString& chatId) const;

    bool canPin(const QString& chatId) const;
    ChatFolder pin(const QString& chatId) const;
    ChatFolder unpin(const QString& chatId) const;
    ChatFolder addChats(const std::vector<QString>& ids) const;
    ChatFolder removeChats(const std::vector<QString>& ids) const;
    ChatFolder withPinnedOrder(const std::vector<QString>& ids) const;
};

// The folder of a preset: no name, no chats, no account.
ChatFolder presetFolder(FolderPreset preset);
bool isAgentFolder(const ChatFolder* folder);
// "telegram:<account>" and the like: the network, else none.
std::optional<ChatNetwork> accountFolderNetwork(const QString& id);
// The three network presets' network, else the account folder's.
std::optional<ChatNetwork> folderNetwork(const ChatFolder& folder);
QString accountFolderId(ChatNetwork network, const QString& account);

struct ChatFolders {
    std::vector<ChatFolder> folders;  // tab order; ids unique
    std::vector<QString> presets;     // offered once; never offered again
    bool showTelegramOnMain = false;
    bool showWhatsAppOnMain = false;
    bool showInstagramOnMain = false;
    bool keepArchivedUnmuted = false;
    bool keepArchivedInFolders = false;
    std::vector<QString> mainChats;  // bridged chats put on the main list one by one
    bool divideMainByNetwork = false;
    std::vector<QString> mainSectionsOrder;
    std::vector<QString> mainSectionsFolded;
    int version = 1;
    nlohmann::json extra = nlohmann::json::object();  // unknown top-level keys
    std::vector<nlohmann::json> keptEntries;          // unreadable or repeated folder entries

    bool operator==(const ChatFolders&) const = default;

    static ChatFolders fromJson(const nlohmann::json& document);
    nlohmann::json toJson() const;
    // The set of an account without a document: Personal, Groups, Unread.
    static ChatFolders defaults();

    const ChatFolder* folder(const QString& id) const;
    bool showsNetworkOnMain(ChatNetwork network) const;
    ChatFolders without(const QString& id) const;
    ChatFolders withFolder(const ChatFolder& folder) const;
    ChatFolders reordered(const std::vector<QString>& ids) const;
    ChatFolders withMainChats(const std::vector<QString>& ids, bool add) const;
    bool isMainSectionFolded(const QString& id) const;
    ChatFolders withMainSectionFolded(const QString& id, bool folded) const;
    ChatFolders withMainSectionsOrder(const std::vector<QString>& ids) const;
    std::optional<std::vector<QString>> telegramOrder(const QString& account) const;
    ChatFolders withTelegramOrder(const QString& account, const std::vector<QString>& ids) const;
    bool canAddFolder() const { return folders.size() < static_cast<std::size_t>(kMaxFolders); }
    // "f" and a random 32-bit number in base 36, unused by folders and presets.
    QString newFolderId(const std::function<std::uint32_t()>& random = {}) const;
};

// The kept ids found among ids, in kept order, then the other ids.
std::vector<QString> inKeptOrder(const std::vector<QString>& ids, const std::optional<std::vector<QString>>& kept);

// What the shown set is made from, beside the stored set.
struct NetworkPresence {
    bool hasChats = false;
    std::vector<QString> pinned;  // the network's own pinned chats, top first
    bool operator==(const NetworkPresence&) const = default;
};
struct PresetInputs {
    NetworkPresence telegram;
    NetworkPresence whatsapp;
    NetworkPresence instagram;
    bool operator==(const PresetInputs&) const = default;
};
struct NetworkAccount {
    QString id;
    QString name;
    bool operator==(const NetworkAccount&) const = default;
};

// The default set when none is stored; each bridged network the user has
// chats on gets its preset folder once.
ChatFolders withPresets(const std::optional<ChatFolders>& stored, const PresetInputs& inputs);
// Account folders of a network with several accounts; none while unknown.
ChatFolders withAccounts(const ChatFolders& folders, ChatNetwork network,
                         const std::optional<std::vector<NetworkAccount>>& accounts, bool note = false);

} // namespace tolm
