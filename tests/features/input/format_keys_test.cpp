// Formatting shortcuts as a table, their effect on a selection, and the
// addresses the link dialog accepts.

#include "features/input/format_keys.h"

#include <gtest/gtest.h>

namespace tolm::test::format_keys_cases {
namespace {

TEST(FormatKeys, TheShortcutTable) {
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<FormatKey> format;
    };
    // Modifiers have to match exactly: Ctrl+B is bold, while Ctrl+Shift+B and Ctrl+Alt+B are
    // nothing. Quote is listed under two keys because Shift can turn the period key into "greater
    // than", depending on the layout.
    const std::vector<Case> cases = {
        {Qt::Key_K, ctrl, FormatKey::link},
        {Qt::Key_B, ctrl, FormatKey::bold},
        {Qt::Key_I, ctrl, FormatKey::italic},
        {Qt::Key_U, ctrl, FormatKey::underline},
        {Qt::Key_E, ctrl, FormatKey::mono},
        {Qt::Key_N, ctrlShift, FormatKey::regular},
        {Qt::Key_Period, ctrlShift, FormatKey::quote},
        {Qt::Key_Greater, ctrlShift, FormatKey::quote},
        {Qt::Key_X, ctrlShift, FormatKey::strike},
        {Qt::Key_S, ctrlShift, FormatKey::strike},
        {Qt::Key_M, ctrlShift, FormatKey::mono},
        {Qt::Key_P, ctrlShift, FormatKey::spoiler},
        {Qt::Key_B, ctrlShift, std::nullopt},
        {Qt::Key_N, ctrl, std::nullopt},
        {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
        {Qt::Key_B, Qt::NoModifier, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(formatKeyOf(c.key, c.mods), c.format) << c.key << " " << int(c.mods);
}

TEST(FormatKeys, ShortcutsActOnTheSelectionOnly) {
    const StyleRanges none;
    // The arguments are the styles, the text length, the selection's two ends and the format. The
    // answer is a new set of ranges, or nullopt when the key is not used and has to go on to the
    // field.
    auto bold = formatByKey(none, 3, 0, 3, FormatKey::bold);
    ASSERT_TRUE(bold);
    EXPECT_EQ(*bold, (StyleRanges{{StyleKind::bold, 0, 3, std::nullopt}}));
    // The first result goes back in as the current style, so bold over 0 to 3 is already covered
    // and the same key takes it off.
    auto again = formatByKey(*bold, 3, 0, 3, FormatKey::bold);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty()) << "a second press removes it";
    EXPECT_FALSE(formatByKey(none, 3, 2, 2, FormatKey::bold)) << "no selection: the key goes on";
    // Two kinds with different starts: regular must clear both, not just the one that covers the
    // whole selection.
    const StyleRanges mixed = {{StyleKind::bold, 0, 3, std::nullopt}, {StyleKind::italic, 1, 3, std::nullopt}};
    EXPECT_TRUE(formatByKey(mixed, 3, 0, 3, FormatKey::regular)->empty());
    // The ends 4 and 1 are put in order before the range is made, giving 1 to 4.
    EXPECT_EQ(*formatByKey(none, 5, 4, 1, FormatKey::quote), (StyleRanges{{StyleKind::quote, 1, 4, std::nullopt}}))
        << "a backward selection counts the same";
}

TEST(FormatKeys, TypedLinkAddresses) {
    struct Case {
        QString typed;
        std::optional<QString> address;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("http://"), std::nullopt},
        {QStringLiteral("  https:// "), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("example.com/page"), QStringLiteral("http://example.com/page")},
        {QStringLiteral("mailto:anna@example.com"), QStringLiteral("mailto:anna@example.com")},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("ftp://example.com"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linkAddressTyped(c.typed), c.address) << c.typed.toStdString();
}

} // namespace
} // namespace tolm::test::format_keys_cases
