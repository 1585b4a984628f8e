#pragma once
// The message menu over the sample chat (its strip and plate, the grid of
// every reaction, the people who reacted) and the chat's questions: deleting
// messages, clearing the history and deleting the chat.

#include "conversation_samples.h"
#include "features/conversation/conversation_dialogs.h"
#include "features/conversation/message_menu.h"
#include "l10n/app_localizations.h"
#include "widgets/texts/chat_text.h"
#include "widgets/theme/conversation_metrics.h"

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>

#include <functional>

namespace tolm::screens {

// An own message in a group that two people reacted to and three have seen.
inline ChatMessagePtr menuSampleMessage() {
    auto m = std::make_shared<ChatMessage>(
        sampleMessage(QStringLiteral("Me"), QStringLiteral("Meet at the station at 8, platform 4."), true, QTime(11, 40)));
    const Person ann{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann Lee"), std::nullopt, std::nullopt};
    const Person bob{QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob Stone"), std::nullopt, std::nullopt};
    m->reactions = {Reaction{QStringLiteral("\U0001F44D"), 2, true, {ann, bob}},
                    Reaction{QStringLiteral("\u2764\uFE0F"), 1, false, {ann}}};
    return m;
}

// Lays out a widget that is not shown yet, with everything inside it, so
// that it can be copied or have things placed over its parts.
inline void layOutHidden(QWidget* widget) {
    for (int pass = 0; pass < 2; ++pass) {
        QApplication::sendPostedEvents();
        std::function<void(QWidget*)> lay = [&](QWidget* w) {
            if (w->layout()) w->layout()->activate();
            for (auto* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow()) lay(child);
        };
        lay(widget);
    }
}

// showing: what the pop-up shows; the menu stands over the sample chat.
inline QWidget* messageMenuSample(ProviderContainer& container, QWidget* parent, bool desktopLook,
                                  MenuShowing showing) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(conversationSample(container, page, false));
    // Laid out first: the phone look's backdrop is a copy of the chat.
    page->resize(desktopLook ? QSize(1200, 800) : QSize(390, 844));
    layOutHidden(page);
    const ChatMessagePtr message = menuSampleMessage();
    MessageMenuInputs in;
    in.desktop = desktopLook;
    in.canPin = true;
    MessageMenuSetup setup;
    setup.message = message;
    setup.actions = offeredActions(*message, in);
    setup.reactions = quickReactions({});
    setup.desktop = desktopLook;
    setup.isGroup = true;
    setup.pointer = QPointF(desktopLook ? 1000 : 360, 330);
    auto* menu = new MessageMenu(page, std::move(setup));
    menu->setReaders({Person{QStringLiteral("@ann:vantor.chat"), QStringLiteral("Ann Lee"), std::nullopt, std::nullopt},
                      Person{QStringLiteral("@bob:vantor.chat"), QStringLiteral("Bob Stone"), std::nullopt, std::nullopt},
                      Person{QStringLiteral("@cy:vantor.chat"), QStringLiteral("Cy Park"), std::nullopt, std::nullopt}});
    if (showing == MenuShowing::reactions) menu->press(QStringLiteral("reactions-more"));
    if (showing == MenuShowing::people) menu->press(QStringLiteral("message-menu-reacted"));
    if (showing == MenuShowing::readers) menu->press(QStringLiteral("message-menu-seen"));
    menu->setElapsed(kConversationMetrics.menu.openMs);
    menu->raise();
    return page;
}

// A dialog drawn in the middle of the page instead of a window of its own.
inline QWidget* dialogSample(QWidget* parent, const std::function<QDialog*(QWidget*)>& make) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    QDialog* dialog = make(holder);
    dialog->setWindowFlags(Qt::Widget);
    column->addStretch(1);
    column->addWidget(dialog, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

inline ChatSummaryPtr dialogSampleChat(ChatNetwork network, bool direct, QString title) {
    auto chat = std::make_shared<ChatSummary>();
    chat->id = QStringLiteral("!sample:vantor.chat");
    chat->title = std::move(title);
    chat->network = network;
    chat->isDirect = direct;
    return chat;
}

inline QWidget* deleteMessagesSample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        auto* dialog = new DeleteMessagesDialog(3, true, QStringLiteral("Ann"), holder);
        return dialog;
    });
}

// A Telegram direct chat: the box that clears the partner's copy too.
inline QWidget* clearHistorySample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        return makeClearHistoryDialog(holder, {dialogSampleChat(ChatNetwork::telegram, true, QStringLiteral("Ann Lee"))});
    });
}

// A WhatsApp group: the note that the history stays on WhatsApp.
inline QWidget* clearHistoryNoteSample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        return makeClearHistoryDialog(holder,
                                      {dialogSampleChat(ChatNetwork::whatsapp, false, QStringLiteral("Family"))});
    });
}

// A message the WhatsApp bridge did not deliver.
inline QWidget* notSentSample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        return makeNotSentDialog(holder, bridgeSendFailed(AppLocalizations::of(holder), ChatNetwork::whatsapp));
    });
}

inline QWidget* deleteChatSample(QWidget* parent, ChatNetwork network, bool direct, QString title) {
    return dialogSample(parent, [=](QWidget* holder) {
        return makeDeleteChatDialog(holder, *dialogSampleChat(network, direct, title));
    });
}

} // namespace tolm::screens
