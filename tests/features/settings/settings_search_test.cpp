/*
 * Checks the settings search at two levels: the index and the matcher as plain data, then the
 * search screen under simulated typing and clicks. The data tests build an index from a language
 * and a set of flags, and most run a query over it and compare titles, section paths or target
 * pages with what is expected. The screen test puts a search screen on a page stack, types into
 * its field, finds the result rows by object name and clicks them to see which page lands on top.
 */
#include "features/settings/settings_search.h"

#include "data/providers.h"
#include "features/settings/appearance_screen.h"
#include "features/settings/language_screens.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/provider_scope.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/theme/settings_kit_metrics.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "support/settle.h"

#include <gtest/gtest.h>

namespace tolm::settings_search_test {

AppLocalizations english() { return AppLocalizations::forLanguageTag(u"en"); }
AppLocalizations russian() { return AppLocalizations::forLanguageTag(u"ru"); }

// Every entry, built or not, on the phone with every bridge reachable.
SettingsIndexFlags everything() {
    SettingsIndexFlags flags;
    flags.phone = true;
    flags.telegram = flags.whatsapp = flags.instagram = true;
    flags.builtOnly = false;
    return flags;
}

// Keeps order and repeated titles, so a comparison with an expected list also checks the order,
// and a count above one would show a duplicate.
std::vector<QString> titles(const std::vector<SettingsEntry>& entries) {
    std::vector<QString> out;
    for (const SettingsEntry& e : entries) out.push_back(e.title);
    return out;
}

// Both sizes are asserted, not just expected, because the lines after them index into the vectors
// and the final loop uses the English size to read the Russian one.
TEST(SettingsSearchTest, TheIndexHoldsEveryEntryInOrderWithItsSection) {
    const auto en = settingsIndex(english(), everything());
    const auto ru = settingsIndex(russian(), everything());
    ASSERT_EQ(en.size(), 54u);
    ASSERT_EQ(ru.size(), 54u);
    // A top-level entry has an empty path; an entry inside a section carries the section's title
    // there, as Username does with Account.
    EXPECT_EQ(en.front(), (SettingsEntry{QStringLiteral("Account"), {}, SettingsPage::profile}));
    EXPECT_EQ(en[1], (SettingsEntry{QStringLiteral("Username"), {QStringLiteral("Account")}, SettingsPage::username}));
    EXPECT_EQ(en[5], (SettingsEntry{QStringLiteral("Change Chat Background"), {QStringLiteral("Chat Settings")},
                                    SettingsPage::chatWallpaper}));
    EXPECT_EQ(en.back(), (SettingsEntry{QStringLiteral("Instagram notifications"), {QStringLiteral("Instagram")},
                                        SettingsPage::instagram}));
    EXPECT_EQ(ru[4].path, QStringList{QStringLiteral("Настройки чатов")}) << "the path in the same language";
    // Position i must lead to the same page in both languages, so a translation may change the
    // words but not the order.
    for (std::size_t i = 0; i < en.size(); ++i) EXPECT_EQ(en[i].page, ru[i].page) << i;
}

// Turning off phone and telegram removes three entries, Raise to Listen, Telegram and Telegram
// notifications, so 54 becomes 51. WhatsApp must still be there once; whole titles are compared,
// so a longer title that starts with the same word is not counted.
TEST(SettingsSearchTest, ConditionsLeaveEntriesOut) {
    SettingsIndexFlags desktop = everything();
    desktop.phone = false;
    desktop.telegram = false;
    const auto entries = titles(settingsIndex(english(), desktop));
    EXPECT_EQ(std::count(entries.begin(), entries.end(), QStringLiteral("Raise to Listen")), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), QStringLiteral("Telegram")), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), QStringLiteral("Telegram notifications")), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), QStringLiteral("WhatsApp")), 1);
    EXPECT_EQ(entries.size(), 51u);
}

// The table pins the matching rules. Each query word has to begin a word of the title, so "privacy
// blocked" finds nothing although "priv" finds two titles. Case is ignored and ё equals е, so
// "ЧЁРН" and "черн" both find "Чёрный список". Guillemets around a query do not get in the way.
// Blank or comma-only input finds nothing, while a lone "&" still finds "Last Seen & Online".
TEST(SettingsSearchTest, WordPrefixesFindTitlesInBothLanguages) {
    struct Case {
        bool ru;
        const char* query;
        std::vector<QString> found;
        // Checked only when filled in. It matters where titles repeat: "груп" returns two entries
        // called "Группы", and the section path tells them apart.
        std::vector<QStringList> paths;
    };
    const Case cases[] = {
        // On Linux a wired network takes the Wi-Fi rule, and its entry says so.
        {false, "wi-fi", {QStringLiteral("When connected on Wi-Fi or Ethernet")}, {}},
        {false, "ethernet", {QStringLiteral("When connected on Wi-Fi or Ethernet")}, {}},
        {true, "проводн", {QStringLiteral("Через Wi-Fi или проводную сеть")}, {}},
        {false, "wifi", {}, {}},
        {false, "priv", {QStringLiteral("Privacy and Security"), QStringLiteral("Private Chats")}, {}},
        {false, "privacy blocked", {}, {}},
        {false, "chat list", {QStringLiteral("Chat list"), QStringLiteral("Chat list swipe gesture")}, {}},
        {false, "LAST seen", {QStringLiteral("Last Seen & Online")}, {}},
        {false, "&", {QStringLiteral("Last Seen & Online")}, {}},
        {false, "   ", {}, {}},
        {false, " , ", {}, {}},
        {true, "груп", {QStringLiteral("Группы"), QStringLiteral("Группы")},
         {{QStringLiteral("Конфиденциальность")}, {QStringLiteral("Уведомления и звуки")}}},
        {true, "ЧЁРН", {QStringLiteral("Чёрный список")}, {}},
        {true, "черн", {QStringLiteral("Чёрный список")}, {}},
        {true, "энерго", {QStringLiteral("Энергосбережение"), QStringLiteral("Режим энергосбережения")}, {}},
        {true, "«О себе»", {QStringLiteral("О себе")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto index = settingsIndex(c.ru ? russian() : english(), everything());
        const auto found = searchSettings(index, QString::fromUtf8(c.query));
        EXPECT_EQ(titles(found), c.found);
        // The title comparison above does not stop the test, so found may be shorter than expected
        // here; the second bound keeps the index inside it.
        for (std::size_t i = 0; i < c.paths.size() && i < found.size(); ++i) EXPECT_EQ(found[i].path, c.paths[i]);
    }
}

// What a user types finds the setting under the words its page shows, and
// the result opens the page that holds it.
TEST(SettingsSearchTest, WordsOfEachPageFindItsSettings) {
    using P = SettingsPage;
    struct Found {
        const char* title;
        P page;
    };
    struct Case {
        bool ru;
        const char* query;
        std::vector<Found> found;
    };
    // A query may begin at a later word of the title: "chat background" finds "Change Chat
    // Background". Order within a case counts, so Clear Cache must come before Maximum cache size.
    const Case cases[] = {
        {false, "usern", {{"Username", P::username}}},
        {true, "о себе", {{"О себе", P::profile}}},
        {false, "chat background", {{"Change Chat Background", P::chatWallpaper}}},
        {true, "обои", {{"Изменить обои", P::chatWallpaper}}},
        {false, "corners", {{"Message corners", P::appearance}}},
        {false, "blocked", {{"Blocked Users", P::blockedUsers}}},
        {false, "last seen", {{"Last Seen & Online", P::lastSeen}}},
        {true, "время зах", {{"Время захода", P::lastSeen}}},
        {false, "sounds", {{"Notifications and sounds", P::notifications}}},
        {false, "channels", {{"Channels", P::notifyChannels}}},
        {true, "личные", {{"Личные чаты", P::notifyPrivate}}},
        {false, "cache", {{"Clear Cache", P::dataStorage}, {"Maximum cache size", P::dataStorage}}},
        {false, "mobile", {{"When using mobile data", P::autoDownloadMobile}}},
        {true, "кэш", {{"Очистить кэш", P::dataStorage}, {"Максимальный размер кэша", P::dataStorage}}},
        {false, "blur", {{"Blur", P::power}}},
        {true, "размыт", {{"Размытие", P::power}}},
        {false, "gif", {{"Autoplay GIFs", P::power}}},
        {false, "folders", {{"Folders", P::folders}}},
        {true, "папки", {{"Папки с чатами", P::folders}}},
        {false, "devices", {{"Devices", P::devices}}},
        {true, "язык", {{"Язык", P::language}}},
        {false, "telegram", {{"Telegram", P::telegram}, {"Telegram notifications", P::telegram}}},
        {true, "уведомления из", {{"Уведомления из Telegram", P::telegram}, {"Уведомления из WhatsApp", P::whatsapp},
                                  {"Уведомления из Instagram", P::instagram}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto found = searchSettings(settingsIndex(c.ru ? russian() : english(), everything()),
                                          QString::fromUtf8(c.query));
        // Equal sizes let the loop below index both lists. A mismatch ends the whole test, so
        // later cases do not run; the message shows the first title found, or an empty string when
        // there was none.
        ASSERT_EQ(found.size(), c.found.size()) << (found.empty() ? std::string() : found[0].title.toStdString());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].title, QString::fromUtf8(c.found[i].title));
            EXPECT_EQ(found[i].page, c.found[i].page);
        }
    }
}

// Every page of the index is found by the words of its own title, in both
// languages, and opens that page.
TEST(SettingsSearchTest, EveryPageIsFoundByItsTitleInEnglishAndRussian) {
    for (const AppLocalizations& l10n : {english(), russian()}) {
        const auto index = settingsIndex(l10n, everything());
        for (const SettingsEntry& entry : index) {
            SCOPED_TRACE(entry.title.toStdString());
            const auto found = searchSettings(index, entry.title);
            // Looks for the whole entry instead of its title: two Russian entries share the title
            // "Группы", and both have to be found.
            EXPECT_NE(std::find(found.begin(), found.end(), entry), found.end());
            // The first three letters of the first word are enough too.
            const QString start = settingsWords(entry.title).value(0).left(3);
            // A word shorter than three letters is used whole: "О себе" is searched by "О" alone.
            // Other entries may match as well; only the presence of this one is checked.
            const auto byStart = searchSettings(index, start);
            EXPECT_NE(std::find(byStart.begin(), byStart.end(), entry), byStart.end());
        }
    }
}

using test::settle;

// Shows the search screen alone on a page stack with the desktop flag on. The scope has to be
// constructed before the screen, whose dependencies are read from its container.
struct PageRig {
    ProviderScope scope{{desktopProvider.overrideWithValue(true)}};
    PageStack* stack = new PageStack;
    SettingsSearchScreen* screen = nullptr;
    PageRig() {
        scope.setChild(stack);
        screen = new SettingsSearchScreen(settingsSearchUses(scope.container()), stack);
        stack->push(screen, QStringLiteral("settings-search"));
        scope.resize(600, 900);
        scope.show();
        settle(4);
    }
    // Replaces the query through key events: selecting everything and pressing Backspace clears
    // the earlier text, so a second call does not append to the first.
    void type(const QString& text) {
        screen->field()->selectAll();
        QTest::keyClick(screen->field(), Qt::Key_Backspace);
        QTest::keyClicks(screen->field(), text);
        settle(4);
    }
};

TEST(SettingsSearchTest, ThePageShowsResultsWithPathsAndOpensThem) {
    PageRig rig;
    EXPECT_EQ(rig.screen->findChild<QWidget*>(QStringLiteral("settings-found")), nullptr) << "nothing before a word";
    rig.type(QStringLiteral("text size"));
    ASSERT_EQ(rig.screen->found().size(), 1u);
    // Result rows are named by their position, so with exactly one result asserted just before,
    // index 0 is the row to expect.
    auto* row = rig.screen->findChild<SettingsRowFrame*>(QStringLiteral("settings-found-0"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), QStringLiteral("Message text size"));
    EXPECT_EQ(row->subtitle().value_or(QString()), QStringLiteral("Chat Settings"));
    EXPECT_EQ(row->height(), kSettingsKitMetrics.rowHeightWithSubtitle);
    QTest::mouseClick(row, Qt::LeftButton);
    settle(4);
    EXPECT_NE(qobject_cast<AppearanceScreen*>(rig.stack->top()), nullptr);
    rig.stack->pop();
    settle(4);
    EXPECT_EQ(rig.screen->found().size(), 1u) << "back on the same results";

    // The query goes in directly here: QTest::keyClicks converts each character to Latin-1 and
    // cannot type Cyrillic.
    rig.screen->setQuery(QStringLiteral("язы"));
    settle(4);
    EXPECT_TRUE(rig.screen->found().empty()) << "an English interface searches English titles";
    auto* none = rig.screen->findChild<QLabel*>(QStringLiteral("settings-none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("No results found"));
    rig.type(QStringLiteral("lang"));
    ASSERT_EQ(rig.screen->found().size(), 1u);
    auto* language = rig.screen->findChild<SettingsRowFrame*>(QStringLiteral("settings-found-0"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->height(), kSettingsKitMetrics.rowHeight) << "a section has no path";
    QTest::mouseClick(language, Qt::LeftButton);
    settle(4);
    EXPECT_NE(qobject_cast<LanguageScreen*>(rig.stack->top()), nullptr);
}

} // namespace tolm::settings_search_test
