/*
 * Follows a wallpaper from the picked file to the screen. A photo store keeps the bytes under a
 * new name, settings refer to that name, WallpaperHost decodes the photo on other threads and
 * turns it into a look, and the list and preview screens change the settings and tidy the store.
 * The plain functions are tested directly, the screens through ScreenRig, which stands in for
 * storage, the confirm question and the preview. Decoded photos reach the host through the event
 * loop, so its tests must wait for a loader's signal before they look at the result.
 */
#include "features/wallpaper/wallpaper_decode.h"
#include "features/wallpaper/wallpaper_host.h"
#include "features/wallpaper/wallpaper_photos.h"
#include "features/wallpaper/wallpaper_screens.h"
#include "features/wallpaper/wallpaper_settings.h"
#include "l10n/app_localizations.h"
#include "widgets/theme/theme.h"

#include "support/posted_events.h"
#include "support/signalled.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tolm {
namespace {

// Writes whatever format is named, PNG being just the default. PNG keeps the colour exactly, which
// the blur test needs; JPEG does not, so it suits tests that look at sizes alone.
QByteArray wallpaperPng(QSize size, QColor color = QColor(40, 120, 200), const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(DecodeWallpaper, CapsTheLongerSide) {
    struct Case {
        QSize source;
        bool blurred;
        QSize decoded;
    };
    // The longer side is capped at 1600, or at 450 when blurred, and the other side follows: 3000
    // * 450 / 4000 = 337.5, rounded to 338. The 300 x 200 picture is under both caps and must not
    // be enlarged.
    const Case cases[] = {
        {{4000, 3000}, false, {1600, 1200}}, {{4000, 3000}, true, {450, 338}},
        {{2000, 4000}, false, {800, 1600}},  {{2000, 4000}, true, {225, 450}},
        {{300, 200}, false, {300, 200}},     {{300, 200}, true, {300, 200}},
    };
    for (const auto& c : cases) {
        // JPEG keeps the large pictures quick to make.
        const auto image = decodeWallpaper(wallpaperPng(c.source, QColor(40, 120, 200), "JPG"), c.blurred);
        ASSERT_TRUE(image) << c.source.width();
        EXPECT_EQ(image->size(), c.decoded) << c.source.width() << "x" << c.source.height() << " " << c.blurred;
    }
}

// The two broken PNGs fail at different depths. Forty bytes hold the 8-byte signature and the
// 25-byte header chunk, so the size is readable but the pixels are missing; the last sample has a
// signature and then no valid chunk at all.
TEST(DecodeWallpaper, BytesThatAreNoImageGiveNothing) {
    for (const QByteArray& bad : {QByteArray(), QByteArray("not an image"), wallpaperPng({50, 50}).left(40),
                                  QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\xff')})
        EXPECT_FALSE(decodeWallpaper(bad, false));
}

TEST(DecodeWallpaper, BlurKeepsTheEdgesOfAFlatPhoto) {
    const auto image = decodeWallpaper(wallpaperPng({120, 80}, QColor(200, 100, 50)), true);
    ASSERT_TRUE(image);
    // A blur that mixed in anything from beyond the border would tint the corners first. (119, 79)
    // is the last pixel because 120 x 80 is under the blur cap and keeps its size.
    for (QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 40), QPoint(0, 79)})
        EXPECT_EQ(image->pixelColor(p), QColor(200, 100, 50)) << p.x() << "," << p.y();
}

TEST(WallpaperPhotos, NamesFromTheTimeAndTheExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    // An ending survives, in lower case, if it is short and made of letters and digits: "jpeg2"
    // has five characters and stays, "abcdef" has six and becomes jpg. A missing ending or one
    // with other characters, such as "tiff-1", becomes jpg as well.
    const Case cases[] = {
        {"/tmp/IMG_1.HEIC", "1700000000123456.heic"}, {"/tmp/photo", "1700000000123456.jpg"},
        {"/tmp/a.tiff-1", "1700000000123456.jpg"},    {"/tmp/a.abcdef", "1700000000123456.jpg"},
        {"/tmp/a.jpeg2", "1700000000123456.jpeg2"},   {"/tmp/.hidden", "1700000000123456.jpg"},
        {"/tmp/a.png\n", "1700000000123456.jpg"},  // a line break is no part of a file name we write
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallpaperPhotoName(QString::fromUtf8(c.path), 1700000000123456), QString::fromUtf8(c.name)) << c.path;
}

TEST(WallpaperPhotos, FileStoreKeepsReadsAndTidies) {
    test::TempDir home;
    const QString source = home.file(QStringLiteral("pick.PNG"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wallpaperPng({10, 10}));
    f.close();
    std::int64_t now = 5;
    // The clock moves on with each call, so keeping the same source twice gives 5.png and then
    // 6.png instead of overwriting the first copy.
    FileWallpaperPhotos store(home.file(QStringLiteral("wallpapers")), [&now] { return now++; });
    const auto a = store.keep(source);
    const auto b = store.keep(source);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, QStringLiteral("5.png"));
    EXPECT_TRUE(QFile::exists(source));  // the source stays
    EXPECT_EQ(store.read(*a), wallpaperPng({10, 10}));
    // Seen from the store's folder, "../pick.PNG" is the source file, which does exist, so that
    // name has to be refused for its form and not because nothing is found.
    for (const char* bad : {"../pick.PNG", "sub/x.jpg", "..", ""}) EXPECT_FALSE(store.read(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(store.read(QStringLiteral("9.jpg")));
    EXPECT_FALSE(store.keep(home.file(QStringLiteral("missing.jpg"))));
    // Takes the names to keep, not those to delete: whatever is not listed goes, and an empty list
    // empties the folder.
    store.keepOnly({*b});
    EXPECT_FALSE(store.read(*a));
    EXPECT_TRUE(store.read(*b));
    store.keepOnly({});
    EXPECT_TRUE(QDir(home.file(QStringLiteral("wallpapers"))).entryList(QDir::Files).isEmpty());
    FileWallpaperPhotos(home.file(QStringLiteral("nowhere"))).keepOnly({});  // no folder: quietly nothing
}

TEST(WallpaperPhotos, MemoryStoreCounts) {
    // Names come from a counter that starts at 1, with jpg as the default ending. Tests further
    // down rely on this when they expect "1.png" and "2.png".
    MemoryWallpaperPhotos store;
    const QString one = store.keepBytes("a");
    const QString two = store.keepBytes("b", QStringLiteral("png"));
    EXPECT_EQ(one, QStringLiteral("1.jpg"));
    EXPECT_EQ(two, QStringLiteral("2.png"));
    store.keepOnly({two});
    EXPECT_FALSE(store.read(one));
    EXPECT_EQ(store.read(two), QByteArray("b"));
}

TEST(WallpaperLookOf, EachShape) {
    EXPECT_FALSE(wallpaperLook(Wallpaper{}));
    const Wallpaper photo{{}, false, QStringLiteral("1.jpg"), false};
    EXPECT_FALSE(wallpaperLook(photo));  // not decoded yet: the default shows
    QImage four(4, 4, QImage::Format_RGB32);
    four.fill(Qt::gray);
    auto image = std::make_shared<const QImage>(four);
    // Compares the shared pointers, so the look must hold this very image and not a copy of it.
    EXPECT_EQ(wallpaperLook(photo, image)->photo, image);
    const auto colour = wallpaperLook(Wallpaper{{0xFF336699}, true, std::nullopt, false});
    ASSERT_TRUE(colour && colour->patternColor);
    EXPECT_EQ(*colour->patternColor >> 24, 0x33u);  // the weak tint's 0x66 halved
    // With the pattern off there is still a look for the colour; it just carries no pattern
    // colour.
    EXPECT_FALSE(wallpaperLook(Wallpaper{{0xFF336699}, false, std::nullopt, false})->patternColor);
}

TEST(WallpaperChoices, TilesAndTheirLabels) {
    // Index 4 here is tile 5 below, because the built-in default takes tile 0 in front of the
    // presets.
    const auto preset5 = wallpaperPresets(false)[4];
    const Wallpaper plain5{preset5, false, std::nullopt, false};
    auto choices = wallpaperChoices(plain5, false);
    // One default tile and 36 presets. The current wallpaper matches preset 5 in its colours, so
    // it takes that tile's place, pattern setting included, and adds no tile of its own.
    ASSERT_EQ(choices.size(), 37u);
    EXPECT_TRUE(choices[0].isVantor());
    EXPECT_EQ(choices[5], plain5);          // keeps its pattern off
    EXPECT_TRUE(choices[6].pattern);
    const Wallpaper photo{{}, false, QStringLiteral("1.jpg"), true};
    choices = wallpaperChoices(photo, true);
    // A current photo adds a tile at the front and moves the others up by one: the default is now
    // tile 1, and the colour labelled n is tile n + 1.
    ASSERT_EQ(choices.size(), 38u);
    EXPECT_EQ(choices[0], photo);
    EXPECT_EQ(choices[37].colors, std::vector<std::uint32_t>{0xFF000000});

    WallpaperScreenDeps deps;
    WallpaperGrid grid(deps);
    grid.setChoices(choices, photo);
    EXPECT_EQ(grid.tileLabel(0), QStringLiteral("Photo from gallery"));
    EXPECT_EQ(grid.tileLabel(1), QStringLiteral("Vantor wallpaper"));
    EXPECT_EQ(grid.tileLabel(2), QStringLiteral("Color 1"));
    EXPECT_EQ(grid.tileLabel(37), QStringLiteral("Color 36"));
    EXPECT_TRUE(grid.tileSelected(0));
    EXPECT_FALSE(grid.tileSelected(1));
}

TEST(WallpaperSettings, ApplyingChangesOnlyTheThemeInForce) {
    const Wallpaper w{{0xFF112233}, true, std::nullopt, false};
    // The last argument says whether the dark theme is meant. These helpers return a changed copy,
    // so the same default AppSettings can be the starting point again further down.
    const AppSettings dark = withAppBackground(AppSettings{}, w, true);
    EXPECT_EQ(dark.appBackgroundDark, w);
    EXPECT_TRUE(dark.appBackgroundDarkOn);
    EXPECT_FALSE(dark.appBackgroundLightOn);
    EXPECT_EQ(currentWallpaper(dark, WallpaperTarget::app, true), w);
    // An app background whose switch is off reads as none at all, while a chat wallpaper has no
    // switch and falls back to the default.
    EXPECT_FALSE(currentWallpaper(dark, WallpaperTarget::app, false));
    EXPECT_EQ(withWallpaper(AppSettings{}, w, false).wallpaperLight, w);
    EXPECT_TRUE(withWallpaper(AppSettings{}, w, false).wallpaperDark.isVantor());
    // Clearing resets the stored wallpaper as well as the switch, so turning the switch on again
    // would not bring the old picture back.
    const AppSettings cleared = withAppBackgroundsCleared(dark);
    EXPECT_FALSE(cleared.appBackgroundDarkOn);
    EXPECT_TRUE(cleared.appBackgroundDark.isVantor());
}


TEST(WallpaperHost, APhotoShowsOnceDecodedAndAMissingOneKeepsTheDefault) {
    auto photos = std::make_shared<MemoryWallpaperPhotos>();
    const QString name = photos->keepBytes(wallpaperPng({64, 48}), QStringLiteral("png"));
    WallpaperHost host(photos);
    // Each load of the chat wallpaper's photo ends with its loader's change,
    // shown or dropped.
    QSignalSpy ended(host.findChild<PhotoWallpaperLoader*>(QStringLiteral("chat-wallpaper")), &PhotoWallpaperLoader::changed);
    AppSettings s;
    s.wallpaperDark = Wallpaper{{}, false, name, false};
    s.wallpaperLight = Wallpaper{{}, false, QStringLiteral("77.jpg"), false};  // not in the store
    // The spy must be listening before this call, which starts the load; a change signalled
    // earlier would not be counted.
    host.setSettings(s, true);
    EXPECT_FALSE(host.chatLook());  // the default until decoded
    ASSERT_TRUE(test::signalled(ended, 1));
    ASSERT_TRUE(host.chatLook());
    ASSERT_TRUE(host.chatLook()->photo);
    EXPECT_EQ(host.chatLook()->photo->size(), QSize(64, 48));
    host.setSettings(s, false);  // light: a photo that is gone
    // The spy's count runs on from the first load, so the second load's end is number 2, not 1.
    ASSERT_TRUE(test::signalled(ended, 2));  // its answer came: still nothing to show
    EXPECT_FALSE(host.chatLook());
    EXPECT_FALSE(host.appBackgroundOn());
}

TEST(WallpaperHost, ALateDecodeOfAnOlderChoiceIsDropped) {
    auto photos = std::make_shared<MemoryWallpaperPhotos>();
    const QString big = photos->keepBytes(wallpaperPng({3000, 2000}), QStringLiteral("png"));
    const QString small = photos->keepBytes(wallpaperPng({20, 10}), QStringLiteral("png"));
    WallpaperHost host(photos);
    // Each load of the chat wallpaper's photo ends with its loader's change,
    // shown or dropped.
    QSignalSpy ended(host.findChild<PhotoWallpaperLoader*>(QStringLiteral("chat-wallpaper")), &PhotoWallpaperLoader::changed);
    AppSettings s;
    s.wallpaperLight = Wallpaper{{}, false, big, false};
    // No event is handled between the two setSettings calls, so by the time the big photo's answer
    // is looked at, the choice has already moved on.
    host.setSettings(s, false);
    s.wallpaperLight = Wallpaper{{}, false, small, false};
    host.setSettings(s, false);
    // Both loads end, the big one most likely later; it must not win.
    ASSERT_TRUE(test::signalled(ended, 2));
    ASSERT_TRUE(host.chatLook() && host.chatLook()->photo);
    // The big photo would show as 1600 x 1067 after the cap, so the size alone tells which of the
    // two won.
    EXPECT_EQ(host.chatLook()->photo->size(), QSize(20, 10));
}

TEST(WallpaperHost, AHostThatGoesWhileItsPhotoDecodesIsLeftAlone) {
    auto photos = std::make_shared<MemoryWallpaperPhotos>();
    const QString big = photos->keepBytes(wallpaperPng({2000, 1500}), QStringLiteral("png"));
    AppSettings s;
    s.wallpaperLight = Wallpaper{{}, false, big, true};
    s.appBackgroundLightOn = true;
    // Chat wallpaper and app background use the same photo, one blurred and one not, so two
    // decodes are under way when the host goes.
    s.appBackgroundLight = Wallpaper{{}, false, big, false};
    auto host = std::make_unique<WallpaperHost>(photos);
    int changes = 0;
    QObject::connect(host.get(), &WallpaperHost::looksChanged, [&] { ++changes; });
    host->setSettings(s, false);
    // Taken after setSettings, which may itself report a change; only what comes later counts
    // against the host.
    const int before = changes;
    host.reset();  // waits for the decodes; their answers come after it went
    test::deliverPosted();  // all of them: the decoding threads have ended
    EXPECT_EQ(changes, before);
}

// The callbacks made by deps capture this, so a rig must be declared before the screens that use
// it and outlive them.
struct ScreenRig {
    std::shared_ptr<MemoryWallpaperPhotos> photos = std::make_shared<MemoryWallpaperPhotos>();
    AppSettings settings;
    int stores = 0;
    bool agree = false;
    bool previewApplies = false;
    // The dark argument sets nothing but the style, yet that is what decides whether a preview
    // applies to the dark or the light wallpaper.
    WallpaperScreenDeps deps(bool dark = false) {
        WallpaperScreenDeps d;
        d.photos = photos;
        d.settings = [this] { return settings; };
        d.store = [this](const AppSettings& s) {
            settings = s;
            ++stores;
        };
        d.confirm = [this](const QString&, const QString&, const QString&) { return agree; };
        // Answers at once instead of opening a window. The settings change before done is called,
        // so a list that tidies the store on done already finds the applied photo in use. They are
        // written directly, for the light theme, so stores does not count it.
        d.openPreview = [this](WallpaperTarget, const Wallpaper& w, std::function<void(bool)> done) {
            if (previewApplies) settings = withWallpaper(settings, w, false);
            done(previewApplies);
        };
        if (dark) d.style = WallpaperScreenStyle::night();
        return d;
    }
};

TEST(WallpaperPreview, PatternToggleAndApplyInTheDarkTheme) {
    ScreenRig rig;
    const Wallpaper w{{0xFF112233, 0xFF445566}, true, std::nullopt, false};
    WallpaperPreviewScreen screen(WallpaperTarget::chat, w, rig.deps(true));
    auto* pill = screen.findChild<WallpaperCheckPill*>(QStringLiteral("wallpaper-pattern"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isChecked());
    // The click starts from a checked pill and so turns the pattern off; both the wallpaper shown
    // and the look drawn from it must follow without the settings being touched.
    pill->click();
    EXPECT_FALSE(screen.shown().pattern);
    EXPECT_FALSE(screen.look().patternColor);
    EXPECT_EQ(rig.stores, 0);  // nothing stored before applying
    screen.findChild<QPushButton*>(QStringLiteral("wallpaper-apply"))->click();
    EXPECT_EQ(rig.settings.wallpaperDark, w.withPattern(false));
    EXPECT_TRUE(rig.settings.wallpaperLight.isVantor());
}

TEST(WallpaperPreview, ABrokenPhotoShowsThePlainFillAndStillApplies) {
    ScreenRig rig;
    // The store takes any bytes without looking at them, so it is the decoding that has to cope
    // with a photo that is none.
    const QString name = rig.photos->keepBytes("garbage");
    WallpaperPreviewScreen screen(WallpaperTarget::app, Wallpaper{{}, false, name, false}, rig.deps());
    EXPECT_FALSE(screen.look().photo);
    ASSERT_TRUE(screen.look().colors);
    // One colour means a plain fill: neither the default's gradient nor an empty look.
    EXPECT_EQ(screen.look().colors->size(), 1u);
    screen.findChild<WallpaperCheckPill*>(QStringLiteral("wallpaper-blur"))->click();
    EXPECT_TRUE(screen.shown().blurred);
    screen.findChild<QPushButton*>(QStringLiteral("wallpaper-apply"))->click();
    // Applying saves the photo's name whether or not it could be decoded, and for the app target
    // it also turns the background's switch on.
    EXPECT_EQ(rig.settings.appBackgroundLight.photo, name);
    EXPECT_TRUE(rig.settings.appBackgroundLightOn);
}

TEST(WallpaperList, ACancelledResetChangesAndDeletesNothing) {
    ScreenRig rig;
    const QString kept = rig.photos->keepBytes(wallpaperPng({8, 8}));
    rig.settings.wallpaperLight = Wallpaper{{}, false, kept, false};
    WallpaperListScreen list(WallpaperTarget::chat, rig.deps());
    // 37 tiles and the current photo in front. The count falls back to 37 below, which shows that
    // the grid is filled again after a reset.
    EXPECT_EQ(list.grid()->choices().size(), 38u);
    list.reset();
    EXPECT_EQ(rig.stores, 0);
    // The question has to come before the tidying: a photo deleted ahead of a "no" would leave the
    // settings with a name that has no file.
    EXPECT_TRUE(rig.photos->read(kept));
    rig.agree = true;
    list.reset();
    EXPECT_TRUE(rig.settings.wallpaperLight.isVantor());
    // Once the settings no longer name the photo nothing uses it, so the reset removes it from the
    // store too.
    EXPECT_FALSE(rig.photos->read(kept));
    EXPECT_EQ(list.grid()->choices().size(), 37u);
}

TEST(WallpaperList, APickedPhotoLeftUnappliedIsDeleted) {
    test::TempDir home;
    const QString source = home.file(QStringLiteral("p.png"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wallpaperPng({8, 8}));
    f.close();
    ScreenRig rig;
    auto deps = rig.deps();
    // Must be set before the list is built, as the rig's own deps leave out a way to pick a photo.
    deps.pickPhoto = [&] { return std::optional<QString>(source); };
    WallpaperListScreen list(WallpaperTarget::chat, deps);
    list.pickFromGallery();
    EXPECT_FALSE(list.picking());
    // The picked file is copied into the store before the preview opens, so turning the preview
    // down leaves a copy that no setting names. It was 1.png, the first name the store gives.
    EXPECT_FALSE(rig.photos->read(QStringLiteral("1.png")));  // tidied after the preview
    rig.previewApplies = true;
    list.pickFromGallery();
    // The second pick gets number 2 although 1.png is gone: the counter does not go back, so a
    // name once given can't come to mean another photo.
    EXPECT_EQ(rig.settings.wallpaperLight.photo, QStringLiteral("2.png"));
    EXPECT_TRUE(rig.photos->read(QStringLiteral("2.png")));
}

TEST(WallpaperScreenStyleOf, TakesTheThemesColours) {
    for (const Theme* theme : {&Theme::light(true), &Theme::dark(true)}) {
        const WallpaperScreenStyle s = WallpaperScreenStyle::of(*theme);
        EXPECT_EQ(s.dark, theme->isDark());
        EXPECT_EQ(s.wallpaper.gradient, WallpaperColors::of(*theme).gradient);
        EXPECT_EQ(s.divider, theme->colors.divider);
        EXPECT_EQ(s.servicePill, theme->colors.servicePill);
        EXPECT_EQ(s.onServicePill, theme->colors.onServicePill);
        EXPECT_EQ(s.chatBackground, theme->colors.chatBackground);
        EXPECT_EQ(s.bubbleIn, theme->colors.bubbleIn);
        // The one colour here whose source has a different name: outgoing bubbles take the theme's
        // accent variant.
        EXPECT_EQ(s.bubbleOut, theme->colors.bubbleOutAccent);
        EXPECT_EQ(s.text, theme->colors.text);
    }
}

TEST(WallpaperTextsOf, ComeFromTheMessageTable) {
    const WallpaperTexts en = WallpaperTexts::of(AppLocalizationsEn{});
    EXPECT_EQ(en.chatTitle, "Chat Background");
    EXPECT_EQ(en.resetQuestion, "Are you sure you want to reset all chat backgrounds?");
    EXPECT_EQ(en.applyChat, "Set Background");
    const WallpaperTexts ru = WallpaperTexts::of(AppLocalizationsRu{});
    EXPECT_EQ(ru.chatTitle, QString::fromUtf8("Обои для чатов"));
    EXPECT_EQ(ru.hintColor, QString::fromUtf8("Чтобы применить обои, нажмите «Установить»."));
    EXPECT_EQ(ru.applyApp, QString::fromUtf8("Установить фон"));
    // The app and chat buttons are worded differently in Russian, so mixing up the two messages
    // would show here.
    EXPECT_EQ(ru.applyChat, QString::fromUtf8("Установить обои"));
}

} // namespace
} // namespace tolm
