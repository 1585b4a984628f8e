// The edit screen over a fake chat service: the page waits for both the
// chat's details and its managed info, fills its fields once, "Done" sends
// the rename first and the description only after it, nothing changed just
// closes, a refusal keeps what was typed, and the creator's delete asks
// first and goes back home once done.

#include "screens_fake.h"

#include "features/telegram_manage/manage_off.h"
#include "features/telegram_manage/telegram_chat_type_screen.h"
#include "features/telegram_manage/telegram_edit_screen.h"
#include "features/telegram_manage/telegram_link_screen.h"
#include "features/telegram_manage/telegram_permissions_screen.h"
#include "widgets/chat_pane.h"
#include "widgets/dialogs.h"
#include "widgets/settings_kit/settings_row.h"
#include "widgets/snack_bar.h"
#include "widgets/avatar.h"
#include "widgets/theme/telegram_manage_metrics.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/theme_scale.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tolm::test::edit_screen_test_cases {

using namespace tg_screens;

// Opens the edit page on a page stack over a fake service and checks what it shows, what it sends
// and when it closes. Each test builds a Rig, which seeds the service under this chat id, pushes
// two pages and opens the edit page above them. The page works asynchronously, so a test changes
// fields, calls save() or deleteChat(), settles, and only then reads the recorded calls, the open
// state and the snack. Faults are set on the service before the action that should meet them.
const QString kChat = QStringLiteral("!grp:hs");

struct Rig {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    // Owns the widget tree. It is declared after the service, so it is destroyed first, while the
    // service its widgets use still exists.
    std::unique_ptr<ProviderScope> scope;
    PageStack* stack = nullptr;
    // A guarded pointer, because the page may be deleted once it closes. It then turns null, which
    // find() and open() both allow for.
    QPointer<TelegramEditScreen> screen;

    explicit Rig(TelegramChatInfo info, ChatDetails details = detailsOf("!grp:hs", "Weekend trip"), double scale = 1) {
        // Gives every chat a description unless the test brought its own, so "Old about" is what
        // an untouched field holds.
        info.about = info.about.value_or(QStringLiteral("Old about"));
        // The answers have to be in place before the page opens below, as it asks for them while
        // the constructor settles.
        service->manage.infos[kChat] = info;
        service->setDetails(kChat, details);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(service))});
        auto* theme = new ThemeScope(scaledTheme(Theme::light(false), scale));
        scope->setChild(theme);
        auto* column = new QVBoxLayout(theme);
        stack = new PageStack(theme);
        column->addWidget(stack);
        // Two pages lie under the edit page, so closing it (3 pages to 2) can be told from going
        // home after a delete (3 to 1).
        stack->push(new QWidget, QStringLiteral("root"));
        stack->push(new QWidget, QStringLiteral("info"));
        scope->resize(390, 800);
        // Shown without appearing on a screen. The widgets must count as shown, or the isVisible()
        // checks would be false for all of them.
        scope->setAttribute(Qt::WA_DontShowOnScreen);
        scope->show();
        openTelegramEdit(stack->top(), scope->container(), kChat);
        // Null if the top page is of another type, which the tests catch by asserting on screen
        // first.
        screen = qobject_cast<TelegramEditScreen*>(stack->top());
        settle();
    }
    template <class W>
    W* find(const char* key) const {
        return screen ? screen->findChild<W*>(QString::fromLatin1(key)) : nullptr;
    }
    // Both parts are needed: the page must still exist and must be on top, not covered by a page
    // opened from one of its rows.
    bool open() const { return screen && stack->top() == screen; }
    std::optional<QString> snack() { return SnackHost::of(scope.get())->current(); }
    // Settles first so the question can appear, and again so its answer takes effect. A failed
    // ASSERT here leaves only this helper, and the test itself runs on.
    void answerDialog(bool accept) {
        settle();
        // Searched from the window, so it is found wherever in the tree the dialog was put.
        auto* dialog = scope->window()->findChild<ConfirmDialog*>();
        ASSERT_NE(dialog, nullptr);
        if (accept) dialog->actionButton()->click();
        else dialog->cancelButton()->click();
        settle();
    }
};

TEST(TelegramEditScreen, WaitsForDetailsAndInfoThenFillsOnce) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    ASSERT_TRUE(rig.screen);
    EXPECT_TRUE(rig.screen->filled());
    EXPECT_EQ(rig.screen->titleField()->text(), QStringLiteral("Weekend trip"));
    EXPECT_EQ(rig.screen->aboutField()->toPlainText(), QStringLiteral("Old about"));
    // Typed before the new details arrive, so the next reading has something to overwrite if the
    // page were to fill twice.
    rig.screen->titleField()->setText(QStringLiteral("Typed"));
    // A later reading of the chat never overwrites what the user typed.
    rig.service->setDetails(kChat, detailsOf("!grp:hs", "Renamed elsewhere"));
    settle();
    EXPECT_EQ(rig.screen->titleField()->text(), QStringLiteral("Typed"));
}

// The chat's avatar, its description field and their gaps grow with the
// interface scale.
TEST(TelegramEditScreen, TheAvatarAndFieldsFollowTheInterfaceScale) {
    for (const double k : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(k);
        // Rounds to the nearest pixel with halves away from zero: a metric of 10 at scale 1.25
        // gives 12.5 and so 13. The page has to round the same way for the sizes to match.
        const auto px = [k](double v) { return int(std::lround(v * k)); };
        Rig rig(managedInfo(TelegramChatKind::supergroup), detailsOf("!grp:hs", "Weekend trip"), k);
        ASSERT_TRUE(rig.screen);
        auto* avatar = rig.find<QAbstractButton>("tg-edit-avatar");
        ASSERT_TRUE(avatar);
        const auto& m = kTelegramManageMetrics.edit;
        EXPECT_EQ(avatar->size(), QSize(px(m.avatar), px(m.avatar)));
        auto* picture = avatar->findChild<Avatar*>();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), QSize(px(m.avatar), px(m.avatar)));
        QPlainTextEdit* about = rig.screen->aboutField();
        // Room for one text line in the field's own font plus the scaled extra. The line height is
        // read from the font and is not multiplied again.
        EXPECT_EQ(about->height(), QFontMetrics(about->font()).lineSpacing() + px(m.aboutRoom));
        EXPECT_EQ(avatar->parentWidget()->layout()->contentsMargins(),
                  QMargins(px(m.headerSide), px(m.headerTop), px(m.headerSide), px(m.headerTop)));
    }
}

TEST(TelegramEditScreen, WithoutTheInfoOnlyTheTitleShows) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    // Takes the info away after the page was filled. The type row must then be gone from the tree,
    // while the save button and the title field still exist and are only hidden.
    rig.screen->setInfo(std::nullopt);
    EXPECT_EQ(rig.find<QWidget>("tg-edit-save")->isVisible(), false);
    EXPECT_EQ(rig.find<QWidget>("tg-edit-type"), nullptr);
    EXPECT_FALSE(rig.screen->titleField()->isVisible());
}

TEST(TelegramEditScreen, FieldsFollowTheRights) {
    TelegramChatInfo channel = managedInfo(TelegramChatKind::channel);
    channel.can.changeInfo = false;
    Rig rig(channel, detailsOf("!grp:hs", "News", false, false));
    EXPECT_EQ(rig.screen->titleField()->placeholderText(), QStringLiteral("Channel name"));
    EXPECT_FALSE(rig.screen->titleField()->isEnabled()) << "no right to rename";
    EXPECT_FALSE(rig.screen->aboutField()->isVisible()) << "no right to change the info";
    EXPECT_FALSE(rig.find<QAbstractButton>("tg-edit-avatar")->isEnabled());
    EXPECT_EQ(rig.find<QWidget>("tg-edit-permissions"), nullptr) << "a channel has no permissions row";
    // The delete row does not hang on changeInfo, which is off here, and its text follows the kind
    // of chat.
    ASSERT_NE(rig.find<SettingsRow>("tg-edit-delete"), nullptr);
    EXPECT_EQ(rig.find<SettingsRow>("tg-edit-delete")->title(), QStringLiteral("Delete Channel"));
}

TEST(TelegramEditScreen, AnOwnGroupHasNeitherTypeNorDelete) {
    TelegramChatInfo own = managedInfo(TelegramChatKind::supergroup);
    own.own = true;
    own.permissions = TelegramMemberRights{TelegramMemberRight::send, TelegramMemberRight::pin};
    Rig rig(own);
    EXPECT_EQ(rig.find<QWidget>("tg-edit-type"), nullptr);
    EXPECT_EQ(rig.find<QWidget>("tg-edit-delete"), nullptr);
    ASSERT_NE(rig.find<SettingsRow>("tg-edit-permissions"), nullptr);
    // Two rights are set above, so the row counts 2 of the 4 a member can have.
    EXPECT_EQ(rig.find<SettingsRow>("tg-edit-permissions")->value(), QStringLiteral("2/4"));
}

TEST(TelegramEditScreen, DoneRenamesFirstThenDescribesAndCloses) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    // The spaces around the name are typed on purpose: "New name" without them is what must be
    // sent.
    rig.screen->titleField()->setText(QStringLiteral("  New name "));
    rig.screen->aboutField()->setPlainText(QStringLiteral("New about"));
    rig.screen->save();
    settle();
    // Both routes write to one list, which is what makes their order visible.
    EXPECT_EQ(rig.service->manage.calls, (std::vector<QString>{QStringLiteral("rename"), QStringLiteral("edit")}));
    EXPECT_EQ(rig.service->groups.renames, (std::vector<QString>{QStringLiteral("New name")}));
    ASSERT_EQ(rig.service->manage.edits.size(), 1u);
    EXPECT_EQ(rig.service->manage.edits[0], (Edit{QStringLiteral("New about"), std::nullopt}));
    EXPECT_FALSE(rig.open()) << "a done save closes the page";
}

TEST(TelegramEditScreen, AFailedRenameSendsNoDescriptionAndKeepsTheTyping) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    rig.service->faults.refuse("renameChat", "CHAT_ADMIN_REQUIRED");
    rig.screen->titleField()->setText(QStringLiteral("New name"));
    rig.screen->aboutField()->setPlainText(QStringLiteral("New about"));
    rig.screen->save();
    settle();
    // The rename goes first, so its refusal must stop the save before the description is sent.
    EXPECT_TRUE(rig.service->manage.edits.empty());
    EXPECT_TRUE(rig.open());
    // Busy has to be cleared after a refusal, or Done could not be tried again with the kept text.
    EXPECT_FALSE(rig.screen->busy());
    EXPECT_EQ(rig.screen->titleField()->text(), QStringLiteral("New name"));
    EXPECT_EQ(rig.snack(), QStringLiteral("You don't have permission"));
}

TEST(TelegramEditScreen, WhatDoneSends) {
    struct Case {
        const char* what;
        const char* title;
        const char* about;
        bool changeInfo;
        std::vector<QString> renames;
        std::vector<Edit> edits;
    };
    // Only real changes are sent. A title of blanks trims to nothing and counts as no rename, but
    // a cleared description is a change and goes out as an empty text, not as an unset value. With
    // changeInfo off, "Other" is dropped without an error. In every row the page still closes.
    const Case cases[] = {
        {"nothing changed", "Weekend trip", "Old about", true, {}, {}},
        {"a cleared title sends no rename", "   ", "Old about", true, {}, {}},
        {"a cleared description sends \"\"", "Weekend trip", "", true, {}, {Edit{QString(), std::nullopt}}},
        {"no right: no description", "Weekend trip", "Other", false, {}, {}},
        {"the title alone", "Trip", "Old about", true, {QStringLiteral("Trip")}, {}},
    };
    for (const Case& c : cases) {
        TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
        info.can.changeInfo = c.changeInfo;
        // A new rig for each case, so the recorded renames and edits start empty.
        Rig rig(info);
        rig.screen->titleField()->setText(QString::fromUtf8(c.title));
        // Sets the text even where the field is hidden for want of the right, so the row without
        // changeInfo does have a change that must be held back.
        rig.screen->aboutField()->setPlainText(QString::fromUtf8(c.about));
        rig.screen->save();
        settle();
        EXPECT_EQ(rig.service->groups.renames, c.renames) << c.what;
        EXPECT_EQ(rig.service->manage.edits, c.edits) << c.what;
        EXPECT_FALSE(rig.open()) << c.what << ": the page closes";
    }
}

TEST(TelegramEditScreen, DeleteAsksAndGoesHome) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    rig.screen->deleteChat();
    rig.answerDialog(false);
    EXPECT_TRUE(rig.service->groups.deleted.empty()) << "not confirmed, nothing sent";
    // Asks a second time, which also shows that a declined question leaves the page ready for
    // another.
    rig.screen->deleteChat();
    rig.answerDialog(true);
    // One entry after two questions, so only the confirmed one reached the service.
    EXPECT_EQ(rig.service->groups.deleted, (std::vector<QString>{kChat}));
    EXPECT_EQ(rig.stack->count(), 1) << "back to the first page";
}

TEST(TelegramEditScreen, AFailedDeleteStaysWithItsError) {
    Rig rig(managedInfo(TelegramChatKind::group));
    // Fails the route itself, so the question is still asked and answered before anything goes
    // wrong.
    rig.service->faults.fail("deleteTelegramChat", ChatError::network);
    rig.screen->deleteChat();
    rig.answerDialog(true);
    EXPECT_TRUE(rig.open());
    EXPECT_FALSE(rig.screen->busy());
    EXPECT_TRUE(rig.snack().has_value());
}

TEST(TelegramEditScreen, RowsOpenTheirPagesAndComingBackAsksAgain) {
    TelegramChatInfo info = managedInfo(TelegramChatKind::supergroup);
    info.permissions = allMemberRights();
    Rig rig(info);
    // Pairs the name of a row with the object name of the page it must open.
    struct Case {
        const char* row;
        const char* page;
    };
    for (const Case c : {Case{"tg-edit-type", "tg-type"}, Case{"tg-edit-link", "tg-link-screen"},
                         Case{"tg-edit-permissions", "tg-permissions"}}) {
        auto* row = rig.find<SettingsRow>(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        row->click();
        settle();
        // An assert, because if the click opened nothing, the pop below would take away the edit
        // page itself.
        ASSERT_NE(rig.stack->top(), rig.screen.data()) << c.row;
        EXPECT_EQ(rig.stack->top()->objectName(), QLatin1String(c.page));
        rig.stack->pop();
        settle();
        EXPECT_TRUE(rig.open());
    }
}

TEST(TelegramEditScreen, ABridgeWithoutRoutesClosesThePage) {
    Rig rig(managedInfo(TelegramChatKind::supergroup));
    rig.service->faults.fail("renameChat", ChatError::telegramNoRoute);
    // Without a changed title the save would send nothing and never meet the missing route.
    rig.screen->titleField()->setText(QStringLiteral("New name"));
    rig.screen->save();
    settle();
    EXPECT_FALSE(rig.open());
    EXPECT_FALSE(rig.snack().has_value()) << "a missing route is not told";
}

} // namespace tolm::test::edit_screen_test_cases
