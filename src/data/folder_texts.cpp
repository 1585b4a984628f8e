/*
 * Maps folder settings to display strings, icon names and avatar slots by switching on enum values
 * and testing sets of chat types. The functions read just their arguments and the constants below,
 * so they can be called in any order. Per-value lookups form the base: exclusion lookups hand
 * their network cases to the chat-type lookups, so both rows look and read alike. The folder-level
 * functions test for whole groups of types first and go through single types afterwards.
 */
#include "data/folder_texts.h"

#include <set>

namespace tolm {

namespace {

// An include set that holds all four is treated below as covering every chat, whatever networks it
// also names.
const FolderChatTypes kPeople = {FolderChatType::contacts, FolderChatType::nonContacts, FolderChatType::groups,
                                 FolderChatType::bots};
// A second way to cover every chat, honoured by the summary alone: a folder with just these four
// types gets the plain folder icon and no proposed name.
const FolderChatTypes kNetworks = {FolderChatType::vantor, FolderChatType::telegram, FolderChatType::whatsapp,
                                   FolderChatType::instagram};

} // namespace

QString chatTypeName(const AppLocalizations& l10n, FolderChatType type) {
    // With no default label, a compiler can warn when a new enumerator lacks a case; a value
    // outside the enum ends at the empty string below.
    switch (type) {
    case FolderChatType::contacts: return l10n.text("folderTypeContacts");
    case FolderChatType::nonContacts: return l10n.text("folderTypeNonContacts");
    case FolderChatType::groups: return l10n.text("folderTypeGroups");
    case FolderChatType::bots: return l10n.text("folderTypeBots");
    case FolderChatType::vantor: return l10n.text("folderTypeVantor");
    case FolderChatType::telegram: return l10n.text("folderTypeTelegram");
    case FolderChatType::whatsapp: return l10n.text("folderTypeWhatsApp");
    case FolderChatType::instagram: return l10n.text("folderTypeInstagram");
    }
    return {};
}

QString exclusionName(const AppLocalizations& l10n, FolderExclusion exclusion) {
    switch (exclusion) {
    case FolderExclusion::muted: return l10n.text("folderExcludeMuted");
    case FolderExclusion::read: return l10n.text("folderExcludeRead");
    case FolderExclusion::archived: return l10n.text("folderExcludeArchived");
    case FolderExclusion::vantor: return chatTypeName(l10n, FolderChatType::vantor);
    case FolderExclusion::telegram: return chatTypeName(l10n, FolderChatType::telegram);
    case FolderExclusion::whatsapp: return chatTypeName(l10n, FolderChatType::whatsapp);
    case FolderExclusion::instagram: return chatTypeName(l10n, FolderChatType::instagram);
    }
    return {};
}

QString presetName(const AppLocalizations& l10n, FolderPreset preset) {
    // Network and product names are literals that stay the same in every language; the descriptive
    // presets go through the localizations.
    switch (preset) {
    case FolderPreset::telegram: return QStringLiteral("Telegram");
    case FolderPreset::whatsapp: return QStringLiteral("WhatsApp");
    case FolderPreset::instagram: return QStringLiteral("Instagram");
    case FolderPreset::personal: return l10n.text("folderPresetPersonal");
    case FolderPreset::groups: return l10n.text("folderPresetGroups");
    case FolderPreset::unread: return l10n.text("folderPresetUnread");
    case FolderPreset::vantor: return QStringLiteral("Tolm");
    case FolderPreset::agent: return QStringLiteral("Agent Vantor");
    }
    return {};
}

QString presetInfo(const AppLocalizations& l10n, FolderPreset preset) {
    switch (preset) {
    case FolderPreset::telegram: return l10n.text("folderInfoTelegram");
    case FolderPreset::whatsapp: return l10n.text("folderInfoWhatsApp");
    case FolderPreset::instagram: return l10n.text("folderInfoInstagram");
    case FolderPreset::personal: return l10n.text("folderInfoPersonal");
    case FolderPreset::groups: return l10n.text("folderInfoGroups");
    case FolderPreset::unread: return l10n.text("folderInfoUnread");
    case FolderPreset::vantor: return l10n.text("folderInfoVantor");
    case FolderPreset::agent: return l10n.text("folderInfoAgent");
    }
    return {};
}

QString folderName(const AppLocalizations& l10n, const ChatFolder& folder) {
    // A stored name wins over the preset's, so a renamed preset keeps its new name. The preset
    // name is looked up on each call and therefore follows the current language.
    if (!folder.name.isEmpty()) return folder.name;
    if (auto preset = folder.preset()) return presetName(l10n, *preset);
    return l10n.text("folderNewFolder");
}

KindLook chatTypeLook(FolderChatType type) {
    // Slots are shared: vantor and telegram both use 4, so a slot can't identify a type; the icon
    // tells them apart.
    switch (type) {
    case FolderChatType::contacts: return {QStringLiteral("person_outline"), 5};
    case FolderChatType::nonContacts: return {QStringLiteral("person_off_outlined"), 3};
    case FolderChatType::groups: return {QStringLiteral("group_outlined"), 1};
    case FolderChatType::bots: return {QStringLiteral("smart_toy_outlined"), 6};
    case FolderChatType::vantor: return {QStringLiteral("chat_bubble_outline"), 4};
    case FolderChatType::telegram: return {QStringLiteral("send_outlined"), 4};
    case FolderChatType::whatsapp: return {QStringLiteral("phone_in_talk_outlined"), 3};
    case FolderChatType::instagram: return {QStringLiteral("camera_alt_outlined"), 6};
    }
    return {};
}

KindLook exclusionLook(FolderExclusion exclusion) {
    switch (exclusion) {
    case FolderExclusion::muted: return {QStringLiteral("notifications_off_outlined"), 0};
    case FolderExclusion::read: return {QStringLiteral("done_all"), 2};
    case FolderExclusion::archived: return {QStringLiteral("archive_outlined"), 6};
    case FolderExclusion::vantor: return chatTypeLook(FolderChatType::vantor);
    case FolderExclusion::telegram: return chatTypeLook(FolderChatType::telegram);
    case FolderExclusion::whatsapp: return chatTypeLook(FolderChatType::whatsapp);
    case FolderExclusion::instagram: return chatTypeLook(FolderChatType::instagram);
    }
    // The fallback has an empty icon and slot 0. Muted also uses slot 0, so test the icon to
    // detect it.
    return {};
}

QString folderIcon(const ChatFolder& folder) {
    const FolderChatTypes contactsOnly = {FolderChatType::contacts, FolderChatType::nonContacts};
    // Exact equality is meant here: contacts, non-contacts and groups together don't match and end
    // at the plain folder icon. This pair needs its own test because the single-type branch
    // requires a size of 1.
    if (folder.include == contactsOnly) return QStringLiteral("person_outline");
    if (folder.exclude.has(FolderExclusion::read) && folder.include.holdsAll(kPeople))
        return QStringLiteral("mark_chat_unread_outlined");
    if (folder.include.size() == 1)
        for (FolderChatType t : kFolderChatTypes)
            if (folder.include.has(t)) return chatTypeLook(t).icon;
    return QStringLiteral("folder_outlined");
}

QString folderSummary(const AppLocalizations& l10n, const ChatFolder& folder) {
    // Must come first, since this folder shows its fixed description whatever its include set and
    // chat lists hold.
    if (isAgentFolder(&folder)) return presetInfo(l10n, FolderPreset::agent);
    QStringList parts;
    // Either full group replaces the individual names, so all four people types plus telegram
    // still give a single "all chats" part.
    if (folder.include.holdsAll(kPeople) || folder.include.holdsAll(kNetworks)) {
        parts << l10n.text("folderSummaryAllChats");
    } else {
        for (FolderChatType t : kFolderChatTypes)
            if (folder.include.has(t)) parts << chatTypeName(l10n, t);
    }
    // The set merges chats added by hand with those excluded by hand, so an id in both lists
    // counts once: chats {a, b} and excludedChats {b, c} give 3 exceptions. The exclusion flags,
    // such as muted, are not counted.
    std::set<QString> exceptions(folder.chats.begin(), folder.chats.end());
    exceptions.insert(folder.excludedChats.begin(), folder.excludedChats.end());
    if (!exceptions.empty()) parts << l10n.folderExceptions(static_cast<std::int64_t>(exceptions.size()));
    if (parts.isEmpty()) return l10n.text("folderSummaryNoChats");
    return parts.join(QStringLiteral(", "));
}

QString autoFolderName(const AppLocalizations& l10n, FolderChatTypes include, FolderExclusions exclude) {
    if (include.holdsAll(kPeople)) {
        // Read is tested before muted, so a folder that excludes both is named as unread. With
        // neither, the result is empty.
        if (exclude.has(FolderExclusion::read)) return l10n.text("folderAutoUnread");
        if (exclude.has(FolderExclusion::muted)) return l10n.text("folderAutoNotMuted");
        return {};
    }
    // From here the exclusions play no part; two or more types, or none, give no proposal.
    if (include.size() != 1) return {};
    for (FolderChatType t : kFolderChatTypes) {
        if (!include.has(t)) continue;
        QString name;
        switch (t) {
        case FolderChatType::vantor: name = QStringLiteral("Tolm"); break;
        case FolderChatType::telegram: name = QStringLiteral("Telegram"); break;
        case FolderChatType::whatsapp: name = QStringLiteral("WhatsApp"); break;
        case FolderChatType::instagram: name = QStringLiteral("Instagram"); break;
        default: name = chatTypeName(l10n, t); break;
        }
        // A name over 12 UTF-16 units is dropped whole, not cut. "Instagram" has 9 and passes; a
        // translated type name of 13 gives an empty result.
        return name.size() <= 12 ? name : QString();
    }
    return {};
}

} // namespace tolm
