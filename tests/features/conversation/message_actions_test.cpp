/*
 * Checks which actions a message's menu offers and in what order. Small builders make messages and
 * sets of inputs, offeredActions() turns a pair of them into a list, and names() joins that list
 * into one string. Comparing strings checks the choice and the order together, and a failure can
 * be read at a glance. The first table mixes phone and desktop menus, the second goes through the
 * desktop menu kind by kind, and the last test covers the actions for a selection of messages.
 */
#include "features/conversation/message_actions.h"

#include <gtest/gtest.h>

#include <string>

using namespace tolm;

namespace message_actions_cases {

namespace {

// Uses the action's number as an index into the table, so the names must stand in the order of the
// MessageAction values. A value added in the middle needs its name at the same place, or those
// after it get the wrong name, and one added at the end without a name would be read past the
// table.
std::string names(const std::vector<MessageAction>& actions) {
    static const char* const kNames[] = {
        "reply",  "copy",          "forward",      "pin",          "unpin",         "edit",
        "delete", "showInFolder",  "save",         "translate",    "select",        "retractVote",
        "quote",  "faveSticker",   "unfaveSticker", "copySelected", "copyLink",     "copyChosen",
        "forwardChosen", "deleteChosen", "clearChosen", "cancelDownload", "saveAs", "copyImage",
        "copyFilename", "copyPhone"};
    std::string out;
    for (MessageAction a : actions) {
        // The space goes before each name but the first, so the result has none at either end and
        // an empty list gives an empty string.
        if (!out.empty()) out += ' ';
        out += kNames[static_cast<int>(a)];
    }
    return out;
}

// Unless told otherwise the message is someone else's and already sent, so a case names a status
// or an owner only where it matters.
ChatMessage message(MessageKind kind, QString text = {}, MessageStatus status = MessageStatus::sent,
                    bool mine = false) {
    ChatMessage m;
    m.id = QStringLiteral("$e");
    m.kind = kind;
    m.text = std::move(text);
    m.status = status;
    m.isMine = mine;
    return m;
}

// Works on its own copy of the message, so one built before can be passed in and stays as it was.
// The attachment is there even when its name is empty, which is how a file without a name is made.
ChatMessage withFile(ChatMessage m, QString name) {
    m.attachment = Attachment{};
    m.attachment->name = std::move(name);
    return m;
}

} // namespace

TEST(MessageActionsTest, WhatTheMenuOffers) {
    // The defaults describe a phone where the user may post and translate. The sets below are
    // copies with one or two flags changed, so a set has to be complete before another is copied
    // from it.
    MessageMenuInputs phone;
    MessageMenuInputs desktop;
    desktop.desktop = true;
    MessageMenuInputs telegramAdmin = phone;
    telegramAdmin.canQuote = true;
    telegramAdmin.canPin = true;
    MessageMenuInputs readOnly = phone;
    readOnly.canPost = false;
    MessageMenuInputs pinnedHere = telegramAdmin;
    pinnedHere.pinned = true;
    MessageMenuInputs overLink = desktop;
    overLink.linkUnderPointer = true;
    MessageMenuInputs downloading = desktop;
    downloading.downloading = true;
    MessageMenuInputs favourite = phone;
    favourite.stickerFavorite = true;
    MessageMenuInputs untranslated = phone;
    untranslated.canTranslate = false;

    // A poll comes as a service message. Having a poll is what sets it apart from the plain
    // service line in the table: it can be pinned, and the line can't.
    ChatMessage poll = message(MessageKind::telegramService, QStringLiteral("Poll"));
    poll.poll = TelegramPoll{};
    ChatMessage contact = message(MessageKind::other);
    // The contact has to be created before its phone number can be set through it.
    contact.contact = SharedContact{};
    contact.contact->phone = QStringLiteral("+1 555");

    struct Case {
        const char* name;
        ChatMessage message;
        MessageMenuInputs in;
        std::string offered;
    };
    // Text decides a good part of the menu: the picture without a caption loses quote, copy and
    // translate, while the captioned one has copy and translate. A message still being sent loses
    // reply, forward and edit. Rights don't help an encrypted message, which keeps reply, select
    // and delete even with pin and quote allowed. Over a link, copyLink takes the place of copy.
    const Case cases[] = {
        {"own text", message(MessageKind::text, QStringLiteral("hi"), MessageStatus::read, true), phone,
         "reply copy forward translate select edit delete"},
        {"own text still sending", message(MessageKind::text, QStringLiteral("hi"), MessageStatus::sending, true), phone,
         "copy translate select delete"},
        {"someone's text in a read-only chat", message(MessageKind::text, QStringLiteral("hi")), readOnly,
         "copy forward translate select delete"},
        {"in a Telegram chat with pin rights", message(MessageKind::text, QStringLiteral("hi")), telegramAdmin,
         "reply quote copy forward pin translate select delete"},
        {"pinned already", message(MessageKind::text, QStringLiteral("hi")), pinnedHere,
         "reply quote copy forward unpin translate select delete"},
        {"a picture without a caption on the phone", withFile(message(MessageKind::image), QStringLiteral("a.jpg")),
         telegramAdmin, "reply forward pin save select delete"},
        {"a picture with a caption on the desktop",
         withFile(message(MessageKind::image, QStringLiteral("look")), QStringLiteral("a.jpg")), desktop,
         "reply showInFolder saveAs copyImage copy forward translate select delete"},
        {"a file downloading", withFile(message(MessageKind::file), QStringLiteral("a.pdf")), downloading,
         "reply cancelDownload showInFolder saveAs copyFilename forward select delete"},
        {"over a link on the desktop", message(MessageKind::text, QStringLiteral("see x.org")), overLink,
         "reply copyLink forward translate select delete"},
        {"encrypted", message(MessageKind::encrypted), telegramAdmin, "reply select delete"},
        {"a service line", message(MessageKind::telegramService, QStringLiteral("joined")), telegramAdmin,
         "reply select delete"},
        {"a service poll", poll, telegramAdmin, "reply pin select delete"},
        {"a favourite sticker", message(MessageKind::sticker), favourite, "reply forward unfaveSticker select delete"},
        {"a contact on the desktop", contact, desktop, "reply copyPhone forward select delete"},
        {"own text where nothing translates", message(MessageKind::text, QStringLiteral("hi"), MessageStatus::read, true),
         untranslated, "reply copy forward select edit delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(offeredActions(c.message, c.in)), c.offered);
    }
}

// The desktop menu per message kind: its file and copy items join in and
// every item stands at its weight (equal weights keep their gathering order).
TEST(MessageActionsTest, TheDesktopMenuPerKindInItsOrder) {
    // All sets here are for the desktop, where the order differs from the phone's. Edit follows
    // reply instead of standing next to delete, and pin comes before the file items instead of
    // after forward.
    MessageMenuInputs desktop;
    desktop.desktop = true;
    MessageMenuInputs telegram = desktop;
    telegram.canQuote = true;
    MessageMenuInputs telegramPins = telegram;
    telegramPins.canPin = true;
    MessageMenuInputs overSelection = telegram;
    // Unlike a link under the pointer, a selection adds its item and leaves the plain copy in
    // place, right after it.
    overSelection.copySelected = true;
    MessageMenuInputs pinnedFavourite = telegramPins;
    pinnedFavourite.pinned = true;
    // With this flag off the sticker offers faveSticker; with it on, as in the phone table,
    // unfaveSticker. The same goes for pinned, which turns pin into unpin.
    pinnedFavourite.stickerFavorite = false;
    MessageMenuInputs voteBack = telegramPins;
    // The way back from a vote shows beside a poll, between pin and select.
    voteBack.canRetractVote = true;

    ChatMessage captioned = withFile(message(MessageKind::image, QStringLiteral("look")), QStringLiteral("a.jpg"));
    ChatMessage song = withFile(message(MessageKind::audio), QStringLiteral("song.mp3"));
    // Without a name there is nothing for copyFilename to copy, so that item goes while
    // showInFolder and saveAs stay.
    ChatMessage unnamed = withFile(message(MessageKind::file), QString());
    // This one has a name, yet a voice note doesn't offer copyFilename as music does.
    ChatMessage voice = withFile(message(MessageKind::voice), QStringLiteral("v.ogg"));
    ChatMessage video = withFile(message(MessageKind::video, QStringLiteral("clip")), QStringLiteral("v.mp4"));
    // A GIF has a named attachment too, but none of the file items join its menu.
    ChatMessage gif = withFile(message(MessageKind::gif), QStringLiteral("g.mp4"));
    ChatMessage poll = message(MessageKind::telegramService, QStringLiteral("Lunch?"));
    poll.poll = TelegramPoll{};
    ChatMessage failedPhoto = withFile(message(MessageKind::image), QStringLiteral("a.jpg"));
    // A failed message keeps just select and delete. The inputs allow a quote and the photo has
    // its file, but neither brings an item back.
    failedPhoto.status = MessageStatus::failed;

    struct Case {
        const char* name;
        ChatMessage message;
        MessageMenuInputs in;
        std::string offered;
    };
    const Case cases[] = {
        {"own delivered text", message(MessageKind::text, QStringLiteral("hi"), MessageStatus::read, true), desktop,
         "reply edit copy forward translate select delete"},
        {"a captioned photo in a Telegram chat", captioned, telegram,
         "reply quote showInFolder saveAs copyImage copy forward translate select delete"},
        {"a text under a selection in a Telegram chat", message(MessageKind::text, QStringLiteral("some words")),
         overSelection, "reply quote copySelected copy forward translate select delete"},
        {"music", song, desktop, "reply showInFolder saveAs copyFilename forward select delete"},
        {"a file without a name", unnamed, desktop, "reply showInFolder saveAs forward select delete"},
        {"a voice note", voice, desktop, "reply showInFolder saveAs forward select delete"},
        {"a captioned video", video, telegramPins,
         "reply quote pin showInFolder saveAs copy forward translate select delete"},
        {"a GIF", gif, desktop, "reply forward select delete"},
        {"a pinned sticker that is no favourite", message(MessageKind::sticker), pinnedFavourite,
         "reply unpin faveSticker forward select delete"},
        {"a poll with a vote to take back", poll, voteBack, "reply pin retractVote select delete"},
        {"a photo that failed to send", failedPhoto, telegram, "select delete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole string is compared, so an action that moves to another place fails as surely
        // as one that is missing.
        EXPECT_EQ(names(offeredActions(c.message, c.in)), c.offered);
    }
}

TEST(MessageActionsTest, TheChosenForm) {
    // Copying and forwarding depend on the two flags. With both off, deleteChosen and clearChosen
    // remain, so there is still a way to drop the selection.
    EXPECT_EQ(names(offeredChosenActions({true, true})), "copyChosen forwardChosen deleteChosen clearChosen");
    EXPECT_EQ(names(offeredChosenActions({false, false})), "deleteChosen clearChosen");
}

} // namespace message_actions_cases
