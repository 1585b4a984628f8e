#pragma once
// The desktop panels: the send-files box with two pictures and a document,
// the open chat with letters selected in one message, the chat preview of
// the demo chat (its picture loaded through the service), the Telegram
// export sheet of a running export on the window's bottom edge, and a
// Telegram channel whose sponsored message is the list's last row.

#include "conversation_samples.h"
#include "features/chat/history_selection.h"
#include "features/chat/message_list.h"
#include "features/conversation/history_selection_area.h"
#include "features/conversation/telegram_export_sheet.h"
#include "features/chat_list/chat_preview.h"
#include "features/input/send_files_box.h"
#include "widgets/chat_avatar.h"
#include "widgets/theme/chat_list_metrics.h"
#include "support/not_built.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace tolm::screens {

// Two pictures and a document in a folder that lasts the run.
inline std::vector<DesktopFile> sampleDesktopFiles() {
    static QTemporaryDir folder;
    auto picture = [](const QString& path, QColor from, QColor to) {
        if (QFile::exists(path)) return;
        QImage image(1280, 720, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1280, 720);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(image.rect(), g);
        p.setBrush(QColor(255, 255, 255, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(900, 240), 140, 140);
        p.end();
        image.save(path);
    };
    const QString beach = folder.filePath(QStringLiteral("beach.jpg"));
    const QString hills = folder.filePath(QStringLiteral("hills.png"));
    const QString plan = folder.filePath(QStringLiteral("Trip plan.pdf"));
    picture(beach, QColor(0x2E, 0x86, 0xC1), QColor(0xF4, 0xD0, 0x3F));
    picture(hills, QColor(0x1E, 0x84, 0x49), QColor(0xA9, 0xDF, 0xBF));
    if (!QFile::exists(plan)) {
        QFile f(plan);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(48 * 1024, 'x'));
    }
    return {DesktopFile::of(beach), DesktopFile::of(hills), DesktopFile::of(plan)};
}

// Keeps the box at the top middle of the page, out of any layout: the page
// stays the window's size, as the app's window does under its box.
class BoxOnPage final : public QObject {
public:
    BoxOnPage(QWidget* page, QWidget* box) : QObject(page), page_(page), box_(box) { page->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            box_->move((page_->width() - box_->width()) / 2, 10);
        return false;
    }

private:
    QWidget* page_;
    QWidget* box_;
};

inline QWidget* sendFilesBoxSample(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* box = new SendFilesBox(sampleDesktopFiles(), false, QStringLiteral("Photos from Saturday"), {}, page);
    // Laid on the page instead of a window of its own, for the picture.
    box->setWindowFlags(Qt::Widget);
    new BoxOnPage(page, box);
    box->waitForDecodes();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return page;
}

// The open chat with the first words of a message selected (desktop).
inline QWidget* textSelectionSample(ProviderContainer& container, QWidget* parent) {
    auto* screen = static_cast<ConversationScreen*>(conversationSample(container, parent, false));
    if (!screen->selectionArea()) return screen;
    const int rows = int(screen->list()->rowCount());
    for (int i = rows - 1; i >= 0; --i) {
        const ChatMessagePtr m = screen->list()->messageAt(i);
        if (!m || m->text.size() < 20) continue;
        screen->selectionArea()->textFor(m->id);
        screen->historySelection()->select(m->id, {0, int(m->text.size() * 2 / 3)});
        break;
    }
    return screen;
}

// Encoded bytes of a sample picture (a gradient per id).
inline QByteArray samplePictureBytes(const QString& id, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    samplePicture(id, size).value_or(QImage()).save(&buffer, "PNG");
    return bytes;
}

// The demo chat for the preview: its rows and its picture.
class SamplePreviewChat final : public NotBuiltTimeline,
                                public NotBuiltChatList,
                                public NotBuiltMedia,
                                public NotBuiltChatService {
public:
    SamplePreviewChat() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.media = this;
        answerWith(answers);
        messages_->emit(sampleConversation());
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return messages_; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats_; }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override {
        co_return samplePictureBytes(mxc, QSize(96, 96));
    }
    QCoro::Task<std::optional<QByteArray>> loadImage(QString, QString eventId, bool, bool) override {
        co_return samplePictureBytes(eventId, QSize(320, 240));
    }

private:
    std::shared_ptr<MessageListFeed> messages_ = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats_ = std::make_shared<ChatRowsFeed>(chatRowKey);
};

inline QWidget* chatPreviewSample(QWidget* parent) {
    static ProviderContainer container(std::vector<Override>{chatServiceProvider.overrideWithValue(
        std::shared_ptr<ChatService>(std::make_shared<SamplePreviewChat>()))});
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto summary = std::make_shared<ChatSummary>();
    summary->id = SampleChat::kChatId;
    summary->title = QStringLiteral("Weekend trip");
    summary->memberCount = 3;
    summary->unreadCount = 2;
    summary->avatarUrl = QStringLiteral("mxc://vantor.chat/weekend-trip");
    auto* preview = new ChatPreview(chatPreviewUsesOf(container), summary, page);
    preview->setFixedSize(kChatListMetrics.preview.width, kChatListMetrics.preview.mostHeight);
    // The picture the service answers, decoded at once here (the app loads
    // it through the service when the avatar shows).
    if (preview->avatar() && preview->avatar()->avatar())
        preview->avatar()->avatar()->takeBytes(*summary->avatarUrl,
                                               samplePictureBytes(*summary->avatarUrl, QSize(96, 96)));
    preview->list()->setMotionAllowed(false);
    // Decoded at once for the picture (the app decodes them off the UI thread).
    preview->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    column->addWidget(preview, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return page;
}

// A bridge whose export of the account runs.
class SampleExport final : public NotBuiltHistoryMark, public NotBuiltChatService {
public:
    SampleExport() {
        Answers answers;
        answers.historyMarks = this;
        answerWith(answers);
    }
    QCoro::Task<TelegramExport> telegramExportState(QString) override {
        co_return TelegramExport{TelegramExportState::running, QStringLiteral("Weekend trip 2026-03-05"), 1240, 86,
                                 std::int64_t(312) << 20, 2};
    }
};

// The window behind a bottom sheet: the chat's background under the
// sheet barrier.
class SheetBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), theme.colors.chatBackground);
        p.fillRect(rect(), theme.colors.sheetBarrier);
    }
};

// The sheet that make builds on the page, drawn in the picture where the
// window would hold it: on the bottom edge, centred, at most 640 wide, over
// the sheet barrier.
inline QWidget* sheetOnBackdrop(QWidget* parent, const std::function<QWidget*(QWidget* page)>& make) {
    auto* page = new SheetBackdrop(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* sheet = make(page);
    sheet->setWindowFlags(Qt::Widget);
    column->addStretch(1);
    column->addWidget(sheet, 0, Qt::AlignHCenter | Qt::AlignBottom);
    sheet->setFixedWidth(std::min(640, parent ? parent->width() : 640));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return page;
}

inline QWidget* exportSheetSample(QWidget* parent) {
    static const auto service = std::make_shared<SampleExport>();
    return sheetOnBackdrop(parent, [](QWidget* page) {
        return new TelegramExportSheet(*service, SystemClock::shared(), SampleChat::kChatId, QString(), false, page);
    });
}

// A Telegram channel with an ad, whose photo loads through the service.
class SampleAdChannel final : public NotBuiltTimeline,
                              public NotBuiltChatList,
                              public NotBuiltHistoryMark,
                              public NotBuiltMedia,
                              public NotBuiltChatService {
public:
    static inline const QString kChatId = QStringLiteral("!news:vantor.chat");
    SampleAdChannel() {
        Answers answers;
        answers.timeline = this;
        answers.chatList = this;
        answers.historyMarks = this;
        answers.media = this;
        answerWith(answers);
        auto summary = std::make_shared<ChatSummary>();
        summary->id = kChatId;
        summary->title = QStringLiteral("Trail News");
        summary->memberCount = 1840;
        summary->network = ChatNetwork::telegram;
        chats_->emit(ChatRows{summary});
        std::vector<ChatMessage> posts;
        const QString channel = QStringLiteral("Trail News");
        posts.push_back(sampleMessage(channel, QStringLiteral("The coast path reopens on Saturday after the repairs."),
                                      false, QTime(8, 30)));
        posts.push_back(samplePhoto(false, 1600, 1000, QTime(9, 10)));
        posts.push_back(sampleMessage(channel, QStringLiteral("Weekend forecast: dry and mild, light wind from the west."),
                                      false, QTime(10, 5)));
        MessageList list;
        for (auto it = posts.rbegin(); it != posts.rend(); ++it) list.push_back(std::make_shared<const ChatMessage>(*it));
        messages_->emit(list);
        TelegramSponsored ad;
        ad.eventId = QStringLiteral("$ad");
        ad.url = QStringLiteral("https://boots.example/spring");
        ad.title = QStringLiteral("Hiking boots for spring");
        ad.content = QStringLiteral("Light, waterproof and ready for the coast path. 20% off this week.");
        ad.photo = QStringLiteral("mxc://vantor.chat/boots");
        ad.canReport = true;
        ad.color = 4;
        ad.buttonText = QStringLiteral("Visit shop");
        sponsored_->emit(ad);
    }
    std::shared_ptr<MessageListFeed> watchMessages(QString) override { return messages_; }
    std::shared_ptr<ChatRowsFeed> watchChats() override { return chats_; }
    QCoro::Task<OlderMessages> loadOlder(QString) override { co_return OlderMessages::end; }
    QCoro::Task<std::optional<UnreadStart>> unreadStart(QString) override { co_return std::nullopt; }
    QCoro::Task<void> markReadUpTo(QString, QString) override { co_return; }
    QCoro::Task<void> markRead(QString) override { co_return; }
    FeedPtr<std::optional<TelegramSponsored>> watchSponsored(QString) override { return sponsored_; }
    QCoro::Task<void> telegramSponsoredSeen(QString, QString) override { co_return; }
    QCoro::Task<std::optional<QByteArray>> loadAvatar(QString mxc) override {
        co_return samplePictureBytes(mxc, QSize(96, 96));
    }

private:
    std::shared_ptr<MessageListFeed> messages_ = std::make_shared<MessageListFeed>(messageKey);
    std::shared_ptr<ChatRowsFeed> chats_ = std::make_shared<ChatRowsFeed>(chatRowKey);
    FeedPtr<std::optional<TelegramSponsored>> sponsored_ = std::make_shared<Feed<std::optional<TelegramSponsored>>>();
};

inline std::vector<Override> sponsoredOverrides() {
    std::vector<Override> overrides;
    overrides.push_back(
        chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleAdChannel>())));
    return overrides;
}

// The channel scrolled to its end: the ad is the last row of the list.
inline QWidget* sponsoredRowSample(ProviderContainer& container, QWidget* parent) {
    auto* screen = new ConversationScreen(conversationUsesOf(container), SampleAdChannel::kChatId, parent);
    screen->list()->setPictures([](const QString& mxc, QSize size) { return samplePicture(mxc, size); });
    screen->list()->setMotionAllowed(false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return screen;
}

} // namespace tolm::screens
