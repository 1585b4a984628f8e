/*
 * Puts the questions and messages of the chat commands on one screen widget as dialogs, sheets and
 * snacks. The calls that ask are coroutines: they open their dialog, suspend until it gives a
 * result and reduce that result to the plain value that the commands wait for, an empty optional
 * standing for no answer. The calls that only tell are plain functions. The host keeps no state of
 * a running question; it holds just the screen and what was given to the constructor.
 */
#pragma once
// The chat list screens' side of the chat commands: the limit dialog, the
// confirmations, error and notice snacks, the add-to-folder and mute sheets.

#include "features/chat_list/chat_commands.h"
#include "features/conversation/conversation_dialogs.h"
#include "features/chat_list/folder_sheet.h"
#include "widgets/mute_sheet.h"
#include "l10n/app_localizations.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/texts/chat_text.h"

#include <QDialog>
#include <QLabel>

#include <QWidget>

#include <functional>

namespace tolm::chatlist {

// The screen is held by reference, so it must outlive the host, and it serves as the parent of
// whatever is opened here. The end callback is called unchecked and has to hold a function, while
// the new folder opener may be empty.
class DialogHost final : public ChatCommandsHost {
public:
    // What opens a new folder's edit screen from a screen, with the chats it starts with.
    using NewFolderOpener = std::function<void(QWidget* from, std::vector<QString> chats)>;

    // kind tells which folders hold a chat by their rules; without
    // openNewFolder no new folder opens.
    DialogHost(QWidget& screen, std::function<void()> end, ChatKindOf kind = kindsFor({}),
               NewFolderOpener openNewFolder = {})
        : screen_(screen), end_(std::move(end)), kind_(std::move(kind)), openNewFolder_(std::move(openNewFolder)) {}

    void endSelection() override { end_(); }
    bool isShown() const override { return screen_.isVisible(); }
    QCoro::Task<void> sayLimit(QString text) override {
        auto* dialog = new ThemedDialog(&screen_);
        auto* body = new QLabel(text);
        body->setWordWrap(true);
        dialog->setContent(body);
        auto* ok = new DialogButton(AppLocalizations::of(&screen_).text("limitOk"));
        ok->setObjectName(QStringLiteral("limit-ok"));
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        // What the wait returns is dropped: with a single button there is nothing to tell apart,
        // and the caller only needs to go on once the dialog is over.
        dialog->addAction(ok);
        // Ends also when the screen goes with the dialog open.
        auto shown = openAndWait(dialog, [](ThemedDialog&) { return true; }, false);
        co_await std::move(shown);
    }
    void showChatError(const ChatException& error) override { tolm::showChatError(&screen_, error.error()); }
    void showNotice(ChatNotice notice) override {
        // remove edits the string in place, so it works on a copy; the snack shows plain text,
        // without the marks for bold.
        QString text = notice.text;
        showSnack(&screen_, text.remove(kBoldMark));
    }
    QCoro::Task<std::optional<FolderChoice>> chooseFolder(bool canCreate, ChatRowsList chats,
                                                          ChatFolders folders) override {
        auto sheet = chatlist::chooseFolder(&screen_, canCreate, std::move(chats), std::move(folders.folders), kind_);
        std::optional<FolderChoice> choice = co_await std::move(sheet);
        co_return choice;
    }
    void openNewFolder(ChatFolder draft) override {
        // Only the draft's chats go on to the opener; its other fields are not used here.
        if (openNewFolder_) openNewFolder_(&screen_, draft.chats);
    }
    QCoro::Task<std::optional<MuteChoice>> askMute(ChatSummaryPtr) override {
        auto sheet = showMuteSheet(&screen_);
        std::optional<MuteChoice> choice = co_await std::move(sheet);
        co_return choice;
    }
    // The open chat's own questions, with each network's notes and choices.
    QCoro::Task<std::optional<bool>> confirmClearHistory(ChatRowsList chats) override {
        auto ask = tolm::confirmClearHistory(&screen_, std::move(chats));
        const std::optional<HistoryClearing> agreed = co_await std::move(ask);
        // Three outcomes fold into one optional: none means not agreed, false means agreed with
        // forAll off, true means agreed with it on. Callers must test that there is a value before
        // they read the flag.
        co_return agreed ? std::optional<bool>(agreed->forAll) : std::nullopt;
    }
    QCoro::Task<std::optional<bool>> confirmDeleteChat(ChatSummaryPtr chat) override {
        auto ask = tolm::confirmDeleteChat(&screen_, std::move(chat));
        const std::optional<ChatDeletion> agreed = co_await std::move(ask);
        // As with clearing, an agreed deletion with forBoth off is a value of false, not an empty
        // optional.
        co_return agreed ? std::optional<bool>(agreed->forBoth) : std::nullopt;
    }
    QCoro::Task<bool> confirm(ConfirmRequest request) override {
        // A request without its own key gets "confirm" as the key of its action.
        ConfirmOptions options{request.actionKey.isEmpty() ? QStringLiteral("confirm") : request.actionKey,
                               request.danger, std::nullopt};
        // The text becomes the smaller detail only beside a title. With the title "Leave?" and the
        // text "You can return", the first is the question and the second the detail; with the
        // text alone, the text is the question and no detail is set, so it is not shown twice.
        if (!request.title.isEmpty() && !request.text.isEmpty()) options.detail = request.text;
        auto ask = tolm::confirm(&screen_, request.action, request.title.isEmpty() ? request.text : request.title,
                                 options);
        const bool yes = co_await std::move(ask);
        co_return yes;
    }

private:
    QCoro::Task<bool> confirm(QWidget* parent, QString action, QString question, ConfirmOptions options) {
        auto ask = tolm::confirm(parent, std::move(action), std::move(question), std::move(options));
        const bool yes = co_await std::move(ask);
        co_return yes;
    }

    QWidget& screen_;
    std::function<void()> end_;
    ChatKindOf kind_;
    NewFolderOpener openNewFolder_;
};


} // namespace tolm::chatlist
