/*
 * Checks the header and the bar that appear while messages are chosen, and the set of chosen ids
 * behind them. The set changes through toggle(), keepOnly() and clear(), while showChosen() takes
 * the messages themselves and decides from their owner, status, kind and text which actions are
 * offered. These are two separate steps, so the Frame's choose() runs both. Clicks come back as
 * signals and leave the set alone.
 */
#include "features/conversation/selection_bars.h"

#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace tolm::selection_bars_cases {
namespace {

ChatMessagePtr message(int n, bool mine = false, MessageStatus status = MessageStatus::sent,
                       MessageKind kind = MessageKind::text, QString text = {}) {
    auto m = std::make_shared<ChatMessage>();
    m->id = QStringLiteral("$%1").arg(n);
    m->isMine = mine;
    m->status = status;
    m->kind = kind;
    // A null string, the default, asks for the numbered text, while an empty one that is not null
    // is kept. That is how QString("") makes a picture without a caption.
    m->text = text.isNull() ? QStringLiteral("text %1").arg(n) : text;
    return m;
}

struct Frame {
    ThemeScope scope{Theme::light(true)};
    SelectionBars* bars = new SelectionBars(&scope);
    Frame() {
        auto* column = new QVBoxLayout(&scope);
        // Header and bar are two separate widgets that the caller places. Adding them to the
        // layout makes the scope their parent, so find() can reach their buttons from there.
        column->addWidget(bars->header());
        column->addWidget(bars->bar());
        bars->restyle();
        scope.setAttribute(Qt::WA_DontShowOnScreen);
        scope.show();
    }
    template <class T>
    T* find(const char* key) {
        return scope.findChild<T*>(QLatin1String(key));
    }
    // A button counts as shown only if the header or bar around it is visible too. An unknown name
    // gives a null pointer here.
    bool shown(const char* key) { return find<QWidget>(key)->isVisible(); }
    // Chooses the messages and shows the bars for them.
    void choose(const std::vector<ChatMessagePtr>& messages) {
        bars->clear();
        // The ids must differ: the same id twice would be chosen and then dropped again.
        for (const auto& m : messages) bars->toggle(m->id);
        bars->showChosen(messages);
    }
};

TEST(SelectionBars, TheChosenSetChangesOnceForEachRealChange) {
    Frame f;
    QSignalSpy changed(f.bars, &SelectionBars::changed);
    EXPECT_FALSE(f.bars->active());
    f.bars->toggle(QStringLiteral("$1"));
    f.bars->toggle(QStringLiteral("$2"));
    EXPECT_TRUE(f.bars->active());
    EXPECT_TRUE(f.bars->has(QStringLiteral("$2")));
    f.bars->toggle(QStringLiteral("$2"));
    EXPECT_FALSE(f.bars->has(QStringLiteral("$2")));
    EXPECT_EQ(changed.count(), 3);
    // Nothing is dropped, so the call returns false and sends no signal.
    EXPECT_FALSE(f.bars->keepOnly([](const QString&) { return true; }));
    EXPECT_EQ(changed.count(), 3);
    f.bars->toggle(QStringLiteral("$3"));
    // $1 and $3 are chosen here and $1 goes. With the toggle before it that makes five signals,
    // and the first clear() makes six; the second clear() finds nothing and stays quiet.
    EXPECT_TRUE(f.bars->keepOnly([](const QString& id) { return id != QStringLiteral("$1"); }));
    EXPECT_EQ(f.bars->chosen(), std::set<QString>{QStringLiteral("$3")});
    EXPECT_TRUE(f.bars->clear());
    EXPECT_FALSE(f.bars->clear());
    EXPECT_EQ(changed.count(), 6);
}

TEST(SelectionBars, TheBarsShowOnlyWhileMessagesAreChosen) {
    Frame f;
    f.bars->showChosen({});
    EXPECT_FALSE(f.shown("selection-header"));
    EXPECT_FALSE(f.shown("selection-bar"));
    f.choose({message(1), message(2)});
    EXPECT_TRUE(f.shown("selection-header"));
    EXPECT_TRUE(f.shown("selection-bar"));
    EXPECT_EQ(f.find<QLabel>("selection-count")->text(), QStringLiteral("2 selected"));
    f.choose({});
    EXPECT_FALSE(f.shown("selection-header"));
    EXPECT_FALSE(f.shown("selection-bar"));
}

TEST(SelectionBars, WhatIsOfferedFollowsTheChosenMessages) {
    struct Case {
        const char* what;
        std::vector<ChatMessagePtr> chosen;
        // The first three say whether a header button is visible. The last says whether the bar's
        // Reply is enabled, since that button is not hidden but turned off.
        bool forward, copy, edit, reply;
    };
    // Forward needs every chosen message to be delivered, so one failed message out of two removes
    // it. Copy needs text, which may be a caption or a message not sent yet. Edit and Reply need
    // exactly one delivered message, and Edit also needs it to be an own text.
    const std::vector<Case> cases{
        {"one own delivered text", {message(1, true)}, true, true, true, true},
        {"one own read text", {message(1, true, MessageStatus::read)}, true, true, true, true},
        {"someone else's text", {message(1)}, true, true, false, true},
        {"an own text still sending", {message(1, true, MessageStatus::sending)}, false, true, false, false},
        {"an own picture", {message(1, true, MessageStatus::sent, MessageKind::image, QString(""))}, true, false, false,
         true},
        {"a picture with a caption", {message(1, false, MessageStatus::sent, MessageKind::image, QStringLiteral("look"))},
         true, true, false, true},
        {"two texts", {message(1, true), message(2)}, true, true, false, false},
        {"two, one failed", {message(1, true, MessageStatus::failed), message(2)}, false, true, false, false},
    };
    for (const Case& c : cases) {
        Frame f;
        f.choose(c.chosen);
        EXPECT_EQ(f.shown("selection-forward"), c.forward) << c.what;
        EXPECT_EQ(f.shown("selection-copy"), c.copy) << c.what;
        EXPECT_EQ(f.shown("selection-edit"), c.edit) << c.what;
        EXPECT_TRUE(f.shown("selection-delete")) << c.what;
        EXPECT_EQ(f.find<QPushButton>("selection-reply")->isEnabled(), c.reply) << c.what;
    }
}

// The bar's buttons are links; with several chosen, Reply shows as off.
TEST(SelectionBars, ReplyFadesWhileSeveralAreChosen) {
    Frame f;
    const QColor link = Theme::of(&f.scope).colors.accentText;
    auto* reply = f.find<QPushButton>("selection-reply");
    // A second forward button, in the bar; the header has its own under "selection-forward".
    auto* forward = f.find<QPushButton>("selection-forward-bar");
    f.choose({message(1), message(2)});
    ASSERT_FALSE(reply->isEnabled());
    const QColor off = reply->palette().color(QPalette::Disabled, QPalette::ButtonText);
    // rgb() leaves the alpha out, so this compares the hue alone. The fading is in the alpha,
    // checked next with a small tolerance for how a colour stores it.
    EXPECT_EQ(off.rgb(), link.rgb());
    EXPECT_NEAR(off.alphaF(), 0.4, 0.01);
    EXPECT_EQ(forward->palette().color(QPalette::Active, QPalette::ButtonText), link);
    f.choose({message(1)});
    ASSERT_TRUE(reply->isEnabled());
    EXPECT_EQ(reply->palette().color(QPalette::Active, QPalette::ButtonText), link);
}

TEST(SelectionBars, EveryButtonReachesTheOwner) {
    Frame f;
    // One own delivered text, because click() does nothing on a disabled button and Reply is
    // enabled for a single message only.
    f.choose({message(1, true)});
    QSignalSpy close(f.bars, &SelectionBars::closeClicked);
    QSignalSpy edit(f.bars, &SelectionBars::editClicked);
    QSignalSpy copy(f.bars, &SelectionBars::copyClicked);
    QSignalSpy forward(f.bars, &SelectionBars::forwardClicked);
    QSignalSpy remove(f.bars, &SelectionBars::deleteClicked);
    QSignalSpy reply(f.bars, &SelectionBars::replyClicked);
    for (const char* key : {"selection-close", "selection-edit", "selection-copy", "selection-forward",
                            "selection-delete", "selection-reply", "selection-forward-bar"})
        f.find<QPushButton>(key)->click();
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(edit.count(), 1);
    EXPECT_EQ(copy.count(), 1);
    // The header's forward and the bar's.
    EXPECT_EQ(forward.count(), 2);
    EXPECT_EQ(remove.count(), 1);
    EXPECT_EQ(reply.count(), 1);
    // The buttons only ask: the owner decides what is chosen.
    EXPECT_TRUE(f.bars->active());
}

} // namespace
} // namespace tolm::selection_bars_cases
