// The emoji button's icon: the morph table and the stills, the morph played
// once on the stepped ticker, the morphs kept ready at rest, power saving,
// and the bundled morphs themselves (each starts on its from-face).

#include "features/input/emoji_button.h"

#include "features/media/lottie_library.h"
#include "support/fake_clock.h"
#include "widgets/animation_ticker.h"
#include "widgets/power_saving.h"
#include "widgets/theme/composer_metrics.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace tolm::test::emoji_button_cases {
namespace {

using S = EmojiButtonState;

// Gives the path without the ":/" that opens a Qt resource: lottie("gif_to_smile") is
// "assets/lottie/gif_to_smile.json". The functions under test return paths in this form, and
// frameOf adds the prefix when it reads one.
QString lottie(const char* name) { return QStringLiteral("assets/lottie/%1.json").arg(QLatin1String(name)); }

TEST(EmojiButtonTransition, TenMorphsAndNoneBetweenStickerAndGif) {
    struct Case {
        S from;
        S to;
        std::optional<QString> asset;
    };
    // Ten pairs carry an asset. Sticker and gif have none in either direction, and a face has none
    // to itself, with smile standing for that case.
    const std::vector<Case> cases = {
        {S::sticker, S::keyboard, lottie("sticker_to_keyboard")}, {S::smile, S::keyboard, lottie("smile_to_keyboard")},
        {S::keyboard, S::sticker, lottie("keyboard_to_sticker")}, {S::keyboard, S::gif, lottie("keyboard_to_gif")},
        {S::keyboard, S::smile, lottie("keyboard_to_smile")},     {S::gif, S::keyboard, lottie("gif_to_keyboard")},
        {S::gif, S::smile, lottie("gif_to_smile")},               {S::smile, S::gif, lottie("smile_to_gif")},
        {S::smile, S::sticker, lottie("smile_to_sticker")},       {S::sticker, S::smile, lottie("sticker_to_smile")},
        {S::sticker, S::gif, std::nullopt},                       {S::gif, S::sticker, std::nullopt},
        {S::smile, S::smile, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(emojiButtonTransition(c.from, c.to), c.asset) << c.asset.value_or("none").toStdString();

    // A resting face borrows frame 0 of a morph that leaves it, so keyboard rests on
    // keyboard_to_sticker.
    EXPECT_EQ(emojiButtonStill(S::smile), lottie("smile_to_keyboard"));
    EXPECT_EQ(emojiButtonStill(S::sticker), lottie("sticker_to_keyboard"));
    EXPECT_EQ(emojiButtonStill(S::keyboard), lottie("keyboard_to_sticker"));
    EXPECT_EQ(emojiButtonStill(S::gif), lottie("gif_to_keyboard"));
    // The order counts: the first entry is also the smile's still, which the icon keeps as layer
    // 0.
    EXPECT_EQ(emojiButtonTransitionsFrom(S::smile),
              (std::vector<QString>{lottie("smile_to_keyboard"), lottie("smile_to_gif"), lottie("smile_to_sticker")}));
}

// Renders one frame at 58 by 58. A negative frame means the last one, known only after parsing.
// The checks are EXPECT because gtest's ASSERT macros need a function returning void; a file that
// does not parse gives a null image.
QImage frameOf(const QString& asset, int frame) {
    QFile file(QStringLiteral(":/") + asset);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << asset.toStdString();
    const auto composition = LottieComposition::parse(file.readAll());
    EXPECT_TRUE(composition) << asset.toStdString();
    if (!composition) return {};
    if (frame < 0) frame = composition->frameCount() - 1;
    return composition->render(frame, QSize(58, 58)).convertToFormat(QImage::Format_ARGB32);
}

// Guards the comparisons below, since two blank frames would be equal and prove nothing. A null
// image has height 0 and counts as blank.
bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

TEST(EmojiButtonMorphs, EachStartsOnItsFromFaceAndEndsOnItsToFace) {
    for (const S from : {S::smile, S::sticker, S::gif, S::keyboard}) {
        const QImage face = frameOf(emojiButtonStill(from), 0);
        ASSERT_TRUE(drawsSomething(face));
        for (const QString& morph : emojiButtonTransitionsFrom(from))
            EXPECT_EQ(frameOf(morph, 0), face) << morph.toStdString();
    }
    // The last frame of the way there must equal the first frame of the way back, or the icon
    // would jump when the morph gives way to the still.
    EXPECT_EQ(frameOf(lottie("smile_to_keyboard"), -1), frameOf(lottie("keyboard_to_smile"), 0));
}

struct Rig {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Built from clock, so clock has to stay declared above it.
    AnimationTicker ticker{clock};
    void run(int ms) {
        // Steps whole frames one by one, so the time passed is ms rounded up to a full frame.
        for (int t = 0; t < ms; t += int(AnimationTicker::kFrame.count())) clock->advance(AnimationTicker::kFrame);
    }
};

TEST(EmojiButtonIcon, PlaysTheMorphOnceThenRestsOnTheNewFaceWithTheNextMorphsReady) {
    Rig rig;
    EmojiButtonIcon icon(S::smile, Qt::black, nullptr, &rig.ticker);
    EXPECT_EQ(icon.size(), QSize(kComposerMetrics.emojiButton.size, kComposerMetrics.emojiButton.size));
    EXPECT_EQ(icon.layers().size(), 3u);
    EXPECT_EQ(icon.layers()[0], (EmojiIconLayer{lottie("smile_to_keyboard"), true, false}));

    icon.setFace(S::keyboard);
    EXPECT_EQ(icon.playing(), lottie("smile_to_keyboard"));
    // While the morph plays, the new face's still is loaded but hidden, ready to take over. The
    // first flag marks the layer that is seen, the second the one that runs.
    EXPECT_EQ(icon.layers(), (std::vector<EmojiIconLayer>{{lottie("keyboard_to_sticker"), false, false},
                                                          {lottie("smile_to_keyboard"), true, true}}));
    // Still running after 200 ms and over after 100 more, so the morph's length lies between the
    // two.
    rig.run(200);
    EXPECT_TRUE(icon.playing());
    rig.run(100);
    EXPECT_FALSE(icon.playing());
    EXPECT_EQ(icon.layers(), (std::vector<EmojiIconLayer>{{lottie("keyboard_to_sticker"), true, false},
                                                          {lottie("keyboard_to_gif"), false, false},
                                                          {lottie("keyboard_to_smile"), false, false}}));
    EXPECT_FALSE(rig.ticker.running());

    icon.setFace(S::gif);
    // The keyboard to gif morph has only just begun here; a change without a morph has to drop it
    // and not wait for its end.
    icon.setFace(S::sticker);
    EXPECT_FALSE(icon.playing()) << "gif to sticker has no morph: the still switches at once";
    EXPECT_EQ(icon.layers()[0], (EmojiIconLayer{lottie("sticker_to_keyboard"), true, false}));
}

TEST(EmojiButtonIcon, WithoutChatMotionTheFaceChangesAtOnceAndNothingIsPreloaded) {
    Rig rig;
    PowerSavingScope scope(PowerSaving{true, true, false});
    // The scope is the parent and deletes the icon. It is declared after rig, so both go while the
    // ticker still lives.
    auto* icon = new EmojiButtonIcon(S::smile, Qt::black, &scope, &rig.ticker);
    icon->setFace(S::keyboard);
    EXPECT_FALSE(icon->playing());
    EXPECT_EQ(icon->layers(), (std::vector<EmojiIconLayer>{{lottie("keyboard_to_sticker"), true, false}}));
}

TEST(EmojiButtonIcon, PaintsTheFaceInItsTint) {
    Rig rig;
    EmojiButtonIcon icon(S::smile, QColor(0, 128, 255), nullptr, &rig.ticker);
    const QImage image = icon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    bool tinted = false;
    // Looks for one fully opaque pixel with blue 255 and red 0, as the tint has them; smoothed
    // edge pixels have less alpha and do not count.
    for (int y = 0; y < image.height() && !tinted; ++y)
        for (int x = 0; x < image.width() && !tinted; ++x)
            tinted = qAlpha(image.pixel(x, y)) == 255 && qBlue(image.pixel(x, y)) == 255 && qRed(image.pixel(x, y)) == 0;
    EXPECT_TRUE(tinted);
}

} // namespace
} // namespace tolm::test::emoji_button_cases
