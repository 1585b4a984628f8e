#pragma once
// The desktop panels: the send-files box with two pictures and a document,
// the open chat with letters selected in one message, the chat preview of
// the demo chat, and the Telegram export sheet of a running export.

#include "conversation_samples.h"
#include "features/chat/history_selection.h"
#include "features/chat/message_list.h"
#include "features/conversation/history_selection_area.h"
#include "features/conversation/telegram_export_sheet.h"
#include "features/desktop/chat_preview.h"
#include "features/input/send_files_box.h"
#include "support/not_built.h"

#include <QCoreApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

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

inline QWidget* sendFilesBoxSample(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* box = new SendFilesBox(sampleDesktopFiles(), false, QStringLiteral("Photos from Saturday"), {}, page);
    // Laid into the page instead of a window of its own, for the picture.
    box->setWindowFlags(Qt::Widget);
    column->addWidget(box, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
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

inline QWidget* chatPreviewSample(ProviderContainer& container, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto summary = std::make_shared<ChatSummary>();
    summary->id = SampleChat::kChatId;
    summary->title = QStringLiteral("Weekend trip");
    summary->memberCount = 3;
    auto* preview = new ChatPreview(container, summary, page);
    // Drawn in the picture, not as a pop-up of its own.
    preview->setWindowFlags(Qt::Widget);
    preview->setFixedSize(ChatPreview::kWidth, ChatPreview::kMostHeight);
    preview->list()->setMotionAllowed(false);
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

inline QWidget* exportSheetSample(QWidget* parent) {
    static const auto service = std::make_shared<SampleExport>();
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* sheet = new TelegramExportSheet(*service, SystemClock::shared(), SampleChat::kChatId, QString(), false, page);
    sheet->setWindowFlags(Qt::Widget);
    column->addWidget(sheet, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return page;
}

} // namespace tolm::screens
