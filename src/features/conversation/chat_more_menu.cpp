/*
 * Turns a list of entry keys into a popup of icon rows and hands back the key that was clicked.
 * popupChatMoreMenu builds the menu, places it and blocks in exec. A row's click goes through
 * choose, which stores the key before closing, so the answer is ready when exec returns.
 */
#include "features/conversation/chat_more_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

namespace tolm {

ChatMenuLook chatMenuLook(const QString& entry) {
    struct Entry {
        const char* entry;
        const char* key;
        Glyph glyph;
        bool danger;
    };
    // Two entries may share a row key: chatMenuDelete and chatMenuLeave both give
    // "chat-menu-delete", so the row is found by the same key whichever of them is offered.
    static const Entry looks[] = {
        {"chatMenuSearch", "chat-menu-search", Glyph::search, false},
        {"chatMenuInfo", "chat-menu-info", Glyph::info, false},
        // Not muted: the notification choices; muted: straight back on.
        {"chatMenuMute", "chat-menu-mute", Glyph::notifications, false},
        {"chatMenuUnmute", "chat-menu-mute", Glyph::notifications_off, false},
        {"chatMenuClear", "chat-menu-clear", Glyph::cleaning_services, false},
        {"chatMenuExport", "chat-menu-export", Glyph::drive_folder_upload, false},
        {"chatMenuPoll", "chat-menu-poll", Glyph::poll, false},
        {"chatMenuDelete", "chat-menu-delete", Glyph::delete_, true},
        {"chatMenuLeave", "chat-menu-delete", Glyph::delete_, true},
        {"chatMenuRights", "chat-menu-rights", Glyph::people, false},
    };
    for (const Entry& e : looks)
        if (entry == QLatin1String(e.entry)) return {QLatin1String(e.key), e.glyph, e.danger};
    // An entry outside the table still gets a row: "foo" becomes "chat-menu-foo" with the general
    // glyph and no danger colour.
    return {QStringLiteral("chat-menu-") + entry, Glyph::more_vert, false};
}

ChatMoreMenu::ChatMoreMenu(const QStringList& entries, QWidget* parent) : PopupMenuFrame(parent) {
    setObjectName(QStringLiteral("chat-menu-popup"));
    const AppLocalizations l10n = AppLocalizations::of(parent ? parent : this);
    const Theme& theme = Theme::of(parent ? parent : this);
    for (const QString& entry : entries) {
        const ChatMenuLook look = chatMenuLook(entry);
        PopupMenuRow* row = addRow(look.key, look.glyph, l10n.text(entry.toStdString()),
                                   look.danger ? std::optional<QColor>(theme.colors.danger) : std::nullopt);
        // The entry is captured by value, as the loop's reference is gone by the time of a click.
        connect(row, &QPushButton::clicked, this, [this, entry] { choose(entry); });
    }
}

void ChatMoreMenu::choose(const QString& entry) {
    chosen_ = entry;
    accept();
}

std::optional<QString> popupChatMoreMenu(QWidget* parent, const QStringList& entries, QRect anchor) {
    ChatMoreMenu menu(entries, parent);
    menu.placeAt(anchor);
    menu.exec();
    return menu.chosen();
}

} // namespace tolm
