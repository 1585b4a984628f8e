/*
 * Checks the line that credits the bridge's source code: the address behind it, its wording per
 * network and language, and what a click does. The first two tests call plain functions and need
 * no window. The last one puts a SourceNote in a window with an opener that records links, clicks
 * it once with success and once with failure, and reads the SnackHost for a message.
 */
#include "features/accounts/source_note.h"

#include "l10n/app_localizations.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::source_note_test {

class RecordingOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return answer;
    }
    std::vector<QUrl> opened;
    // What open() returns; false plays a link that could not be opened.
    bool answer = true;
};

TEST(SourceNoteTest, TheSourcePageIsHttpsOnTheChatHost) {
    EXPECT_EQ(telegramSourceUri(QUrl(QStringLiteral("https://chat.example.org"))),
              QUrl(QStringLiteral("https://chat.example.org/source/")));
    // Three rules in one input: http becomes https, port 8448 stays, and /api is replaced by
    // /source/ rather than extended to /api/source/.
    EXPECT_EQ(telegramSourceUri(QUrl(QStringLiteral("http://127.0.0.1:8448/api"))),
              QUrl(QStringLiteral("https://127.0.0.1:8448/source/")))
        << "always https, the port kept, the host's own path dropped";
}

TEST(SourceNoteTest, TheThreeFormsInBothLanguages) {
    const auto en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const auto ru = AppLocalizations::forLocale(QLocale(QLocale::Russian));
    const QUrl host(QStringLiteral("https://chat.example.org"));
    EXPECT_EQ(sourceNoteText(en, ChatNetwork::telegram, host),
              QStringLiteral("The bridge is based on mautrix-telegram (AGPL-3.0). Source code: chat.example.org/source"));
    EXPECT_EQ(sourceNoteText(en, ChatNetwork::whatsapp, host),
              QStringLiteral("The bridge is based on mautrix-whatsapp (AGPL-3.0). Source code: chat.example.org/source"));
    // Here the network and the bridge have different names: Instagram gives mautrix-meta. The
    // printed address also lacks the scheme and the final slash of the link that a click opens.
    EXPECT_EQ(sourceNoteText(en, ChatNetwork::instagram, host),
              QStringLiteral("The bridge is based on mautrix-meta (AGPL-3.0). Source code: chat.example.org/source"));
    EXPECT_EQ(sourceNoteText(ru, ChatNetwork::telegram, host),
              QStringLiteral("Мост основан на mautrix-telegram (AGPL-3.0). Исходный код: chat.example.org/source"));
    EXPECT_EQ(sourceNoteText(ru, ChatNetwork::instagram, host),
              QStringLiteral("Мост основан на mautrix-meta (AGPL-3.0). Исходный код: chat.example.org/source"));
}

TEST(SourceNoteTest, ATapOpensTheSourcePageAndAFailureIsSaid) {
    auto opener = std::make_shared<RecordingOpener>();
    QWidget window;
    window.resize(400, 300);
    // The window is the parent and deletes the note. The test keeps a share of the opener to read
    // the record and change the answer between clicks.
    auto* note = new SourceNote(ChatNetwork::whatsapp, QUrl(QStringLiteral("https://chat.example.org")), opener, &window);
    note->setGeometry(0, 0, 400, 80);
    window.show();
    EXPECT_EQ(note->objectName(), QStringLiteral("whatsapp-source"));
    QTest::mouseClick(note, Qt::LeftButton);
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened[0], QUrl(QStringLiteral("https://chat.example.org/source/")));
    // No message after a link that opened, so the one found below must come from the second click.
    EXPECT_FALSE(SnackHost::of(note)->current());
    opener->answer = false;
    QTest::mouseClick(note, Qt::LeftButton);
    ASSERT_TRUE(SnackHost::of(note)->current());
    EXPECT_EQ(*SnackHost::of(note)->current(), QStringLiteral("Could not open the link"));
}

} // namespace tolm::source_note_test
