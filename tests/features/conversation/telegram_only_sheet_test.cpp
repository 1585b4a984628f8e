// The sheet for what only Telegram's own apps serve: its text and button,
// what its answer opens, and the address of a bot or a person in Telegram.

#include "features/conversation/telegram_only_sheet.h"

#include "support/idle_loop.h"
#include "support/run_task.h"
#include "widgets/accent_button.h"
#include "widgets/link_opener.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm::telegram_only_sheet_cases {
namespace {

// Checks the sheet that offers to go on in Telegram, the flow around it, and the address it leads
// to. The flow asks first, either through the real dialog or through a function a case passes in,
// and hands the address to this opener only after a yes. The opener logs each address and returns
// a set answer, so a case can see what was opened and how a refusal is told in the host's snack
// bar. One host widget carries both the dialog and the snack bar.
class SheetOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

// Takes the place of the dialog's answer in showTelegramOnlySheet, so a case can give yes or no
// without any widget.
QCoro::Task<bool> answered(bool yes) { co_return yes; }

class TelegramOnlySheetTest : public ::testing::Test {
protected:
    TelegramOnlySheetTest() {
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->show();
    }
    ~TelegramOnlySheetTest() override {
        // One case deletes the host itself, and the pointer is then null. Otherwise waiting snacks
        // are worked off one by one before the host goes, so none is left for the next case.
        if (host) {
            SnackHost* snacks = SnackHost::of(host);
            while (snacks->current()) snacks->next();
        }
        delete host.data();
    }
    // A QPointer turns null when the widget is deleted, which keeps the destructor from deleting
    // it twice.
    QPointer<QWidget> host = new QWidget;
    std::shared_ptr<SheetOpener> opener = std::make_shared<SheetOpener>();
    const QUrl page{QStringLiteral("https://t.me/shop_bot")};
};

TEST_F(TelegramOnlySheetTest, SaysWhyAndOffersTelegram) {
    TelegramOnlySheet sheet(host);
    EXPECT_EQ(sheet.objectName(), QStringLiteral("telegram-only-sheet"));
    auto* text = sheet.findChild<QLabel*>(QStringLiteral("telegram-only-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("This button works only in the Telegram app."));
    auto* open = sheet.findChild<AccentButton*>(QStringLiteral("open-in-telegram"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Open in Telegram"));
    EXPECT_FALSE(sheet.agreed());
    sheet.open();
    // The click must both record the yes and end the dialog as accepted.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(sheet.agreed());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(TelegramOnlySheetTest, TheButtonOpensTheAddressAndDismissingOpensNothing) {
    for (const bool agreed : {true, false}) {
        SCOPED_TRACE(agreed);
        opener->opened.clear();
        test::run(showTelegramOnlySheet(host, opener, page, [agreed](QWidget*) { return answered(agreed); }));
        EXPECT_EQ(opener->opened, agreed ? std::vector<QUrl>{page} : std::vector<QUrl>{});
        // Neither a link that opened nor a dismissal is worth a message.
        EXPECT_FALSE(SnackHost::of(host)->current().has_value());
    }
}

TEST_F(TelegramOnlySheetTest, TheRealSheetDismissedByEscapeOpensNothing) {
    // Without the fourth argument the real dialog asks. It is already a child of the host when the
    // call returns, so it can be found before the task is run to its end.
    auto showing = showTelegramOnlySheet(host, opener, page);
    auto* sheet = host->findChild<TelegramOnlySheet*>();
    ASSERT_NE(sheet, nullptr);
    // QDialog handles the Escape key by calling reject(), so this takes the same way out.
    sheet->reject();
    test::run(std::move(showing));
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(TelegramOnlySheetTest, AnAddressNoApplicationTakesIsTold) {
    // The address is still handed over, but the opener reports that nothing took it.
    opener->answer = false;
    test::run(showTelegramOnlySheet(host, opener, page, [](QWidget*) { return answered(true); }));
    EXPECT_EQ(SnackHost::of(host)->current(), QStringLiteral("Could not open the link"));
}

TEST_F(TelegramOnlySheetTest, WhenTheScreenWentMeanwhileNothingOpens) {
    auto showing = showTelegramOnlySheet(host, opener, page);
    auto* sheet = host->findChild<TelegramOnlySheet*>();
    ASSERT_NE(sheet, nullptr);
    auto* open = sheet->findChild<AccentButton*>(QStringLiteral("open-in-telegram"));
    QTest::mouseClick(open, Qt::LeftButton);
    // The yes has been given, but the host and the sheet in it are gone before the task is run to
    // its end. It must notice that and drop the address.
    delete host.data();
    test::run(std::move(showing));
    EXPECT_TRUE(opener->opened.empty());
}

TEST(TelegramAppLink, ANameElseTheGhostsIdElseTheBareAddress) {
    struct Case {
        std::optional<QString> partner;
        std::optional<QString> username;
        const char* link;
    };
    const QString ghost = QStringLiteral("@telegram=_123456:vantor.example");
    // The username wins if its characters and length fit: "ab" does, while a hyphen, 34 characters
    // or an empty name fall back to the digits in the ghost's id. "12ab" is not a number and
    // "../evil" not a name, so both end at the bare address and neither gets into the link.
    const Case cases[] = {
        {ghost, QStringLiteral("shop_bot"), "https://t.me/shop_bot"},
        {ghost, QStringLiteral("ab"), "https://t.me/ab"},
        {ghost, QStringLiteral("shop-bot"), "tg://user?id=123456"},
        {ghost, QStringLiteral("a234567890123456789012345678901234"), "tg://user?id=123456"},  // 34 characters
        {ghost, QString(), "tg://user?id=123456"},
        {ghost, std::nullopt, "tg://user?id=123456"},
        {QStringLiteral("@anna:vantor.example"), std::nullopt, "https://t.me/"},
        {QStringLiteral("@telegram=_12ab:vantor.example"), std::nullopt, "https://t.me/"},
        {std::nullopt, std::nullopt, "https://t.me/"},
        {std::nullopt, QStringLiteral("../evil"), "https://t.me/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(telegramAppLink(c.partner, c.username), QUrl(QString::fromLatin1(c.link)))
            << c.partner.value_or(QStringLiteral("-")).toStdString() << " "
            << c.username.value_or(QStringLiteral("-")).toStdString();
}

} // namespace
} // namespace tolm::telegram_only_sheet_cases
