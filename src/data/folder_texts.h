#pragma once
// The words and icons the folder screens show for the folder model: shown
// names, chat-type and exclusion names, preset descriptions, a folder's
// one-line summary, the name proposed for a new folder. Icons are named by
// the Material icon set ("_outlined" for the outlined style).

#include "data/chat_folders.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace tolm {

QString folderName(const AppLocalizations& l10n, const ChatFolder& folder);
QString folderIcon(const ChatFolder& folder);
QString chatTypeName(const AppLocalizations& l10n, FolderChatType type);
QString exclusionName(const AppLocalizations& l10n, FolderExclusion exclusion);
QString presetName(const AppLocalizations& l10n, FolderPreset preset);
QString presetInfo(const AppLocalizations& l10n, FolderPreset preset);
QString folderSummary(const AppLocalizations& l10n, const ChatFolder& folder);
// Empty when nothing fits.
QString autoFolderName(const AppLocalizations& l10n, FolderChatTypes include, FolderExclusions exclude);

// The picture of a chat type or exclusion row: icon and avatar gradient slot.
struct KindLook {
    QString icon;
    int slot = 0;
    bool operator==(const KindLook&) const = default;
};
KindLook chatTypeLook(FolderChatType type);
KindLook exclusionLook(FolderExclusion exclusion);

} // namespace tolm
