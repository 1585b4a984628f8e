// The chat pane's shared part: opening a chat or a section, in the desktop
// home's pane or as a page of the nearest stack.
#include "widgets/chat_pane.h"

#include "base/feed.h"
#include "widgets/provider_scope.h"

#include "support/settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

#include <vector>

namespace tolm::chat_pane_cases {
namespace {

using test::settle;

// A page that knows the chat it was made for.
ChatScreenFactory namedPages() {
    return [](const QString& roomId, const std::optional<QString>& title, QWidget* parent) {
        auto* page = new QWidget(parent);
        // A missing title leaves the trailing space in place, so a chat opened without one is
        // named "page !b:x " and the expected names below include that space.
        page->setObjectName(QStringLiteral("page ") + roomId + QLatin1Char(' ') + title.value_or(QString()));
        return page;
    };
}

TEST(ChatPane, UnboundAChatOpensAsAnEmptyPageThatKnowsItsRoom) {
    ProviderScope scope{{}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    auto* from = new QWidget;
    // The opener has to be on the stack before openChat, because the target stack is found from
    // that widget. It takes index 0, which puts the chat at index 1.
    stack->push(from);
    openChat(from, scope.container(), QStringLiteral("!a:x"), QStringLiteral("Ann"));
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("chat-screen"));
    EXPECT_EQ(stack->top()->property("roomId").toString(), QStringLiteral("!a:x"));
    EXPECT_EQ(stack->nameAt(1), QStringLiteral("chat"));
    EXPECT_EQ(stack->argumentAt(1), QStringLiteral("!a:x"));
}

TEST(ChatPane, WhileAHomeIsMountedAChatFillsItsPaneAndReplacesTheOpenOne) {
    ProviderScope scope{{chatScreenFactoryProvider.overrideWithValue(namedPages())}};
    auto* column = new ChatPaneColumn(chatPaneColumnUsesOf(scope.container()));
    scope.setChild(column);
    // Marks the column as the active pane, which makes openChat put the chat into chatPaneProvider
    // and lets the column show it, instead of pushing a page directly.
    scope.container().notifier(chatPaneActiveProvider)->set(true, column);
    auto* section = new QWidget;
    openSection(column, scope.container(), [section](QWidget* parent) {
        section->setParent(parent);
        return section;
    });
    // Two pages: the "no-chat" placeholder at the bottom and the section above it.
    ASSERT_EQ(column->pages()->count(), 2);
    EXPECT_EQ(column->pages()->top(), section);
    openChat(column, scope.container(), QStringLiteral("!a:x"), QStringLiteral("Ann"));
    settle();
    // Still two, as the chat took the section's place. Had it been stacked on top, the count would
    // be three.
    ASSERT_EQ(column->pages()->count(), 2);
    EXPECT_EQ(column->pages()->top()->objectName(), QStringLiteral("page !a:x Ann"));
    ASSERT_TRUE(scope.container().read(chatPaneProvider));
    EXPECT_EQ(scope.container().read(chatPaneProvider)->roomId, QStringLiteral("!a:x"));
    openChat(column, scope.container(), QStringLiteral("!b:x"));
    settle();
    EXPECT_EQ(column->pages()->count(), 2);
    EXPECT_EQ(column->pages()->top()->objectName(), QStringLiteral("page !b:x "));
    // Closing the chat leaves the placeholder.
    scope.container().notifier(chatPaneProvider)->close();
    settle();
    EXPECT_EQ(column->pages()->count(), 1);
    EXPECT_EQ(column->pages()->top()->objectName(), QStringLiteral("no-chat"));
}

// The column as a test makes it: the open chat from a feed, its pages and
// its closing recorded, no container.
struct ColumnRig {
    // Shared with the column through Watched, so the test can change the open chat from outside
    // while the column listens.
    std::shared_ptr<Feed<std::optional<OpenChat>>> open = std::make_shared<Feed<std::optional<OpenChat>>>();
    std::vector<QString> made;
    int closed = 0;
    // Both callbacks capture this, so the rig has to outlive the column built from them. Declaring
    // the rig first in a test ensures that, since locals are destroyed in reverse order.
    ChatPaneColumn::Uses uses() {
        ChatPaneColumn::Uses u;
        u.open = Watched<std::optional<OpenChat>>::of(open);
        // Counts the call and then empties the feed, so the column is told about the closing
        // through the same feed that told it about the opening.
        u.closeChat = [this] {
            ++closed;
            open->emit(std::nullopt);
        };
        u.makeChat = [this](const QString& roomId, const std::optional<QString>& title, QWidget* parent) {
            made.push_back(roomId + QLatin1Char(' ') + title.value_or(QString()));
            auto* page = new QWidget(parent);
            page->setObjectName(QStringLiteral("page ") + roomId);
            return page;
        };
        return u;
    }
};

TEST(ChatPaneColumn, ShowsTheChatItIsGivenAndForgetsItWhenItsScreenClosesItself) {
    ColumnRig rig;
    // Emitted before the column exists, so the column has to pick up the feed's current value when
    // it is built and not wait for the next change.
    rig.open->emit(OpenChat{QStringLiteral("!a:x"), QStringLiteral("Ann")});
    ChatPaneColumn column(rig.uses());
    ASSERT_EQ(column.pages()->count(), 2) << "the chat open when the column came";
    EXPECT_EQ(column.pages()->top()->objectName(), QStringLiteral("page !a:x"));
    rig.open->emit(OpenChat{QStringLiteral("!b:x"), std::nullopt});
    ASSERT_EQ(column.pages()->count(), 2) << "the new chat takes the old one's place";
    EXPECT_EQ(column.pages()->top()->objectName(), QStringLiteral("page !b:x"));
    // Exactly two entries: each chat's page was built once, and replacing the first did not
    // rebuild it. The second entry ends in a space because that chat has no title.
    EXPECT_EQ(rig.made, (std::vector<QString>{QStringLiteral("!a:x Ann"), QStringLiteral("!b:x ")}));
    EXPECT_TRUE(PageStack::popPageOf(column.pages()->top()));
    // One call in total. Replacing the first chat did not count as a close, and the empty value
    // that closeChat emits did not make the column close a second time.
    EXPECT_EQ(rig.closed, 1) << "a chat screen that closed itself clears the open chat";
    EXPECT_EQ(column.pages()->count(), 1);
    EXPECT_EQ(column.pages()->top()->objectName(), QStringLiteral("no-chat"));
}

// The last field of a Section tells a missing id from an empty one. Both carry the same empty
// text, so without it the second and third cases would be equal.
TEST(ChatPaneSection, ASectionNamesItsIdOnlyWhenItHasOne) {
    struct Case {
        const char* what;
        std::optional<QString> id;
        Section expected;
    };
    const std::vector<Case> cases{
        {"a folder's archive", QStringLiteral("f1"), Section{SectionKind::archive, QStringLiteral("f1"), {}, true}},
        {"the main list's archive", std::nullopt, Section{SectionKind::archive, QString(), {}, false}},
        {"an empty id is still an id", QString(), Section{SectionKind::archive, QString(), {}, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionNaming(SectionKind::archive, c.id), c.expected) << c.what;
}

TEST(PageStack, TheFirstPageStaysAndPopsSayWhichPageLeft) {
    PageStack stack;
    auto* first = new QWidget;
    stack.push(first, QStringLiteral("home"));
    // With one page left pop() refuses and returns false, so a stack that has a page never becomes
    // empty by going back.
    EXPECT_FALSE(stack.pop());
    QSignalSpy popped(&stack, &PageStack::popped);
    auto* chat = new QWidget;
    stack.push(chat, QStringLiteral("chat"), QStringLiteral("!a:x"));
    auto* section = new QWidget;
    stack.push(section, QStringLiteral("section"));
    EXPECT_EQ(PageStack::of(section), &stack);
    // Only the top page pops itself.
    EXPECT_FALSE(PageStack::popPageOf(chat));
    EXPECT_TRUE(PageStack::popPageOf(section));
    ASSERT_EQ(popped.count(), 1);
    EXPECT_EQ(popped.front().at(0).toString(), QStringLiteral("section"));
    EXPECT_EQ(popped.front().at(1).toInt(), 2);
    stack.popToFirst();
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.top(), first);
}

// A screen opens another through the seam; the bound opener puts its page on
// the opener's stack as the real ones do.
struct SectionRig {
    std::vector<Section> asked;
    std::vector<QWidget*> froms;
    // The opener captures this and writes into the rig's vectors, so the rig must outlive whatever
    // holds the returned openers.
    SectionOpeners openers() {
        return {{SectionKind::chatInfo, [this](QWidget* from, const Section& section) {
                     asked.push_back(section);
                     froms.push_back(from);
                     auto* page = new QWidget;
                     page->setObjectName(QStringLiteral("made ") + section.id);
                     // Needs an opener widget that is already on a stack, since the result of
                     // PageStack::of is used without a check.
                     PageStack::of(from)->push(page, QStringLiteral("chat-info"), section.id);
                 }}};
    }
};

TEST(ChatPaneSection, ABoundKindPushesItsPageWithItsNameAndArgumentAndBackPopsIt) {
    SectionRig rig;
    ProviderScope scope{{sectionOpenersProvider.overrideWithValue(rig.openers())}};
    auto* stack = new PageStack;
    scope.setChild(stack);
    auto* from = new QWidget;
    stack->push(from, QStringLiteral("chat"), QStringLiteral("!a:x"));
    Section section{SectionKind::chatInfo, QStringLiteral("!a:x")};
    EXPECT_TRUE(openSection(from, scope.container(), section));
    // The opener ran once and received the section and the opening widget unchanged; the page
    // checks after this depend on both.
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0], section);
    EXPECT_EQ(rig.froms[0], from);
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("made !a:x"));
    EXPECT_EQ(stack->nameAt(1), QStringLiteral("chat-info"));
    EXPECT_EQ(stack->argumentAt(1), QStringLiteral("!a:x"));
    QSignalSpy popped(stack, &PageStack::popped);
    EXPECT_TRUE(PageStack::popPageOf(stack->top()));
    ASSERT_EQ(popped.count(), 1);
    EXPECT_EQ(popped.at(0).at(0).toString(), QStringLiteral("chat-info"));
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->top(), from);
}

// Three ways of being unbound have to behave alike: no entries, an entry for another kind, and an
// entry whose opener is empty. The last must be treated as missing and not called.
TEST(ChatPaneSection, AnUnboundKindOpensNothing) {
    struct Case {
        const char* what;
        SectionOpeners openers;
    };
    SectionRig rig;
    const std::vector<Case> cases{
        {"nothing bound", {}},
        {"another kind bound", rig.openers()},
        {"an empty opener", {{SectionKind::newGroup, SectionOpener()}}},
    };
    for (const Case& c : cases) {
        ProviderScope scope{{sectionOpenersProvider.overrideWithValue(c.openers)}};
        auto* stack = new PageStack;
        scope.setChild(stack);
        auto* from = new QWidget;
        stack->push(from);
        EXPECT_FALSE(openSection(from, scope.container(), Section{SectionKind::newGroup})) << c.what;
        // The false result is not enough by itself: the stack must also be left with only the
        // opening page.
        EXPECT_EQ(stack->count(), 1) << c.what;
    }
    // One rig serves the whole table, so this covers the case where its chatInfo opener was bound
    // but newGroup was asked for.
    EXPECT_TRUE(rig.asked.empty());
}

} // namespace
} // namespace tolm::chat_pane_cases
