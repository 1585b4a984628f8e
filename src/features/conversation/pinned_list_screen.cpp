/*
 * Shows a chat's pinned messages as a list and gives its caller one answer: go to a pin, drop all,
 * or nothing. The feed from watchPinnedMessages() drives show(), which rebuilds the title, the
 * bottom button and the rows. Every user action ends in finish(), which hands over the answer and
 * then closes the screen. If the screen is destroyed first, the destructor answers instead; both
 * clear answer_ before calling it, so it runs once.
 */
#include "features/conversation/pinned_list_screen.h"

#include "base/clock.h"
#include "data/chat_service_core.h"
#include "data/ops/pinned_message_ops.h"
#include "features/chat/message_list.h"
#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/chat_pane.h"
#include "widgets/panels.h"
#include "widgets/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolm {

PinnedListScreen::PinnedListScreen(GroupRef<PinnedMessageOps> pins, std::shared_ptr<Clock> clock, QString chatId,
                                   bool group, Answer answer, QWidget* parent)
    : QWidget(parent), pins_(std::move(pins)), clock_(std::move(clock)), chatId_(std::move(chatId)),
      answer_(std::move(answer)) {
    setObjectName(QStringLiteral("pinned-list-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 9);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    back_ = chromeIconButton(this, "pinned-list-back", Glyph::arrow_back);
    connect(back_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    header->addWidget(back_);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("pinned-list-title"));
    // With Ignored the label's text sets no width: a long title can't push the screen wider, and
    // the stretch gives it the room left by the back button.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title_->setFixedHeight(46);
    title_->setContentsMargins(16, 0, 16, 0);
    header->addWidget(title_, 1);
    column->addLayout(header);

    list_ = new MessageListView(this);
    list_->setObjectName(QStringLiteral("pinned-list-messages"));
    list_->setClock(clock_);
    list_->setInGroup(group);
    list_->setConnected(true);
    list_->setListInsets(8, 8);
    // Its history ends at the pins; a tap on a pin goes to it in the chat.
    MessageListCallbacks callbacks;
    list_->setCallbacks(std::move(callbacks));
    // A pin's own gesture (a tap on the phone, a right click or a double
    // click on the desktop) goes to it: the list has no menu of its own.
    connect(list_, &bubble::BubbleListView::menuRequested, this, [this](int row, const QPainterPath&) {
        // The row may no longer have a message, in which case the gesture does nothing.
        if (const ChatMessagePtr m = list_->messageAt(row))
            finish(PinnedListResult{PinnedListResult::Kind::goTo, m->id});
    });
    connect(list_, &MessageListView::doubleClicked, this,
            [this](const QString& id) { finish(PinnedListResult{PinnedListResult::Kind::goTo, id}); });
    column->addWidget(list_, 1);

    dropAll_ = chromeFlatButton(this, "pinned-drop-all", QString());
    dropAll_->setFixedHeight(44);
    connect(dropAll_, &QPushButton::clicked, this,
            [this] { finish(PinnedListResult{PinnedListResult::Kind::dropAll, {}}); });
    column->addWidget(dropAll_);

    restyle();
    // Fills the title, button and rows before the feed has delivered, so it has to come after the
    // widgets are built.
    show(PinnedMessages{});
    // known_ separates this first empty list from a real one: it turns true only when the feed
    // delivers.
    known_ = false;
    // The feed may be null; the screen then stays empty but can still be answered and closed.
    feed_ = pins_->watchPinnedMessages(chatId_);
    if (feed_)
        sub_ = feed_->listen([this](const PinnedMessages& pinned) {
            known_ = true;
            show(pinned);
        });
}

PinnedListScreen::~PinnedListScreen() {
    // Gone without an answer: as going back.
    if (answer_) {
        // Moved out and then set to null by hand, since a moved-from std::function isn't
        // guaranteed to be empty.
        Answer answer = std::move(answer_);
        answer_ = nullptr;
        answer(std::nullopt);
    }
}

// Only the first call counts. answer_ is emptied before the answer runs, so a second finish() made
// from inside it returns at once, and the destructor later finds nothing to send. The parent is
// still read after the answer, so the answer must not delete the screen directly.
void PinnedListScreen::finish(std::optional<PinnedListResult> result) {
    if (!answer_) return;
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    answer(std::move(result));
    // A page of its own stack pops; laid over the chat it goes by itself
    // (never the page under it: that is the chat).
    if (qobject_cast<PageStack*>(parentWidget()) && PageStack::popPageOf(this)) return;
    hide();
    deleteLater();
}

// Works only after cover() has installed it on the parent. The resize is passed on, not swallowed,
// so the parent handles it as usual.
bool PinnedListScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Lays the screen over its whole parent, above the siblings. No layout manages it there, so the
// event filter keeps its size in step. Without a parent nothing happens.
void PinnedListScreen::cover() {
    if (!parentWidget()) return;
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    raise();
    // The class's own show() takes a pinned list and hides the inherited one, so the base has to
    // be named.
    QWidget::show();
}

void PinnedListScreen::show(const PinnedMessages& pinned) {
    // Kept so that changeEvent() can build the texts again in a new language without waiting for
    // the feed.
    pinned_ = pinned;
    const AppLocalizations l10n = AppLocalizations::of(this);
    title_->setText(l10n.pinnedMessagesCount(std::int64_t(pinned_.messages.size())));
    // The label depends on the right to pin, yet both forms send the same dropAll answer; telling
    // them apart is left to the receiver.
    dropAll_->setText(l10n.text(pinned_.canPin ? "pinnedListUnpinAll" : "pinnedListHide"));
    MessageList rows;
    for (const ChatMessagePtr& m : pinned_.messages)
        if (m) rows.push_back(m);
    // The rows are handed over whole each time, with no comparison against the previous list.
    list_->setMessages(rows, RowChanges::everything(rows.size()), clock_->now());
}

void PinnedListScreen::restyle() {
    const Theme& theme = Theme::of(this);
    paintChromeBar(this, theme, true);
    QFont font = title_->font();
    font.setBold(true);
    font.setPixelSize(16);
    title_->setFont(font);
    QPalette p = dropAll_->palette();
    p.setColor(QPalette::ButtonText, theme.colors.accentText);
    dropAll_->setPalette(p);
    back_->setToolTip(AppLocalizations::of(this).text("chatBack"));
}

void PinnedListScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) show(pinned_);
}

void PinnedListScreen::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.colors.chatBackground);
    // The title and the bottom bar on glass panels.
    const QRect title = title_->geometry();
    // The panels lie under the child widgets, which paint after their parent. A radius of 23 is
    // half the title's height of 46, and 22 half the button's 44, so their ends are fully round.
    paintGlassPanel(p, QRectF(title), 23, theme.colors.inputBar, theme, false);
    paintGlassPanel(p, QRectF(back_->geometry()), 23, theme.colors.inputBar, theme, false);
    paintGlassPanel(p, QRectF(dropAll_->geometry()), 22, theme.colors.inputBar, theme, false);
}

} // namespace tolm
