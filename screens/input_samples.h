#pragma once
// Samples for the screen pictures of the message input's pages: the
// attachment sheet over a small library of drawn pictures with two chosen,
// and the scheduled messages screen of a chat with texts, a photo and one
// message sent when the partner comes online.

#include "base/clock.h"
#include "still_clock.h"
#include "support/not_built.h"
#include "data/providers.h"
#include "features/input/attachment_sheet.h"
#include "features/input/scheduled_screen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tolm::screens {

class SampleGallery final : public Gallery {
public:
    SampleGallery() {
        for (int i = 0; i < 14; ++i) {
            GalleryItem item;
            item.id = QStringLiteral("sample-%1").arg(i);
            item.video = i % 4 == 2;
            item.duration = std::chrono::seconds(item.video ? 12 + i * 7 : 0);
            item.width = 1200;
            item.height = 900;
            items.push_back(item);
        }
    }
    QCoro::Task<GalleryAccess> access() override { co_return GalleryAccess::all; }
    QCoro::Task<std::vector<GalleryItem>> recent(int offset) override {
        co_return offset == 0 ? items : std::vector<GalleryItem>{};
    }
    QCoro::Task<std::optional<QByteArray>> thumbnail(GalleryItem item, int side) override {
        // A sky over hills, in a colour of its own per picture.
        const int n = item.id.section(QLatin1Char('-'), 1).toInt();
        QImage image(std::max(side, 8), std::max(side, 8), QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromHsv((n * 47) % 360, 90, 235));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((n * 47 + 120) % 360, 140, 150));
        p.drawEllipse(QPointF(image.width() * 0.3, image.height() * 1.05), image.width() * 0.7, image.height() * 0.5);
        p.setBrush(QColor(255, 236, 150));
        p.drawEllipse(QPointF(image.width() * 0.75, image.height() * 0.28), image.width() * 0.1, image.width() * 0.1);
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return out;
    }
    QCoro::Task<std::optional<QString>> file(GalleryItem) override { co_return std::nullopt; }
    std::vector<GalleryItem> items;
};

// The sheet laid into the lower part of the page, with two pictures chosen.
inline QWidget* attachSheetSample(QWidget* parent) {
    static SampleGallery gallery;
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(2);
    AttachOffers offers;
    offers.schedule = QStringLiteral("Schedule Message");
    offers.location = true;
    offers.contact = true;
    auto* sheet = new AttachSheet(gallery, offers, std::make_shared<StillClock>(), parent);
    // Shown alone first, so the grid asks for its thumbnails and the pool
    // has decoded them before the picture is taken.
    sheet->setWindowFlags(Qt::Window);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->resize(std::min(parent ? parent->width() : 390, 520), 500);
    sheet->show();
    QElapsedTimer waited;
    waited.start();
    bool chosen = false;
    while (waited.elapsed() < 400) {
        sheet->grid()->viewport()->repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Two chosen early enough for their shrinking to end.
        if (!chosen && sheet->items().size() > 5) {
            sheet->picks().toggle(sheet->items()[1]);
            sheet->picks().toggle(sheet->items()[5]);
            chosen = true;
        }
    }
    sheet->hide();
    sheet->setParent(holder, Qt::Widget);
    sheet->setAttribute(Qt::WA_DontShowOnScreen, false);
    sheet->show();  // shown with its new parent
    sheet->setMaximumWidth(520);  // as wide as the sheet opens over a wide window
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(sheet, 100);
    row->addStretch(1);
    column->addLayout(row, 3);
    return holder;
}

class SampleScheduled final : public NotBuiltScheduled, public NotBuiltChatService {
public:
    SampleScheduled() {
        Answers answers;
        answers.scheduled = this;
        answerWith(answers);
    }
    QCoro::Task<std::optional<std::vector<ScheduledMessage>>> scheduledMessages(QString) override {
        const QDate day = StillClock::at().date();
        std::vector<ScheduledMessage> list;
        auto add = [&](QString id, std::optional<QDateTime> time, QString text) {
            ScheduledMessage m;
            m.id = std::move(id);
            m.time = std::move(time);
            m.text = std::move(text);
            list.push_back(std::move(m));
        };
        add(QStringLiteral("1"), QDateTime(day, QTime(23, 30)), QStringLiteral("Happy birthday! 🎂"));
        add(QStringLiteral("2"), QDateTime(day.addDays(2), QTime(9, 0)), QStringLiteral("Don't forget the tickets"));
        add(QStringLiteral("3"), QDateTime(day.addDays(2), QTime(9, 5)), QStringLiteral("The plan for the trip"));
        list.back().media = nlohmann::json{{"msgtype", "m.file"}, {"filename", "route-plan.pdf"}};
        add(QStringLiteral("4"), std::nullopt, QStringLiteral("Call me when you are back"));
        co_return list;
    }
};

inline std::vector<Override> scheduledOverrides() {
    std::vector<Override> overrides;
    overrides.push_back(chatServiceProvider.overrideWithValue(std::shared_ptr<ChatService>(std::make_shared<SampleScheduled>())));
    overrides.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::make_shared<StillClock>())));
    return overrides;
}

} // namespace tolm::screens
