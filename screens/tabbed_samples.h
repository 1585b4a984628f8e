#pragma once
// The desktop emoji, sticker and GIF tabs for the pictures: the pop-up panel
// over a chat, the third column beside it, and the emoji list alone.

#include "conversation_samples.h"

#include "features/conversation/conversation_panels.h"
#include "features/panels/desktop_emoji_list.h"
#include "features/panels/emoji_groups.h"
#include "features/panels/tabbed_panel.h"
#include "features/panels/tabbed_section.h"
#include "features/panels/tabbed_selector.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>

namespace tolm::screens {

// The catalog is read off the UI thread: the pictures wait for it.
inline void waitForEmojiCatalog(QWidget* root) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto lists = root->findChildren<panels::DesktopEmojiList*>();
        if (!lists.isEmpty() && std::all_of(lists.begin(), lists.end(), [](auto* l) { return l->loaded(); })) break;
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The chat with its pop-up panel open above the emoji button (the desktop look).
inline QWidget* tabbedPanelSample(ProviderContainer& container, QWidget* parent) {
    auto* screen = conversationSample(container, parent, false);
    screen->resize(parent->size());
    if (auto* panels = screen->findChild<panels::ConversationPanels*>()) {
        panels->controller().show();
        panels->panel()->place();
        panels->panel()->finishMotion();
        waitForEmojiCatalog(screen);
    }
    return screen;
}

// The chat column and the third column beside it, as the desktop home lays
// them out; the phone width has room for the third column alone.
inline QWidget* thirdColumnSample(ProviderContainer& container, QWidget* parent, bool desktopLook) {
    auto* frame = new QWidget(parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (desktopLook) row->addWidget(conversationSample(container, frame, false), 1);
    auto* section = new panels::TabbedSection(panels::tabbedSectionUsesOf(container), frame);
    section->setObjectName(QStringLiteral("third-column"));
    if (desktopLook) section->setFixedWidth(320);
    row->addWidget(section, desktopLook ? 0 : 1);
    if (!desktopLook) {
        // No chat beside it publishes a target here: the column of a chat.
        panels::ComposeTarget target;
        target.roomId = SampleChat::kChatId;
        container.notifier(panels::composeTargetProvider)->set(target);
    }
    waitForEmojiCatalog(frame);
    return frame;
}

// The emoji list as the pop-up shows it, 345 wide.
inline QWidget* desktopEmojiListSample(ProviderContainer& container, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    panels::ComposeTarget target;
    target.roomId = SampleChat::kChatId;
    auto* selector = new panels::TabbedSelector(panels::tabbedSelectorUsesOf(container), target, 8, {}, page);
    selector->setFixedSize(345, 450);
    column->addWidget(selector, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    waitForEmojiCatalog(page);
    return page;
}

// The emoji list at a custom-emoji pack: the footer's pack button shows the
// pack's first picture, the highlight on it.
inline QWidget* desktopEmojiListPacksSample(ProviderContainer& container, QWidget* parent, const QString& section) {
    QWidget* page = desktopEmojiListSample(container, parent);
    if (auto* list = page->findChild<panels::DesktopEmojiList*>()) {
        list->showSection(section);
        QCoreApplication::processEvents();
        // A first paint asks for the pictures; they load and the highlight
        // slides on the ticker meanwhile: wait them out.
        list->grab();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return page;
}

// The emoji list with Telegram's emoji groups in its search row.
inline std::vector<EmojiGroup> sampleEmojiGroups() {
    const char* const emoji[] = {"👋", "❤️", "👍", "😂", "🎉", "😢", "😡", "🤔", "🙏", "🔥", "🥳", "😴"};
    std::vector<EmojiGroup> groups;
    for (int i = 0; i < 12; ++i)
        groups.push_back(EmojiGroup{QString::number(100 + i), std::nullopt, {QString::fromUtf8(emoji[i])},
                                    QStringLiteral("Group %1").arg(i + 1),
                                    i == 0 ? EmojiGroupKind::greeting : EmojiGroupKind::normal});
    return groups;
}

} // namespace tolm::screens
