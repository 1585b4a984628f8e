// The chat's "More" menu: an icon per entry, the delete entry in the danger
// colour, and a place wholly inside the window beside the "More" button,
// narrow or wide.

#include "features/conversation/chat_more_menu.h"

#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPushButton>

namespace tolm::chat_more_menu_cases {
namespace {

// Mute and unmute share one key, and so do delete and leave: the key names the row's place, not
// its wording. Each menu is built with a single entry, so a lookup by key finds exactly the row
// under test.
TEST(ChatMoreMenu, EachEntryHasItsKeyIconAndColour) {
    struct Case {
        const char* entry;
        const char* key;
        Glyph glyph;
        bool danger;
        const char* text;
    };
    const Case cases[] = {
        {"chatMenuSearch", "chat-menu-search", Glyph::search, false, "Search"},
        {"chatMenuInfo", "chat-menu-info", Glyph::info, false, "Info"},
        {"chatMenuMute", "chat-menu-mute", Glyph::notifications, false, "Notifications"},
        {"chatMenuUnmute", "chat-menu-mute", Glyph::notifications_off, false, "Unmute"},
        {"chatMenuClear", "chat-menu-clear", Glyph::cleaning_services, false, "Clear history"},
        {"chatMenuExport", "chat-menu-export", Glyph::drive_folder_upload, false, "Export to the server"},
        {"chatMenuDelete", "chat-menu-delete", Glyph::delete_, true, "Delete chat"},
        {"chatMenuLeave", "chat-menu-delete", Glyph::delete_, true, "Delete and leave"},
    };
    ThemeScope scope{Theme::light(true)};
    const Theme& theme = Theme::of(&scope);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QLatin1String(c.entry);
        EXPECT_EQ(chatMenuLook(entry), (ChatMenuLook{QLatin1String(c.key), c.glyph, c.danger}));
        ChatMoreMenu menu(QStringList{entry}, &scope);
        auto* row = menu.findChild<PopupMenuRow*>(QLatin1String(c.key));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->glyph(), c.glyph);
        EXPECT_EQ(row->text(), QString::fromUtf8(c.text));
        // A row without the danger mark has no colour of its own, which is nullopt here and not
        // the theme's normal text colour.
        EXPECT_EQ(row->color(), c.danger ? std::optional<QColor>(theme.colors.danger) : std::nullopt);
        row->click();
        // The choice is the entry's name as passed in, not the row's key.
        EXPECT_EQ(menu.chosen(), std::optional<QString>(entry));
    }
}

TEST(ChatMoreMenu, OpensUnderTheButtonWhollyInsideANarrowAndAWideWindow) {
    const QStringList entries{QStringLiteral("chatMenuSearch"), QStringLiteral("chatMenuInfo"),
                              QStringLiteral("chatMenuMute"), QStringLiteral("chatMenuClear"),
                              QStringLiteral("chatMenuDelete")};
    for (const int width : {800, 1400}) {
        SCOPED_TRACE(width);
        ThemeScope window{Theme::light(true)};
        window.resize(width, 640);
        window.show();
        auto* more = new QPushButton(&window);
        // The button ends 4 pixels short of the window's right edge (at 800: 752 + 44 = 796). That
        // is closer than the menu's margin of 8, so where the popup area ends with the window, the
        // margin decides.
        more->setGeometry(width - 48, 0, 44, 54);
        more->show();
        // Made after the window and so destroyed before it, which takes the menu out of the
        // parent's children before the window deletes them.
        ChatMoreMenu menu(entries, more);
        menu.placeAt(QRect(more->mapToGlobal(QPoint(0, 0)), more->size()));
        EXPECT_GE(menu.width(), PopupMenuRow::kMinWidth);
        // Five entries give five rows of equal height; the other 16 pixels belong to no row.
        EXPECT_EQ(menu.height(), 5 * PopupMenuRow::kHeight + 16);
        EXPECT_TRUE(popupArea(&window).contains(menu.frameGeometry()));
        // Its right edge at the button's, or 8 inside the window where that is nearer.
        const int buttonRight = more->mapToGlobal(QPoint(more->width() - 1, 0)).x();
        // QRect::right() is the last pixel inside, which is why the button's edge is taken at
        // width() - 1.
        EXPECT_EQ(menu.geometry().right(), std::min(buttonRight, popupArea(&window).right() - 8));
        // The menu's first row follows the button's last one, with neither gap nor overlap.
        EXPECT_EQ(menu.y(), more->mapToGlobal(QPoint(0, more->height())).y());
    }
}

} // namespace
} // namespace tolm::chat_more_menu_cases
