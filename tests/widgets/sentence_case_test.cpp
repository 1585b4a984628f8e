/*
 * Checks the capitals at sentence starts, first in a plain string function and then in a QLineEdit
 * that is shaped while the user types.
 */
#include "widgets/sentence_case.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

using namespace tolm;

namespace {

TEST(SentenceCaseTest, EachSentenceStartsWithACapital) {
    const struct {
        const char* typed;
        const char* shaped;
    } cases[] = {
        {"", ""},
        {"hiking club", "Hiking club"},
        {"  trip", "  Trip"},
        {"one. two! three? four", "One. Two! Three? Four"},
        {"1st team", "1st team"},       // a digit starts the sentence: no capital after it
        {"a.b", "A.B"},                 // a full stop ends a sentence, space or not
        {"ёлки. палки", "Ёлки. Палки"},
        {"Already Fine", "Already Fine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentenceCase(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shaped)) << c.typed;
}

TEST(SentenceCaseTest, TheFieldIsShapedAsTypedAndItsCursorStays) {
    QLineEdit field;
    keepSentenceCase(&field);
    QString seen;
    // Connected after keepSentenceCase on purpose: Qt calls slots in the order of their
    // connection, so this one reads the text already shaped.
    QObject::connect(&field, &QLineEdit::textEdited, [&] { seen = field.text(); });
    QTest::keyClicks(&field, QStringLiteral("ab"));
    EXPECT_EQ(field.text(), QStringLiteral("Ab"));
    EXPECT_EQ(seen, QStringLiteral("Ab")) << "later listeners see the shaped text";
    field.setText(QStringLiteral("one. two"));
    EXPECT_EQ(field.text(), QStringLiteral("one. two")) << "only what the user types is reshaped";
    field.setCursorPosition(1);
    // Typing at position 1 turns "one. two" into "oxne. two", and the whole text is then shaped,
    // so the T far from the cursor rises too. The cursor must stay behind the x, at 2.
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("Oxne. Two"));
    EXPECT_EQ(field.cursorPosition(), 2);
}

} // namespace
