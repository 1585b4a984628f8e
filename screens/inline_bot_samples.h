/*
 * Builds two widgets that show inline bot results from fixed data: one as a list, one as a picture
 * grid. Each sample function fills an InlineResults, gives it to a sample bot along with pictures
 * keyed by result id, and puts the bot into a frame that drives ConversationInlineBots over a text
 * field. The order matters: answer and pictures first, then the frame's size, then start(), which
 * lays out and asks for the results. The clock has no real delays, so the result does not depend
 * on waiting for a typing pause.
 */
#pragma once
// Inline bot results over a Telegram chat's composer: a list with pictures
// and letter tiles, and a picture grid under the row to the bot's chat with
// the bot's hint after its name in the field.

#include "features/conversation/conversation_inline_bots.h"
#include "features/conversation/inline_results_panel.h"
#include "sticker_panel_samples.h"
#include "support/not_built.h"
#include "widgets/theme/theme.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

#include <map>
#include <memory>

namespace tolm::screens {

// Timers that fire at once: the sample shows what comes after the pause.
class ImmediateClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 11), QTime(15, 0)); }
    // The callback runs inside this call, before the caller has a handle to keep, and the handle
    // it then gets is null. The delay and the last argument are ignored, so every timer fires
    // exactly once.
    std::unique_ptr<TimerHandle> startTimer(std::chrono::milliseconds, std::function<void()> fire, bool) override {
        fire();
        return nullptr;
    }
};

// A bot that answers every query with the results it was given.
class SampleInlineBot final : public NotBuiltTelegramBot, public NotBuiltChatService {
public:
    // The bot registers itself as the telegramBots group of its own chat service, so one object
    // serves both as the service and as the bot operations behind it.
    explicit SampleInlineBot(InlineResults answer) : answer_(std::move(answer)) {
        Answers groups;
        groups.telegramBots = this;
        answerWith(groups);
    }
    // Keyed by result id, with the size and base colour of the picture to draw. An id that is
    // missing here makes telegramInlineThumb answer with nothing.
    std::map<QString, std::pair<QSize, QColor>> pictures;

    // The arguments are ignored. A copy is handed out, so answer_ stays whole for the next query.
    QCoro::Task<InlineResults> telegramInlineQuery(QString, QString, QString, std::optional<QString>) override {
        InlineResults out = answer_;
        co_return out;
    }
    QCoro::Task<std::optional<QByteArray>> telegramInlineThumb(QString, QString, QString resultId) override {
        const auto at = pictures.find(resultId);
        if (at == pictures.end()) co_return std::nullopt;
        QImage image(at->second.first, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient fade(0, 0, image.width(), image.height());
        fade.setColorAt(0, at->second.second.lighter(150));
        fade.setColorAt(1, at->second.second.darker(130));
        // A new QImage holds uninitialised pixels; this opaque fill covers all of them before
        // anything is blended on top.
        p.fillRect(image.rect(), fade);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        // Both radii come from the height, so the shape stays a circle in a wide picture. For 160
        // by 120 the centre is (104, 48) and the radius 26.4.
        p.drawEllipse(QPointF(image.width() * 0.65, image.height() * 0.4), image.height() * 0.22,
                      image.height() * 0.22);
        // Painting is finished before the image is encoded.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        co_return bytes;
    }

private:
    InlineResults answer_;
};

// The chat's lower part: its background, the field at its foot and the
// results over it.
class InlineSampleFrame : public QWidget {
public:
    InlineSampleFrame(QWidget* parent, std::shared_ptr<SampleInlineBot> bot, const QString& text,
                      std::optional<QString> learned)
        : QWidget(parent), bot_(std::move(bot)) {
        field_ = new QTextEdit(this);
        field_->setObjectName(QStringLiteral("message-field"));
        field_->setFrameShape(QFrame::NoFrame);
        field_->setPlainText(text);
        field_->setFont(Theme::of(this).text.body.font());
        session_ = std::make_shared<InlineBotSession>();
        // The hint is stored under the bot's name without the @, before the session is passed on.
        // Without a learned text the session starts with none.
        if (learned) session_->learnPlaceholder(QStringLiteral("pic"), *learned);
        ConversationInlineBots::Uses u;
        // Uses the member bot_: the parameter bot was moved from in the initialiser list and is
        // empty by now.
        u.bots = groupRef<TelegramBotOps>(bot_, &ChatService::telegramBots);
        u.chatId = QStringLiteral("!tg:vantor.chat");
        u.session = session_;
        u.clock = std::make_shared<ImmediateClock>();
        u.screen = this;
        u.field = field_;
        // Fixed answers from here on: inline bots are allowed, no bot is known beforehand and no
        // name is ruled out. The text is read from the field at each call, not captured once.
        u.allowed = [] { return true; };
        u.text = [this] { return field_->toPlainText(); };
        u.knownBots = [] { return std::set<QString>{}; };
        u.notInline = [](const QString&) { return false; };
        inline_ = std::make_unique<ConversationInlineBots>(std::move(u));
    }
    // Lays out at the final size, then lets the pictures come.
    void start() {
        // A resize before the widget is shown only leaves its event pending, so the layout is done
        // by hand here. It is repeated after refresh() so that place() is also called with the
        // results asked for.
        layOut();
        inline_->refresh();
        layOut();
        // The grabbed pixmap is thrown away; what counts is that the widgets paint, with a turn of
        // pumpSamples after each round for work that the painting set off.
        for (int i = 0; i < 3; ++i) {
            (void)grab();
            pumpSamples(15);
        }
        inline_->textChanged();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), theme.colors.chatBackground);
        p.fillRect(QRect(0, height() - kBar, width(), kBar), theme.colors.inputBar);
    }

private:
    static constexpr int kBar = 52;
    void layOut() {
        // With a frame of 390 by 844 the bar starts at y 792 and the field takes (16, 802) with
        // 358 by 38, which leaves 10 px above it and 4 below.
        field_->setGeometry(16, height() - kBar + 10, width() - 32, kBar - 14);
        QPalette palette = field_->palette();
        // The field's base takes the bar's colour, so it blends into the strip that paintEvent
        // draws behind it.
        palette.setColor(QPalette::Base, Theme::of(this).colors.inputBar);
        palette.setColor(QPalette::Text, Theme::of(this).colors.text);
        field_->setPalette(palette);
        inline_->place(QRect(0, height() - kBar, width(), kBar));
    }

    // Members are destroyed in reverse order, so inline_ goes before the session and the bot. The
    // field is a child widget and is deleted later still, by the QWidget destructor, so inline_
    // never outlives what it was given.
    std::shared_ptr<SampleInlineBot> bot_;
    std::shared_ptr<InlineBotSession> session_;
    QTextEdit* field_ = nullptr;
    std::unique_ptr<ConversationInlineBots> inline_;
};

// The type is the same for both samples; what tells the grid's answer apart is its gallery flag.
// Width and height stay unset for the list.
inline InlineResult sampleInlineResult(const QString& id, std::optional<QString> title, std::optional<QString> about,
                                       bool thumb, std::optional<int> w = std::nullopt,
                                       std::optional<int> h = std::nullopt) {
    InlineResult r;
    r.id = id;
    r.type = QStringLiteral("article");
    r.title = std::move(title);
    r.description = std::move(about);
    r.thumb = thumb;
    r.width = w;
    r.height = h;
    return r;
}

inline QWidget* inlineResultsListSample(QWidget* parent, bool desktop) {
    InlineResults answer;
    answer.queryId = QStringLiteral("q1");
    answer.results = {
        sampleInlineResult(QStringLiteral("moon"), QStringLiteral("Moon"),
                           QStringLiteral("The Moon is Earth's only natural satellite, orbiting at an average distance "
                                          "of 384,400 km, about 30 times the diameter of Earth."),
                           true),
        sampleInlineResult(QStringLiteral("landing"), QStringLiteral("Moon landing"),
                           QStringLiteral("The first crewed landing took place on 20 July 1969."), true),
        sampleInlineResult(QStringLiteral("phase"), QStringLiteral("Lunar phase"),
                           QStringLiteral("The shape of the Moon's directly sunlit portion as viewed from Earth."),
                           false),
        sampleInlineResult(QStringLiteral("tide"), std::nullopt, QStringLiteral("https://example.org/tides"), false),
    };
    auto bot = std::make_shared<SampleInlineBot>(answer);
    // Only the results with thumb set get a picture here; the other two have neither.
    bot->pictures[QStringLiteral("moon")] = {QSize(120, 120), QColor(0x6c7a89)};
    bot->pictures[QStringLiteral("landing")] = {QSize(160, 120), QColor(0xc08a3e)};
    // The frame belongs to parent and keeps its share of the bot after this function returns.
    auto* frame = new InlineSampleFrame(parent, bot, QStringLiteral("@wiki moon"), std::nullopt);
    frame->resize(desktop ? QSize(1200, 800) : QSize(390, 844));
    frame->start();
    return frame;
}

inline QWidget* inlineResultsGallerySample(QWidget* parent, bool desktop) {
    InlineResults answer;
    answer.queryId = QStringLiteral("q2");
    answer.gallery = true;
    answer.switchRow = InlineSwitchRow{QStringLiteral("Choose what to search in PicBot"), QStringLiteral("setup")};
    const std::pair<QSize, QColor> shots[] = {
        {{300, 200}, QColor(0x3f8fd2)}, {{200, 300}, QColor(0x5cae6e)}, {{400, 300}, QColor(0xd2693f)},
        {{300, 300}, QColor(0x8e5cc4)}, {{500, 200}, QColor(0x2ea3a0)}, {{240, 320}, QColor(0xc4a23d)},
        {{320, 240}, QColor(0xc45c7a)}, {{300, 300}, QColor(0x4f6fb0)}, {{360, 240}, QColor(0x7aa63b)},
        {{300, 200}, QColor(0xb0654f)}, {{200, 200}, QColor(0x5c8ec4)}, {{450, 300}, QColor(0x9a5cc4)},
    };
    // The fourth has no picture: its letter stands in.
    for (std::size_t i = 0; i < std::size(shots); ++i)
        answer.results.push_back(sampleInlineResult(QStringLiteral("cat%1").arg(i), QStringLiteral("Cat %1").arg(i),
                                                    std::nullopt, i != 3, shots[i].first.width(),
                                                    shots[i].first.height()));
    auto bot = std::make_shared<SampleInlineBot>(answer);
    // The fourth result has an entry here too; it is the false thumb flag in its result that says
    // it has no picture. The sizes match those announced in the results.
    for (std::size_t i = 0; i < std::size(shots); ++i) bot->pictures[QStringLiteral("cat%1").arg(i)] = shots[i];
    // The text ends in a space after the bot's name, so the query is empty, and the name matches
    // the one the hint is learned under.
    auto* frame = new InlineSampleFrame(parent, bot, QStringLiteral("@pic "), QStringLiteral("Search pictures…"));
    frame->resize(desktop ? QSize(1200, 800) : QSize(390, 844));
    frame->start();
    return frame;
}

} // namespace tolm::screens
