// The format entries of the composer field's menu: which there are and in
// what order, where they go among the platform's entries, and what pressing
// one does to the selection.

#include "features/input/format_menu.h"

#include "data/chat_service_core.h"
#include "support/borrowed_service.h"
#include "support/not_built.h"
#include "features/input/composer_bar.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tolm::test::format_menu_cases {
namespace {

// Copies the keys into std::string, so the lists below compare by text and in menu order.
std::vector<std::string> keysOf(const std::vector<FormatMenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.emplace_back(i.key);
    return out;
}

TEST(FormatMenuItems, NineEntriesOverASelectionAndNoneOtherwise) {
    const std::vector<std::string> all = {"format-quote", "format-spoiler", "format-bold",
                                          "format-italic", "format-mono", "format-strike",
                                          "format-underline", "format-link", "format-regular"};
    // The two ends may come in either order. Equal ends and a negative end both give an empty
    // list, so the caller needs no check of its own.
    EXPECT_EQ(keysOf(formatMenuItems(2, 5)), all);
    EXPECT_EQ(keysOf(formatMenuItems(5, 2)), all) << "a selection made backwards";
    EXPECT_TRUE(formatMenuItems(3, 3).empty()) << "collapsed";
    EXPECT_TRUE(formatMenuItems(-1, 3).empty()) << "invalid";
}

TEST(FormatMenuStyles, AddsWithoutTogglingAndRegularRemovesEverything) {
    const int length = 10;
    // Unlike formatByKey, which takes a style off on the second press, this one only adds: bold
    // over 2 to 6 stays when it is applied again from 6 to 2.
    StyleRanges styles = formatMenuStyles({}, length, 2, 6, FormatKey::bold);
    EXPECT_TRUE(styleCovers(styles, StyleKind::bold, 2, 6));
    styles = formatMenuStyles(styles, length, 6, 2, FormatKey::bold);
    EXPECT_TRUE(styleCovers(styles, StyleKind::bold, 2, 6)) << "a second press keeps the style";
    styles = formatMenuStyles(styles, length, 0, 4, FormatKey::italic);
    // A link needs an address, which this function is not given, so it hands the styles back
    // unchanged. The composer bar asks for the address through askLink.
    EXPECT_EQ(formatMenuStyles(styles, length, 0, 4, FormatKey::link), styles);
    // Bold lies on 2 to 6 and italic on 0 to 4; the whole length covers both, so nothing may be
    // left.
    styles = formatMenuStyles(styles, length, 0, length, FormatKey::regular);
    EXPECT_TRUE(styles.empty());
}

TEST(WithFormatFirst, PlatformStandardThenFormatThenPlatformCustom) {
    QAction cut(QStringLiteral("Cut")), copy(QStringLiteral("Copy")), mine(QStringLiteral("Mine"));
    QAction bold(QStringLiteral("Bold")), regular(QStringLiteral("Regular"));
    markCustomAction(&mine);
    // The custom action stands between the two standard ones on purpose: it has to move behind the
    // format entries while cut and copy keep their order.
    const QList<QAction*> merged = withFormatFirst({&cut, &mine, &copy}, {&bold, &regular});
    EXPECT_EQ(merged, (QList<QAction*>{&cut, &copy, &bold, &regular, &mine}));
    EXPECT_EQ(withFormatFirst({&cut, &copy}, {}), (QList<QAction*>{&cut, &copy}));
}

// A shown composer holding "hello world", so 0 to 5 is "hello" and 6 to 11 is "world". The bar is
// built on a borrowed service, which is why service is declared first and destroyed last.
struct Bar {
    NotBuiltChatService service;
    ComposerBar bar{composerGroupsOf(test::borrowed(service)), {}, nullptr, QStringLiteral("!c:hs")};
    Bar() {
        bar.resize(600, 80);
        bar.show();
        bar.setText(QStringLiteral("hello world"));
    }
    QTextEdit* field() { return bar.findChild<QTextEdit*>(QStringLiteral("message-field")); }
    // The anchor goes to from and the caret to to; equal values leave a collapsed cursor, which
    // means no selection.
    void select(int from, int to) {
        QTextCursor c = field()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        field()->setTextCursor(c);
    }
    // Returns nullptr when no action has that object name, which the tests also use to show that
    // an entry is absent.
    QAction* entry(QMenu* menu, const char* key) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(key)) return a;
        return nullptr;
    }
};

TEST(FieldMenu, ShowsTheFormatEntriesAfterThePlatformsOverASelection) {
    Bar b;
    b.select(0, 5);
    QMenu* menu = b.bar.openFieldMenu(QPoint(5, 5));
    const QList<QAction*> actions = menu->actions();
    const auto at = [&](const char* key) { return actions.indexOf(b.entry(menu, key)); };
    // indexOf gives -1 for a missing entry, and -1 would pass the order check against
    // format-regular, so presence is settled first.
    ASSERT_GE(at("format-quote"), 0);
    EXPECT_LT(at("edit-copy"), at("format-quote"));
    EXPECT_LT(at("format-quote"), at("format-regular"));
    EXPECT_EQ(b.entry(menu, "format-bold")->text(), QStringLiteral("Bold"));
    menu->close();

    b.select(3, 3);
    QMenu* plain = b.bar.openFieldMenu(QPoint(5, 5));
    EXPECT_FALSE(b.entry(plain, "format-bold")) << "no selection, only the platform's entries";
    EXPECT_TRUE(b.entry(plain, "edit-paste"));
    plain->close();
}

TEST(FieldMenu, EntriesStyleTheSelectionTheMenuWasOpenedOn) {
    Bar b;
    b.select(0, 5);
    QMenu* menu = b.bar.openFieldMenu(QPoint(5, 5));
    b.select(6, 11);  // the selection moves while the menu is open
    // The entry works on the range the menu was opened on, 0 to 5, and not on the selection of
    // this moment.
    b.entry(menu, "format-bold")->trigger();
    EXPECT_TRUE(styleCovers(b.bar.styles(), StyleKind::bold, 0, 5));
    EXPECT_FALSE(styleCovers(b.bar.styles(), StyleKind::bold, 6, 11));

    b.select(0, 5);
    b.entry(b.bar.openFieldMenu(QPoint(5, 5)), "format-bold")->trigger();
    EXPECT_TRUE(styleCovers(b.bar.styles(), StyleKind::bold, 0, 5)) << "pressed again: still bold";

    // The lambda below holds typed by reference, so resetting it later turns the dialog's answer
    // from an address into a cancel.
    std::optional<QString> typed = QStringLiteral("example.org");
    QString asked;
    b.bar.askLink = [&](QString initial) {
        asked = initial;
        return typed;
    };
    b.select(6, 11);
    b.entry(b.bar.openFieldMenu(QPoint(5, 5)), "format-link")->trigger();
    // No link lies on the selection yet, so the dialog starts with the bare scheme.
    EXPECT_EQ(asked, QStringLiteral("http://"));
    ASSERT_TRUE(styleCovers(b.bar.styles(), StyleKind::link, 6, 11));
    typed.reset();
    b.entry(b.bar.openFieldMenu(QPoint(5, 5)), "format-link")->trigger();
    // "example.org" was typed without a scheme and comes back with one, so the address was
    // completed before it was stored.
    EXPECT_EQ(asked, QStringLiteral("http://example.org")) << "opened on a link, the dialog starts with it";
    EXPECT_TRUE(styleCovers(b.bar.styles(), StyleKind::link, 6, 11)) << "cancelled: the link stays";

    // The whole text takes in both the bold on 0 to 5 and the link on 6 to 11, and regular must
    // remove the two.
    b.select(0, 11);
    b.entry(b.bar.openFieldMenu(QPoint(5, 5)), "format-regular")->trigger();
    EXPECT_TRUE(b.bar.styles().empty());
}

} // namespace
} // namespace tolm::test::format_menu_cases
