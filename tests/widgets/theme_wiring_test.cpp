// Shared elements that take their colours and words from the theme and the
// message table rather than from fixed values.
#include "data/providers.h"
#include "l10n/app_localizations.h"
#include "support/fake_clock.h"
#include "widgets/chat_wallpaper.h"
#include "widgets/formatted_text_view.h"
#include "widgets/provider_scope.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

using namespace tolm;
using namespace std::chrono_literals;

namespace theme_wiring_cases {

namespace {

// Expected values are read from the theme itself, so a palette edit does not break this test. It
// fails only when a style takes a different field. One light desktop and one dark phone theme
// stand for the variants.
TEST(BubbleTextStyle, ColoursOfTheOwnAndOtherBubbles) {
    for (const Theme* theme : {&Theme::light(true), &Theme::dark(false)}) {
        const ThemeColors& c = theme->colors;
        const FormattedTextStyle out = FormattedTextStyle::bubble(*theme, true);
        EXPECT_EQ(out.text, c.bubbleOutText);
        EXPECT_EQ(out.link, c.bubbleOutText);
        // In an own bubble a link has the same colour as the text, so the underline is what sets
        // it apart. In the other bubbles links have the accent colour and need none.
        EXPECT_TRUE(out.underlineLinks);
        EXPECT_EQ(out.quoteLine, c.bubbleOutLink);
        EXPECT_EQ(out.quoteFill, c.bubbleOutQuoteFill);
        EXPECT_EQ(out.quoteLink, c.bubbleOutText);
        EXPECT_EQ(out.font.pixelSize(), theme->text.bubbleText.font().pixelSize());

        const FormattedTextStyle in = FormattedTextStyle::bubble(*theme, false);
        EXPECT_EQ(in.text, c.bubbleInText);
        EXPECT_EQ(in.link, c.accentText);
        EXPECT_FALSE(in.underlineLinks);
        EXPECT_EQ(in.quoteLine, c.bubbleInLink);
        EXPECT_EQ(in.quoteFill, c.bubbleInQuoteFill);
        EXPECT_EQ(in.quoteLink, c.bubbleInLink);
        // The selection is the cursor colour at alpha 102, which is 40 percent of 255.
        QColor selection = c.cursor;
        selection.setAlpha(102);
        // Compares 8-bit channels, since QColor's own equality also looks at its finer 16-bit
        // storage and could differ after rounding.
        EXPECT_EQ(in.selection.rgba(), selection.rgba());

        // A sender's colour takes over the quote, with the fill's alpha.
        const QColor sender = QColor::fromRgba(0xFFCC3366);
        const FormattedTextStyle named = FormattedTextStyle::bubble(*theme, false, sender);
        EXPECT_EQ(named.quoteLine, sender);
        EXPECT_EQ(named.quoteLink, sender);
        // The fill is an optional that the next lines dereference, so a missing one has to end the
        // test here.
        ASSERT_TRUE(named.quoteFill.has_value());
        // rgb() leaves the alpha out, so the hue is checked against the sender here and the alpha
        // against the theme's fill on the next line.
        EXPECT_EQ(named.quoteFill->rgb(), sender.rgb());
        EXPECT_EQ(named.quoteFill->alpha(), c.bubbleInQuoteFill.alpha());
    }
}

TEST(WallpaperColorsOf, FollowsTheThemesBrightnessAndPattern) {
    // The gradient comes from the wallpaper's own dark or light set, chosen by brightness, while
    // the pattern colour comes from the theme's palette.
    EXPECT_EQ(WallpaperColors::of(Theme::dark(true)).gradient, WallpaperColors::dark().gradient);
    EXPECT_EQ(WallpaperColors::of(Theme::dark(true)).pattern, Theme::dark(true).colors.wallpaperPattern.rgba());
    EXPECT_EQ(WallpaperColors::of(Theme::light(false)).gradient, WallpaperColors::light().gradient);

    // Without colours of its own the wallpaper paints its scope's theme.
    ThemeScope scope(Theme::dark(true));
    auto* wallpaper = new ChatWallpaper(&scope);
    EXPECT_EQ(wallpaper->shownLook(), WallpaperColors::of(Theme::dark(true)).look());
    // The wallpaper is not told anything: it has to pick up the new theme from its scope.
    scope.setTheme(Theme::light(true));
    EXPECT_EQ(wallpaper->shownLook(), WallpaperColors::of(Theme::light(true)).look());
    // Colours set explicitly win from here on, so the change to a light theme below leaves the
    // dark look in place.
    wallpaper->setColors(WallpaperColors::dark());
    scope.setTheme(Theme::light(false));
    EXPECT_EQ(wallpaper->shownLook(), WallpaperColors::dark().look());
}

TEST(LinkTextsOf, BothLanguages) {
    // The localization object is a temporary that dies with this statement, so the texts checked
    // below must not depend on it.
    const LinkTexts en = LinkTexts::of(AppLocalizationsEn{});
    EXPECT_EQ(en.question, "Open this link?");
    EXPECT_EQ(en.action, "Open");
    EXPECT_EQ(en.failed, "Could not open the link");
    EXPECT_EQ(en.copied, "Text copied to clipboard.");
    const LinkTexts ru = LinkTexts::of(AppLocalizationsRu{});
    EXPECT_EQ(ru.question, QString::fromUtf8("Открыть эту ссылку?"));
    EXPECT_EQ(ru.action, QString::fromUtf8("Открыть"));
    EXPECT_EQ(ru.failed, QString::fromUtf8("Не удалось открыть ссылку"));
    EXPECT_EQ(ru.copied, QString::fromUtf8("Текст скопирован в буфер обмена."));
}

// Without a link the run is plain text.
TextRun run(const QString& text, std::optional<QUrl> link = std::nullopt) {
    RunStyle style;
    style.link = std::move(link);
    return {text, style};
}

// A view in a scope whose clock the test steps.
class LinkViewTest : public ::testing::Test {
protected:
    // Builds a line with two links: "our site" hides its address, while "example.org/b" shows its
    // own. The English locale fixes the words of the snack, and the confirm callback agrees at
    // once, so a click goes straight to the opener.
    void SetUp() override {
        TextBlock block;
        block.runs = {run(QStringLiteral("see ")), run(QStringLiteral("our site"), QUrl("https://example.org/a")),
                      run(QStringLiteral(" or ")), run(QStringLiteral("example.org/b"), QUrl("https://example.org/b"))};
        view = new FormattedTextView;
        view->setLocale(QLocale(QLocale::English));
        view->setText(FormattedText({block}, FormattedTextStyle{}, LinkRules{true, true}));
        view->resize(400, 60);
        view->setConfirm([](const QUrl&) { return true; });
        scope.setChild(view);
        scope.resize(400, 200);
        scope.show();
    }
    // Gives the centre of a word in the view. The word must occur in the drawn text, since a
    // missing one gives index -1 and a meaningless range.
    QPointF at(const QString& word) {
        const FormattedText& t = view->text();
        const int i = static_cast<int>(t.drawnText().indexOf(word));
        // The rectangles depend on the line layout, so the text is laid out at the view's width
        // first. text() returns a const reference, hence the cast.
        const_cast<FormattedText&>(t).layout(view->width());
        return t.rangeRects(i, i + static_cast<int>(word.size())).front().center();
    }
    // Sends a mouse move with no button straight to the view. sendEvent returns after the view has
    // handled it, so a test can read the hovered link at once.
    void hover(QPointF pos) {
        QMouseEvent e(QEvent::MouseMove, pos, view->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }

    // Must stay above scope: members are initialised in order, and the scope's override takes this
    // clock.
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    ProviderScope scope{{clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    FormattedTextView* view = nullptr;
};

TEST_F(LinkViewTest, ALinkThatHidesItsAddressShowsItAfterOneSecond) {
    hover(at(QStringLiteral("our site")));
    EXPECT_EQ(view->hoveredLink(), QUrl("https://example.org/a"));
    // 999 ms is just short of the delay and the next 1 ms completes it, so the two steps fix the
    // limit at exactly one second.
    clock->advance(999ms);
    EXPECT_EQ(view->tooltipLink(), std::nullopt);
    clock->advance(1ms);
    EXPECT_EQ(view->tooltipLink(), QUrl("https://example.org/a"));
    // Leaving the link hides it; a link that shows its own address never has one.
    hover(at(QStringLiteral("example.org/b")));
    EXPECT_EQ(view->tooltipLink(), std::nullopt);
    // Two seconds is well past the delay, so this rules out a tooltip that is merely late.
    clock->advance(2s);
    EXPECT_EQ(view->tooltipLink(), std::nullopt);
    // Resting less than a second on the hidden one shows nothing.
    hover(at(QStringLiteral("our site")));
    clock->advance(500ms);
    // Moving to plain text after 500 ms has to cancel the wait. Otherwise the two seconds below
    // would bring the tooltip up for a link no longer under the pointer.
    hover(at(QStringLiteral("see")));
    clock->advance(2s);
    EXPECT_EQ(view->tooltipLink(), std::nullopt);
}

TEST_F(LinkViewTest, ALinkTheSystemCannotOpenSaysSoInASnack) {
    // An opener that reports failure for every address, so the view takes its failure path without
    // starting a browser.
    struct Refusing final : LinkOpener {
        bool open(const QUrl&) override { return false; }
    };
    view->setLinkOpener(std::make_shared<Refusing>());
    view->clickAt(at(QStringLiteral("example.org/b")));
    SnackHost* host = SnackHost::of(view);
    // The host is found from the view and used on the next line, so a null one ends the test here.
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->current(), QStringLiteral("Could not open the link"));
}

} // namespace

} // namespace theme_wiring_cases
