#include "features/conversation/chat_header.h"
#include "features/desktop/folder_bar.h"
#include "features/input/composer_bar.h"
#include "features/input/record_controls.h"
#include "features/input/record_motion.h"
#include "features/updates/update_card.h"
#include "support/not_built.h"
#include "widgets/scaled_size.h"
#include "widgets/search_pill.h"
#include "widgets/settings_kit.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tolm::scaled_sizes_test {

int px(double appPixels, double k) { return int(std::lround(appPixels * k)); }

// Elements of the screens a user reaches whose fixed boxes follow the scale.
TEST(ScaledSizesTest, FixedBoxesFollowTheInterfaceScale) {
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        std::function<int(QWidget*)> measure;
        double appPixels;
    };
    const std::vector<Case> cases = {
        {"a settings row", [](QWidget* p) { return new SettingsRowFrame(QStringLiteral("Row"), std::nullopt, 0, p); },
         [](QWidget* w) { return w->height(); }, 50},
        {"a settings row with a subtitle",
         [](QWidget* p) { return new SettingsRowFrame(QStringLiteral("Row"), QStringLiteral("sub"), 0, p); },
         [](QWidget* w) { return w->height(); }, 60},
        {"a section header", [](QWidget* p) { return new SectionHeader(QStringLiteral("Section"), p); },
         [](QWidget* w) { return w->height(); }, 47},
        {"the chat header", [](QWidget* p) { return new ChatHeader(p); }, [](QWidget* w) { return w->height(); }, 54},
        {"the search pill", [](QWidget* p) { return new SearchPill(QStringLiteral("Search"), nullptr, p); },
         [](QWidget* w) { return w->height(); }, 40},
        {"the search pill's clear button", [](QWidget* p) { return new SearchPill(QStringLiteral("Search"), nullptr, p); },
         [](QWidget* w) { return static_cast<SearchPill*>(w)->clearButton()->width(); }, 40},
        {"the update card's button", [](QWidget* p) { return new UpdateButton(p); },
         [](QWidget* w) { return w->sizeHint().height(); }, 40},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(k * 100)) + "%");
            ThemeScope scope(scaledTheme(Theme::light(true), k));
            QWidget* w = c.make(&scope);
            EXPECT_EQ(c.measure(w), px(c.appPixels, k));
        }
    }
}

TEST(ScaledSizesTest, AChangeOfScaleSetsTheBoxesAgain) {
    ThemeScope scope(Theme::light(true));
    auto* row = new SettingsRowFrame(QStringLiteral("Row"), std::nullopt, 0, &scope);
    auto* header = new ChatHeader(&scope);
    EXPECT_EQ(row->height(), 50);
    EXPECT_EQ(header->height(), 54);
    scope.setTheme(scaledTheme(Theme::light(true), 1.5));
    EXPECT_EQ(row->height(), 75);
    EXPECT_EQ(header->height(), 81);
    scope.setTheme(Theme::light(true));
    EXPECT_EQ(row->height(), 50) << "and back";
    // A widget moved under another scale takes it when shown.
    ThemeScope large(scaledTheme(Theme::light(true), 1.25));
    large.setAttribute(Qt::WA_DontShowOnScreen);
    row->setParent(&large);
    large.show();
    row->show();
    EXPECT_EQ(row->height(), px(50, 1.25));
}

TEST(ScaledSizesTest, TheScaleOfAThemeMultiplies) {
    EXPECT_EQ(Theme::light(true).metrics.scale, 1);
    EXPECT_DOUBLE_EQ(scaledTheme(Theme::light(true), 1.25).metrics.scale, 1.25);
    EXPECT_DOUBLE_EQ(scaledTheme(scaledTheme(Theme::light(true), 1.5), 2).metrics.scale, 3);
}

// The folder bar, the composer's and the recorder's controls.
TEST(ScaledSizesTest, RailComposerAndRecorderControlsFollowTheScale) {
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget* parent)> make;
        std::function<int(QWidget*)> measure;
        double appPixels;
    };
    static RecordMotion motion;
    const std::vector<Case> cases = {
        {"the folder bar", [](QWidget* p) { return new FolderBar({FolderTab{QStringLiteral("all"), {}, 0, false}}, {}, QStringLiteral("all"), {}, p); },
         [](QWidget* w) { return w->width(); }, kFolderBarWidth},
        {"the folder bar's width for the columns", [](QWidget* p) { return new QWidget(p); },
         [](QWidget* w) { return folderBarWidth(w); }, kFolderBarWidth},
        {"the rail's menu button", [](QWidget* p) { return new FolderBar({}, {}, QString(), {}, p); },
         [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("desktop-menu"))->height(); }, 54},
        {"a folder button", [](QWidget* p) { return new FolderButton(QStringLiteral("All"), {FolderGlyph::tune, false}, 0, false, false, p); },
         [](QWidget* w) { return w->sizeHint().width(); }, kFolderBarWidth},
        {"the recording timer", [](QWidget* p) { return new RecordStatus(motion, p); }, [](QWidget* w) { return w->width(); }, 104},
        {"the recorded preview's bin", [](QWidget* p) { return new RecordedPreview(p); },
         [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("record-delete"))->width(); }, 44},
        {"the round video glyph", [](QWidget* p) { return new RoundVideoGlyph(Qt::black, p); }, [](QWidget* w) { return w->width(); }, 24},
    };
    for (const double k : {1.0, 1.25, 1.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(k * 100)) + "%");
            ThemeScope scope(scaledTheme(Theme::light(true), k));
            QWidget* w = c.make(&scope);
            EXPECT_EQ(c.measure(w), px(c.appPixels, k));
        }
    }
}

TEST(ScaledSizesTest, TheComposersButtonsGrowWithTheScale) {
    NotBuiltChatService service;
    ThemeScope plain(Theme::light(true));
    auto* one = new ComposerBar(service, nullptr, QStringLiteral("!c:hs"), &plain);
    ThemeScope large(scaledTheme(Theme::light(true), 1.5));
    auto* scaled = new ComposerBar(service, nullptr, QStringLiteral("!c:hs"), &large);
    for (const char* key : {"message-attach", "message-emoji", "message-send", "message-mic"}) {
        SCOPED_TRACE(key);
        const QSize small = one->findChild<QToolButton*>(QLatin1String(key))->sizeHint();
        const QSize big = scaled->findChild<QToolButton*>(QLatin1String(key))->sizeHint();
        // The 24 px glyph becomes 36; the button's own margins stay.
        EXPECT_GE(big.width() - small.width(), 10);
        EXPECT_GE(big.height() - small.height(), 10);
    }
}

} // namespace tolm::scaled_sizes_test
