/*
 * Checks that boldMarked splits a text at its double-star marks into pieces, where the pieces at
 * odd positions, counted from 0, are the emphasised ones.
 */
#include "widgets/settings_kit/login_texts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tolm;
using namespace tolm::accounts;

namespace {

TEST(BoldMarkedTest, OddPiecesAreMedium) {
    using P = std::vector<MarkedPiece>;
    EXPECT_EQ(boldMarked(QStringLiteral("No marks here.")), (P{{QStringLiteral("No marks here."), false}}));
    EXPECT_EQ(boldMarked(QStringLiteral("We've sent the code to the **Telegram** app.")),
              (P{{QStringLiteral("We've sent the code to the "), false},
                 {QStringLiteral("Telegram"), true},
                 {QStringLiteral(" app."), false}}));
    // A single unclosed mark: the rest is medium.
    EXPECT_EQ(boldMarked(QStringLiteral("Before **after")),
              (P{{QStringLiteral("Before "), false}, {QStringLiteral("after"), true}}));
    // Empty pieces are dropped, but still count for the positions.
    EXPECT_EQ(boldMarked(QStringLiteral("**Bold** plain")),
              (P{{QStringLiteral("Bold"), true}, {QStringLiteral(" plain"), false}}));
    // The split gives "a", an empty piece and "b" at positions 0, 1 and 2; b stays plain because
    // the dropped piece still used up position 1.
    EXPECT_EQ(boldMarked(QStringLiteral("a****b")), (P{{QStringLiteral("a"), false}, {QStringLiteral("b"), false}}));
    EXPECT_TRUE(boldMarked(QString()).empty());
}

} // namespace
