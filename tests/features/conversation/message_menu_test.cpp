// The message menu: the quick reactions lead with the recent ones without
// repeats, the strip and the grid close the menu with a reaction, the items
// with their action and the look's words, and a link under the pointer is
// copied as its kind says.

#include "features/conversation/message_menu.h"

#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QToolButton>

namespace tolm::message_menu_cases {
namespace {

const QString kThumb = QStringLiteral("\U0001F44D");
const QString kFire = QStringLiteral("\U0001F525");

TEST(QuickReactions, RecentFirstThenBuiltInWithoutRepeatsAtMostSeven) {
    const auto& all = builtInReactions();
    ASSERT_EQ(all.size(), 73u);
    EXPECT_EQ(all[2], QStringLiteral("\u2764\uFE0F"));
    EXPECT_EQ(all[24], QStringLiteral("\u2764\uFE0F\u200D\U0001F525"));
    EXPECT_EQ(all[69], QStringLiteral("\U0001F937\u200D\u2642"));
    struct Case {
        const char* name;
        std::vector<QString> recent;
        std::vector<QString> expected;
    };
    const std::vector<QString> first(all.begin(), all.begin() + 7);
    const Case cases[] = {
        {"no recent reactions", {}, first},
        {"a recent built-in one leads and is not repeated",
         {kFire},
         {kFire, all[0], all[1], all[2], all[4], all[5], all[6]}},
        {"a recent one outside the set stays",
         {QStringLiteral("mxc://x/y"), kThumb, kThumb},
         {QStringLiteral("mxc://x/y"), all[0], all[1], all[2], all[3], all[4], all[5]}},
    };
    for (const Case& c : cases) EXPECT_EQ(quickReactions(c.recent), c.expected) << c.name;
}

TEST(LinkUnder, EachLinkCopiesWhatItsKindSays) {
    const auto mail = linkUnderOf(QUrl(QStringLiteral("mailto:ann@example.org")));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->kind, LinkCopy::email);
    EXPECT_EQ(mail->copied, QStringLiteral("ann@example.org"));
    const auto web = linkUnderOf(QUrl(QStringLiteral("https://example.org/a?b=1")));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->kind, LinkCopy::link);
    EXPECT_EQ(web->copied, QStringLiteral("https://example.org/a?b=1"));
    EXPECT_FALSE(linkUnderOf(QUrl(QStringLiteral("https://matrix.to/#/@ann:example.org"))));
    EXPECT_FALSE(linkUnderOf(QUrl()));
}

struct MenuRig {
    ThemeScope scope{Theme::light(true)};
    QWidget* host = new QWidget(&scope);
    std::unique_ptr<MessageMenu> menu;
    explicit MenuRig(std::vector<QString> reactions, std::vector<MessageAction> actions = {MessageAction::reply,
                                                                                           MessageAction::copy}) {
        scope.resize(400, 300);
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
        menu = std::make_unique<MessageMenu>(host, actions, std::move(reactions), true);
        menu->popup(QPoint(10, 10));
        QApplication::processEvents();
    }
    QToolButton* button(const QString& key) { return menu->findChild<QToolButton*>(key); }
};

TEST(MessageMenu, AQuickReactionClosesTheMenuWithIt) {
    MenuRig rig(quickReactions({}));
    QToolButton* thumb = rig.button(QStringLiteral("quick-reaction-") + kThumb);
    ASSERT_TRUE(thumb);
    QTest::mouseClick(thumb, Qt::LeftButton);
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->reaction, kThumb);
    EXPECT_FALSE(rig.menu->isVisible());
}

TEST(MessageMenu, TheExpandButtonShowsEveryReaction) {
    MenuRig rig(quickReactions({}));
    QWidget* grid = rig.menu->findChild<QWidget*>(QStringLiteral("reactions-all"));
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->isVisibleTo(rig.menu.get()));
    QTest::mouseClick(rig.button(QStringLiteral("reactions-more")), Qt::LeftButton);
    EXPECT_TRUE(grid->isVisibleTo(rig.menu.get()));
    const QString last = builtInReactions().back();
    QToolButton* angry = rig.button(QStringLiteral("reaction-") + last);
    ASSERT_TRUE(angry);
    QTest::mouseClick(angry, Qt::LeftButton);
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->reaction, last);
}

TEST(MessageMenu, AnItemClosesWithItsActionAndNoStripWithoutReactions) {
    MenuRig rig({}, {MessageAction::copy, MessageAction::saveAs, MessageAction::copyLink});
    EXPECT_FALSE(rig.menu->findChild<QWidget*>(QStringLiteral("reaction-strip")));
    QAction* save = rig.menu->findChild<QAction*>(QStringLiteral("message-menu-saveAs"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), QStringLiteral("Save As…"));
    EXPECT_EQ(rig.menu->findChild<QAction*>(QStringLiteral("message-menu-copy"))->text(), QStringLiteral("Copy Text"));
    save->trigger();
    ASSERT_TRUE(rig.menu->choice());
    EXPECT_EQ(rig.menu->choice()->action, MessageAction::saveAs);
    EXPECT_FALSE(rig.menu->choice()->reaction);
}

TEST(MessageMenu, TheCopyLinkItemIsWordedByTheLinksKind) {
    const AppLocalizations english = AppLocalizations::forLanguageTag(u"en");
    struct Case {
        LinkCopy kind;
        const char* label;
    };
    for (const Case c : {Case{LinkCopy::link, "Copy Link"}, Case{LinkCopy::email, "Copy Email"},
                         Case{LinkCopy::hashtag, "Copy Hashtag"}, Case{LinkCopy::mention, "Copy Username"}})
        EXPECT_EQ(actionLabel(english, MessageAction::copyLink, true, nullptr, c.kind), QString::fromUtf8(c.label));
}

} // namespace
} // namespace tolm::message_menu_cases
