// The desktop text selection: ranges are stored ordered, one message holds
// the selection at a time, select-all needs the selected text to be there,
// a replaced text survives the detach of its predecessor, and the clean
// click flag is taken once.

#include "features/chat/history_selection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tolm::history_selection_cases {
namespace {

// A text laid out as one line: offset = x / 10, over the text while 0 <= y < 20.
class LineText final : public SelectableMessageText {
public:
    LineText(QString key, QString text) : key_(std::move(key)), text_(std::move(text)) {}
    std::optional<QString> messageKey() const override { return key_; }
    QString text() const override { return text_; }
    // Answers for points outside the text too: y is ignored and x is clamped, so x = 75 gives 7
    // and x = 500 in a text of 16 gives 16. Whether a point is really over the text is left to
    // overText.
    std::optional<int> offsetAt(QPointF p) const override {
        return std::clamp(int(p.x() / 10), 0, int(text_.size()));
    }
    // Grows both ends until a space or the edge of the text. In "hello world" offset 8 gives {6,
    // 11}, and offset 5, on the space, gives {0, 5}. The offset must lie within 0 and the text's
    // length, as offsetAt returns it, because the bounds are checked on one side at a time.
    TextRange wordAt(int offset) const override {
        int a = offset, b = offset;
        while (a > 0 && text_[a - 1] != u' ') --a;
        while (b < text_.size() && text_[b] != u' ') ++b;
        return {a, b};
    }
    TextRange paragraphAt(int) const override { return {0, int(text_.size())}; }
    // The right edge is exclusive: 16 characters reach up to, but not including, x = 160.
    bool overText(QPointF p) const override { return p.y() >= 0 && p.y() < 20 && p.x() >= 0 && p.x() < 10.0 * double(text_.size()); }
    bool handlerAt(QPointF) const override { return false; }
    // The whole text is the link when it starts with http, so two texts covering the same point
    // can differ in whether they give one.
    std::optional<QUrl> linkAt(QPointF p) const override {
        if (overText(p) && text_.startsWith(u"http")) return QUrl(text_);
        return std::nullopt;
    }
    // The prefix lets a test tell this method's result from that of plain, which returns the bare
    // characters.
    QString copy(int a, int b) const override { return QStringLiteral("copy:") + text_.mid(a, b - a); }
    QString plain(int a, int b) const override { return text_.mid(a, b - a); }

private:
    QString key_;
    QString text_;
};

TEST(HistorySelection, SelectOrdersTheRangeAndTakesItsTextsFromTheMessage) {
    HistorySelection selection;
    selection.attach(std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("hello world")));
    // The spy starts after attach, so the count of 1 below belongs to select alone.
    QSignalSpy told(&selection, &HistorySelection::changed);
    // The ends come reversed, as when dragging backwards. They must be stored as {6, 11}, because
    // copy and plain take b - a as a length.
    selection.select(QStringLiteral("$1"), {11, 6});
    EXPECT_EQ(selection.selectedRange(), (TextRange{6, 11}));
    EXPECT_EQ(selection.selectedText(), QStringLiteral("copy:world"));
    EXPECT_EQ(selection.selectedWords(), QStringLiteral("world"));
    EXPECT_TRUE(selection.hasText());
    EXPECT_EQ(told.count(), 1);
}

TEST(HistorySelection, OneMessageHoldsTheSelectionAtATime) {
    HistorySelection selection;
    selection.attach(std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("first")));
    selection.attach(std::make_shared<LineText>(QStringLiteral("$2"), QStringLiteral("second")));
    selection.select(QStringLiteral("$1"), {0, 3});
    selection.select(QStringLiteral("$2"), {1, 4});
    EXPECT_FALSE(selection.rangeOf(QStringLiteral("$1"))) << "the earlier message's highlight is gone";
    EXPECT_EQ(selection.rangeOf(QStringLiteral("$2")), (TextRange{1, 4}));
    // Characters 1 to 3 of "second": the range's end is exclusive.
    EXPECT_EQ(selection.selectedWords(), QStringLiteral("eco"));
}

TEST(HistorySelection, ACollapsedOrUnknownSelectionCopiesNothing) {
    HistorySelection selection;
    // A selection may name a message whose text is not attached. The range is kept and counts as
    // text, but there is nothing to copy from.
    selection.select(QStringLiteral("$9"), {2, 5});
    EXPECT_TRUE(selection.hasText());
    EXPECT_TRUE(selection.selectedText().isEmpty()) << "no text registered under the key";
    selection.attach(std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("abc")));
    // An empty range has a key but no length, so it does not count as text even though its message
    // is attached.
    selection.select(QStringLiteral("$1"), {2, 2});
    EXPECT_FALSE(selection.hasText());
    EXPECT_TRUE(selection.selectedText().isEmpty());
}

TEST(HistorySelection, SelectAllNeedsTheSelectedMessagesText) {
    HistorySelection selection;
    EXPECT_FALSE(selection.selectAll()) << "nothing selected";
    selection.select(QStringLiteral("$1"), {0, 1});
    EXPECT_FALSE(selection.selectAll()) << "no text under the key";
    EXPECT_EQ(selection.selectedRange(), (TextRange{0, 1})) << "and nothing changed";
    // Attaching the text later is enough: the selection made before it stays in force and
    // select-all can now extend it to the 9 characters of "all of it".
    selection.attach(std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("all of it")));
    EXPECT_TRUE(selection.selectAll());
    EXPECT_EQ(selection.selectedRange(), (TextRange{0, 9}));
}

TEST(HistorySelection, DetachingAReplacedTextKeepsTheNewerOne) {
    HistorySelection selection;
    auto older = std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("old"));
    auto newer = std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("new"));
    selection.attach(older);
    selection.attach(newer);
    // Both texts share the key "$1", so detach has to go by the object, not by the key. Removing
    // by key would drop the newer text when the older one goes away late.
    selection.detach(older.get());
    EXPECT_EQ(selection.textOf(QStringLiteral("$1")), newer);
    selection.detach(newer.get());
    EXPECT_FALSE(selection.textOf(QStringLiteral("$1")));
}

TEST(HistorySelection, ClearTellsOnceAndOnlyWhenSomethingWasSelected) {
    HistorySelection selection;
    QSignalSpy told(&selection, &HistorySelection::changed);
    selection.clear();
    EXPECT_EQ(told.count(), 0);
    selection.select(QStringLiteral("$1"), {0, 2});
    selection.clear();
    // One signal for the select and one for the clear that followed it. The first clear, with
    // nothing selected, added none.
    EXPECT_EQ(told.count(), 2);
    EXPECT_FALSE(selection.selectedKey());
    EXPECT_FALSE(selection.selectedRange());
}

TEST(HistorySelection, OverSelectionAndLinksAskTheRegisteredTexts) {
    HistorySelection selection;
    selection.attach(std::make_shared<LineText>(QStringLiteral("$1"), QStringLiteral("pick these words")));
    selection.attach(std::make_shared<LineText>(QStringLiteral("$2"), QStringLiteral("https://example.org")));
    selection.select(QStringLiteral("$1"), {5, 10});
    // x = 75 is offset 7, inside 5 to 10. Further down, x = 100 is offset 10, the end itself, and
    // x = 20 is offset 2, before the start.
    EXPECT_TRUE(selection.isOverSelection({75, 5}));
    EXPECT_TRUE(selection.isOverSelection({100, 5})) << "both ends count";
    EXPECT_FALSE(selection.isOverSelection({20, 5}));
    // offsetAt would still answer 7 here, since it ignores y, so the selection must also ask
    // overText.
    EXPECT_FALSE(selection.isOverSelection({75, 30})) << "below the text";
    // Both texts lie under this point, but the first gives no link, so the search has to go on to
    // the second.
    EXPECT_EQ(selection.linkAt({5, 5}), std::optional<QUrl>(QUrl(QStringLiteral("https://example.org"))));
}

TEST(HistorySelection, TheCleanClickIsTakenOnce) {
    HistorySelection selection;
    EXPECT_FALSE(selection.takeClick());
    selection.setClick(true);
    // Taking the flag resets it, so one clean click cannot be acted on twice.
    EXPECT_TRUE(selection.takeClick());
    EXPECT_FALSE(selection.takeClick());
}

} // namespace
} // namespace tolm::history_selection_cases
