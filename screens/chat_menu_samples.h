#pragma once
// The chat's menus where they open over the sample chat: the header's "More"
// menu under its button, the mute menu it leads to, and the phone look's
// message menu over its blurred backdrop (drawn in the phone look at both
// widths).

#include "conversation_samples.h"
#include "features/conversation/chat_more_menu.h"
#include "features/conversation/message_menu.h"
#include "features/conversation/quote_picker.h"
#include "menu_samples.h"
#include "widgets/mute_menu.h"
#include "widgets/theme/conversation_metrics.h"
#include "widgets/translation_sheet.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace tolm::screens {

// The sample chat laid out at the width of its look, so that menus can be
// placed over it before it is shown.
inline QWidget* laidOutChatSample(ProviderContainer& container, QWidget* parent, QSize size) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(conversationSample(container, page, false));
    page->resize(size);
    layOutHidden(page);
    return page;
}

// A pop-up drawn in place over the page: at the point its place over the
// window gives it, the page standing for the window.
inline void placeOverPage(PopupMenuFrame* menu, QWidget* page, const QString& anchorKey) {
    menu->setWindowFlags(Qt::Widget);
    menu->adjustSize();
    const auto* anchor = page->findChild<QWidget*>(anchorKey);
    const QRect at = anchor ? QRect(anchor->mapTo(page, QPoint(0, 0)), anchor->size()) : QRect(page->width() - 8, 8, 1, 1);
    menu->move(popupMenuPlace(menu->size(), page->rect(), at));
    menu->raise();
}

inline QSize chatSampleSize(bool desktopLook) { return desktopLook ? QSize(1200, 800) : QSize(390, 844); }

// mute: the mute menu that the "More" menu's notification item opens,
// with its way back and two remembered periods.
inline QWidget* chatMoreMenuSample(ProviderContainer& container, QWidget* parent, bool desktopLook, bool mute) {
    QWidget* page = laidOutChatSample(container, parent, chatSampleSize(desktopLook));
    PopupMenuFrame* menu = nullptr;
    if (mute) {
        using namespace std::chrono;
        menu = new MuteMenu(false, !desktopLook, true, {hours(8), minutes(30)}, page);
    } else {
        menu = new ChatMoreMenu({QStringLiteral("chatMenuSearch"), QStringLiteral("chatMenuInfo"),
                                 QStringLiteral("chatMenuMute"), QStringLiteral("chatMenuClear"),
                                 QStringLiteral("chatMenuExport"), QStringLiteral("chatMenuLeave")},
                                page);
    }
    placeOverPage(menu, page, QStringLiteral("chat-more"));
    return page;
}

// The translation sheet of a Russian message risen from the bottom of the
// sample chat, with its answer.
inline QWidget* translationSheetSample(ProviderContainer& container, QWidget* parent, bool desktopLook) {
    QWidget* page = laidOutChatSample(container, parent, chatSampleSize(desktopLook));
    auto* sheet = new TranslationSheet(TranslationAsk{QStringLiteral("Привет! Как дела?"), QStringLiteral("en"), 16}, page);
    sheet->setWindowFlags(Qt::Widget);
    sheet->showTranslation(Translation{QStringLiteral("Hi! How are you?"), QStringLiteral("en"), QStringLiteral("ru")});
    sheet->adjustSize();
    const int width = desktopLook ? std::min(page->width(), 560) : page->width();
    sheet->resize(width, sheet->sizeHint().height());
    sheet->move((page->width() - width) / 2, page->height() - sheet->height());
    sheet->raise();
    return page;
}

// The phone look's message menu over the sample chat, whatever the width.
inline QWidget* phoneMessageMenuSample(ProviderContainer& container, QWidget* parent, bool desktopLook) {
    auto* scope = new ThemeScope(Theme::of(parent).isDark() ? Theme::dark(false) : Theme::light(false), parent);
    auto* column = new QVBoxLayout(scope);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* page = laidOutChatSample(container, scope, chatSampleSize(desktopLook));
    column->addWidget(page);
    scope->resize(chatSampleSize(desktopLook));
    layOutHidden(scope);
    const ChatMessagePtr message = menuSampleMessage();
    MessageMenuInputs in;
    in.canPin = true;
    MessageMenuSetup setup;
    setup.message = message;
    setup.actions = offeredActions(*message, in);
    setup.reactions = quickReactions({});
    setup.desktop = false;
    setup.isGroup = true;
    setup.pointer = QPointF(page->width() - 30, 330);
    auto* menu = new MessageMenu(page, std::move(setup));
    menu->setElapsed(kConversationMetrics.menu.openMs);
    menu->raise();
    return scope;
}

// The quote picker with a part of the message marked.
inline QWidget* quotePickerSample(QWidget* parent) {
    return dialogSample(parent, [](QWidget* holder) {
        auto* sheet = new QuotePickerSheet(
            QStringLiteral("Meet at the station at 8, platform 4. Bring the tent and the stove, I have the maps."),
            holder);
        sheet->setMinimumWidth(360);
        sheet->select(38, 66);
        return sheet;
    });
}

} // namespace tolm::screens
