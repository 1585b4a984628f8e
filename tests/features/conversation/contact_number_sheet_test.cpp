// The sheet of a shared contact's number: its heading and rows, what each
// row answers, and the number a call dials.

#include "features/conversation/contact_number_sheet.h"

#include "widgets/settings_kit/sheet_row.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tolm {
namespace {

// An empty answer, true and false are three separate states of chosen(): nothing picked yet, call
// and copy. A plain bool could not tell copying from not having answered.
TEST(ContactNumberSheet, HeadsItsRowsWithTheNumberAndAnswersByTheRow) {
    struct Case {
        const char* row;
        std::optional<bool> answer;
    };
    // Each row gets its own host and sheet, so the choice made in one round cannot leak into the
    // next round's check that nothing is chosen yet.
    for (const Case& c : {Case{"contact-call", true}, Case{"contact-copy", false}}) {
        SCOPED_TRACE(c.row);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        ContactNumberSheet sheet(QStringLiteral("+79001234567"), &host);
        auto* title = sheet.findChild<QLabel*>(QStringLiteral("contact-number-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("+79001234567"));
        auto* call = sheet.findChild<SheetRow*>(QStringLiteral("contact-call"));
        auto* copy = sheet.findChild<SheetRow*>(QStringLiteral("contact-copy"));
        ASSERT_NE(call, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(sheet.chosen().has_value()) << "nothing chosen before a tap";
        // open() returns at once, where exec() would block in its own event loop and the click
        // below would not be reached.
        sheet.open();
        QTest::mouseClick(sheet.findChild<SheetRow*>(QString::fromLatin1(c.row)), Qt::LeftButton);
        EXPECT_EQ(sheet.chosen(), c.answer);
        // Both rows accept the dialog, so the result code alone does not tell them apart and
        // callers have to read chosen().
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
}

// Characters outside the kept set are dropped in place, with no attempt to cut an extension:
// "*100# ext. 2" loses its letters, dot and spaces and becomes "*100#2". Text with nothing to keep
// gives an empty string.
TEST(ContactNumberSheet, ADialledNumberKeepsDigitsPlusStarAndHash) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("+79001234567"), QStringLiteral("+79001234567")},
        {QStringLiteral("+1 (555) 010-0100"), QStringLiteral("+15550100100")},
        {QStringLiteral("*100# ext. 2"), QStringLiteral("*100#2")},
        {QStringLiteral("call me"), QString()},
    };
    for (const auto& [shown, dialled] : cases) EXPECT_EQ(dialledNumber(shown), dialled) << shown.toStdString();
}

} // namespace
} // namespace tolm
