#include "features/stories/story_reply_bar.h"

#include "base/clock.h"
#include "base/completion.h"
#include "data/composer_memory_controller.h"
#include "data/chat_exception.h"
#include "data/chat_service.h"
#include "data/providers.h"
#include "features/stories/story_reactions_bar.h"
#include "features/stories/story_round_button.h"
#include "features/stories/story_route_off.h"
#include "l10n/app_localizations.h"
#include "widgets/glyph_font.h"
#include "widgets/long_press.h"
#include "widgets/reaction_glyph.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/story_overlay_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegion>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tolm {

namespace {

const StoryReplyMetrics& kReplyM = kStoryOverlayMetrics.reply;
const QString kReplyHeart = QString(QChar(0x2764));

bool isHeartReaction(const StoryReaction& r) {
    if (r.custom) return true;
    return r.emoji && (*r.emoji == kReplyHeart || *r.emoji == kReplyHeart + QChar(0xFE0F));
}

QColor replyWhite() { return QColor::fromRgba(kReplyM.white); }

} // namespace

// The layer behind the bar while the user writes or the likes bar is open:
// a click anywhere closes them.
class StoryReplyBar::Shade : public QWidget {
public:
    explicit Shade(StoryReplyBar* bar) : QWidget(bar), bar_(bar) {
        setObjectName(QStringLiteral("story-typing-shade"));
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        if (color.alpha() == 0) return;
        QPainter(this).fillRect(rect(), color);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        bar_->closeAll();
    }

private:
    StoryReplyBar* bar_;
};

// The field's rounded pill, and the locked note in the same shape. Clicks
// and keys that reach it stop here: they are never the page's taps or the
// viewer's paging keys.
class StoryReplyBar::Pill : public QWidget {
public:
    Pill(const QString& key, QWidget* parent) : QWidget(parent) {
        setObjectName(key);
        setAttribute(Qt::WA_NoMousePropagation);
    }
    QString text;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (onClick && rect().contains(event->position().toPoint())) onClick();
    }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kReplyM.fieldRadius, kReplyM.fieldRadius);
        p.fillPath(path, QColor::fromRgba(kReplyM.fieldFill));
        if (text.isEmpty()) return;
        QFont font;
        font.setPixelSize(static_cast<int>(kReplyM.textSize));
        p.setFont(font);
        p.setPen(QColor::fromRgba(kReplyM.lockedText));
        p.drawText(rect(), Qt::AlignCenter, text);
    }
};

StoryReplyBar::StoryReplyBar(Uses uses, TelegramStoryPeer peer, TelegramStory story, std::optional<QString> account,
                             StoryHold hold, QWidget* page)
    : QWidget(page), uses_(std::move(uses)), peer_(std::move(peer)), story_(std::move(story)),
      account_(std::move(account)), hold_(std::move(hold)) {
    setObjectName(QStringLiteral("story-reply-") + QString::number(peer_.peer));
    // A click on any part of the bar is the bar's, never a tap on the story.
    setAttribute(Qt::WA_NoMousePropagation);
    if (!uses_.off) uses_.off = std::make_shared<StoryRoutesOff>();
    if (!uses_.sender) uses_.sender = std::make_shared<StoryReplySender>();
    if (!uses_.clock) uses_.clock = SystemClock::shared();
    const AppLocalizations l10n = AppLocalizations::of(page);

    shade_ = new Shade(this);
    shade_->hide();

    fieldPill_ = new Pill(QStringLiteral("story-reply-field"), this);
    emojiButton_ = new StoryRoundButton(QStringLiteral("story-emoji"), l10n.text("storyReplyEmoji"), {}, fieldPill_);
    connect(emojiButton_, &QAbstractButton::clicked, this, [this] { toggleEmoji(); });
    input_ = new QPlainTextEdit(fieldPill_);
    input_->setObjectName(QStringLiteral("story-reply-input"));
    input_->setFrameShape(QFrame::NoFrame);
    // Writing starts with a click or Tab, never because the window came up
    // (the viewer takes the focus when it opens).
    input_->setFocusPolicy(Qt::StrongFocus);
    input_->setTabChangesFocus(true);
    input_->setAttribute(Qt::WA_NoMousePropagation);
    fieldPill_->onClick = [this] {
        if (field() == Field::open) input_->setFocus(Qt::MouseFocusReason);
    };
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->viewport()->setAutoFillBackground(false);
    input_->setAutoFillBackground(false);
    input_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white; }"));
    QFont font;
    font.setPixelSize(static_cast<int>(kReplyM.textSize));
    input_->setFont(font);
    input_->installEventFilter(this);
    input_->viewport()->installEventFilter(this);
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        const QString now = input_->toPlainText();
        if (now.size() > kReplyM.most) {
            // Keep the first units, never half of a surrogate pair.
            qsizetype cut = kReplyM.most;
            if (now.at(cut - 1).isHighSurrogate()) --cut;
            QSignalBlocker block(input_);
            input_->setPlainText(now.left(cut));
            input_->moveCursor(QTextCursor::End);
        }
        relayout();
    });

    locked_ = new Pill(QStringLiteral("story-replies-locked"), this);
    locked_->text = l10n.text("storyRepliesRestricted");

    share_ = new StoryRoundButton(QStringLiteral("story-share"), l10n.text("storyReplyShare"),
                                  [](QPainter& p, const QRectF& r) { paintGlyph(p, r, Glyph::share, replyWhite(), kReplyM.glyph); },
                                  this);
    connect(share_, &QAbstractButton::clicked, this, [this] {
        if (onShare) onShare();
    });
    send_ = new StoryRoundButton(QStringLiteral("story-send"), l10n.text("storyReplySend"),
                                 [](QPainter& p, const QRectF& r) { paintGlyph(p, r, Glyph::send, replyWhite(), kReplyM.glyph); },
                                 this);
    connect(send_, &QAbstractButton::clicked, this, [this] { sendText(); });
    like_ = new StoryRoundButton(QStringLiteral("story-like"), QString(), {}, this);
    like_->installEventFilter(this);
    connect(like_, &QAbstractButton::clicked, this, [this] {
        if (own_) like(std::nullopt);
        else like(kReplyHeart);
    });
    longPress_ = std::make_unique<LongPress>(like_, [this] { openLikes(); }, uses_.clock, true);

    // The focus may also come without an event to the field: set while the
    // window is inactive, or moved by the application.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { followFocus(); });

    offSub_ = uses_.off->routes().listen([this](const std::set<StoryRoute>&) {
        if (field() != Field::open && fieldFocused()) {
            focused_ = false;
            handFocusBack();
        }
        if (!reactAllowed()) clearLikes();
        relayout();
        tellWaiting();
    });
    restyleLike();
    setGeometry(page->rect());
    box_ = StoryBox::of(page->size());
    relayout();
}

StoryReplyBar::~StoryReplyBar() {
    // The parts go after this body: their focus changes must not come back here.
    disconnect(watch_);
    disconnect(focusWatch_);
    input_->removeEventFilter(this);
    input_->viewport()->removeEventFilter(this);
    like_->removeEventFilter(this);
}

StoryReplyBar::Field StoryReplyBar::field() const {
    if (uses_.off->has(StoryRoute::reply)) return Field::none;
    switch (storyReply(peer_)) {
    case StoryReplyField::open: return Field::open;
    case StoryReplyField::locked: return Field::locked;
    case StoryReplyField::none: return Field::none;
    }
    return Field::none;
}

bool StoryReplyBar::reactAllowed() const { return !uses_.off->has(StoryRoute::react); }
bool StoryReplyBar::shareAllowed() const { return onShare && !uses_.off->has(StoryRoute::share); }
bool StoryReplyBar::typing() const { return focused_ || emojiOpen_; }
QString StoryReplyBar::text() const { return input_->toPlainText(); }

QString StoryReplyBar::likeFace() const {
    if (!own_) return QStringLiteral("like");
    return QStringLiteral("like-") + own_->emoji.value_or(own_->custom.value_or(QString()));
}

void StoryReplyBar::setStory(TelegramStoryPeer peer, TelegramStory story) {
    const bool other = peer.peer != peer_.peer || story.id != story_.id;
    peer_ = std::move(peer);
    story_ = std::move(story);
    if (other) {
        clearLikes();
        tellWaiting();
        if (!typing()) input_->clear();
    }
    relayout();
}

void StoryReplyBar::setBox(StoryBox box) {
    box_ = box;
    relayout();
}

void StoryReplyBar::setOwnReaction(std::optional<StoryReaction> reaction) {
    own_ = std::move(reaction);
    if (likes_) likes_->setSelected(own_);
    restyleLike();
}

void StoryReplyBar::setHeld(bool held) {
    hidden_ = held;
    relayout();
}

void StoryReplyBar::restyleLike() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    like_->setLabel(own_ ? l10n.text("storyReplyLiked") : l10n.text("storyReplyLike"));
    const std::optional<StoryReaction> own = own_;
    like_->setFace([own, this](QPainter& p, const QRectF& r) {
        if (!own) {
            paintGlyph(p, r, Glyph::favorite_border, replyWhite(), kReplyM.heart);
        } else if (isHeartReaction(*own)) {
            paintGlyph(p, r, Glyph::favorite, QColor::fromRgba(kReplyM.heartFill), kReplyM.heart);
        } else {
            const QPointF at(r.center().x() - kReplyM.heart / 2, r.center().y() - kReplyM.heart / 2);
            paintReactionGlyph(p, at, *own->emoji, kReplyM.heart, std::nullopt, Theme::of(this));
        }
    });
}

void StoryReplyBar::like(std::optional<QString> emoji) {
    if (onReact) onReact(std::move(emoji));
    if (likesOpen_) {
        clearLikes();
        relayout();
        tellWaiting();
    }
}

void StoryReplyBar::clearLikes() {
    likesOpen_ = false;
    if (likes_) likes_->deleteLater();
    likes_ = nullptr;
}

void StoryReplyBar::openLikes() {
    if (!reactAllowed() || likesOpen_) return;
    likesOpen_ = true;
    std::vector<QString> recent;
    if (uses_.memory) recent = uses_.memory->memory().recentReactions;
    likes_ = new StoryReactionsBar(storyReactionChoices(recent), std::nullopt, own_, this);
    likes_->setObjectName(QStringLiteral("story-likes"));
    likes_->onPick = [this](const QString& emoji) { like(emoji); };
    relayout();
    likes_->show();
    tellWaiting();
}

void StoryReplyBar::toggleEmoji() {
    if (!uses_.emojiPanel) return;
    if (emojiOpen_) {
        emojiOpen_ = false;
        if (emojiPanel_) emojiPanel_->deleteLater();
        emojiPanel_ = nullptr;
        input_->setFocus(Qt::OtherFocusReason);
    } else {
        emojiOpen_ = true;
        emojiPanel_ = uses_.emojiPanel(this, [this](const QString& emoji) { input_->insertPlainText(emoji); });
        if (emojiPanel_) {
            emojiPanel_->setObjectName(QStringLiteral("story-emoji-panel"));
            emojiPanel_->show();
        }
    }
    relayout();
    tellWaiting();
}

bool StoryReplyBar::fieldFocused() const {
    if (field() != Field::open) return false;
    if (input_->hasFocus()) return true;
    // The window's own focus: it stays with the field while another window
    // or a pop-up is up, and is set by setFocus on an inactive window.
    QWidget* w = input_->window();
    return w && w->focusWidget() == input_;
}

void StoryReplyBar::followFocus() {
    const bool now = fieldFocused();
    if (now == focused_) return;
    focused_ = now;
    relayout();
    tellWaiting();
}

void StoryReplyBar::handFocusBack() {
    // To the viewer (the nearest holder of keys), so that Escape and the
    // arrows work again; without one, to nobody.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            if (!fieldFocused()) return;
            break;
        }
    input_->clearFocus();
}

void StoryReplyBar::closeAll() {
    const bool hadFocus = focused_ || fieldFocused();
    focused_ = false;
    if (hadFocus) handFocusBack();
    focused_ = false;
    emojiOpen_ = false;
    if (emojiPanel_) emojiPanel_->deleteLater();
    emojiPanel_ = nullptr;
    clearLikes();
    relayout();
    tellWaiting();
}

void StoryReplyBar::tellWaiting() {
    const bool waiting = focused_ || emojiOpen_ || likesOpen_;
    if (waiting == told_) return;
    told_ = waiting;
    if (hold_) hold_(QStringLiteral("reply"), waiting);
}

void StoryReplyBar::sendText() { tasks_.spawn(send(input_->toPlainText(), false)); }

QCoro::Task<void> StoryReplyBar::send(QString text, bool reaction) {
    text = text.trimmed();
    if (text.isEmpty() || sending_) co_return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    QPointer<QWidget> over = window();
    const std::function<void()> viewInChat = onViewInChat;
    sending_ = true;
    if (reaction) {
        if (uses_.memory) uses_.memory->useReaction(text);
    } else {
        input_->clear();
    }
    closeAll();
    // The story shown now is the one answered, whatever the bar shows later.
    const std::int64_t peer = peer_.peer;
    const std::int64_t id = story_.id;
    const std::optional<QString> account = account_;
    Completion<void> told;
    // Told from the sender's scope: the bar and its window may be gone.
    auto done = [self = QPointer<StoryReplyBar>(this), over, l10n, viewInChat, off = uses_.off, text, reaction,
                 told](std::exception_ptr failure) mutable {
        if (self) self->sending_ = false;
        if (!failure) {
            if (over) {
                std::optional<SnackAction> action;
                if (viewInChat) action = SnackAction{l10n.text("storyViewInChat"), viewInChat};
                SnackHost::of(over)->replace(l10n.text(reaction ? "storyReactionSent" : "storyMessageSent"),
                                             QStringLiteral("story-sent"), std::move(action));
            }
            told.complete();
            return;
        }
        // The words of a failed text come back into a field left empty.
        if (!reaction && self && self->input_->toPlainText().isEmpty()) self->input_->setPlainText(text);
        told.complete();
        try {
            std::rethrow_exception(failure);
        } catch (const ChatException& error) {
            if (!off->absent(StoryRoute::reply, error.error()) && over) showChatError(over, error);
        }
    };
    uses_.sender->send(uses_.stories, peer, id, text, account, std::move(done));
    auto waiting = told.wait();
    co_await tasks_.run(std::move(waiting));
}

void StoryReplySender::send(GroupRef<TelegramStoryOps> stories, std::int64_t peer, std::int64_t id, QString text,
                            std::optional<QString> account, Done done) {
    tasks_.spawn(reply(std::move(stories), peer, id, std::move(text), std::move(account), std::move(done)));
}

QCoro::Task<void> StoryReplySender::reply(GroupRef<TelegramStoryOps> stories, std::int64_t peer, std::int64_t id,
                                          QString text, std::optional<QString> account, Done done) {
    ++sending_;
    std::exception_ptr failure;
    try {
        auto replying = stories->telegramReplyStory(peer, id, text, account);
        co_await tasks_.run(std::move(replying));
    } catch (const TaskCancelled&) {
        throw;  // the run ends: nobody is left to tell
    } catch (...) {
        failure = std::current_exception();
    }
    --sending_;
    if (done) done(failure);
}

const Provider<std::shared_ptr<StoryReplySender>> storyReplySenderProvider(
    QStringLiteral("storyReplySenderProvider"),
    [](Ref&) -> std::shared_ptr<StoryReplySender> { return std::make_shared<StoryReplySender>(); });

bool StoryReplyBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_) {
        if (event->type() == QEvent::FocusIn) {
            followFocus();
        } else if (event->type() == QEvent::FocusOut) {
            // Another window or a pop-up coming up leaves the user writing,
            // and so does the window going away with its page.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && focused_) {
                focused_ = false;
                relayout();
                tellWaiting();
            }
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
            // Keys that reach the field are writing, however it got them.
            if (!focused_ && field() == Field::open) {
                if (!fieldFocused()) input_->setFocus(Qt::OtherFocusReason);
                focused_ = true;
                relayout();
                tellWaiting();
            }
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                sendText();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                closeAll();
                return true;
            }
        }
    } else if (watched == input_->viewport() && event->type() == QEvent::MouseButtonPress && emojiOpen_) {
        // The field takes the panel's place.
        emojiOpen_ = false;
        if (emojiPanel_) emojiPanel_->deleteLater();
        emojiPanel_ = nullptr;
        relayout();
        tellWaiting();
    } else if (watched == like_ && event->type() == QEvent::ContextMenu) {
        // A desktop's long press: the likes bar on a right click.
        openLikes();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StoryReplyBar::resizeEvent(QResizeEvent*) { relayout(); }

void StoryReplyBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window tells of every change of its focus, also while inactive.
    QWindow* handle = window()->windowHandle();
    if (handle == watched_) return;
    disconnect(watch_);
    watched_ = handle;
    if (handle) watch_ = connect(handle, &QWindow::focusObjectChanged, this, [this](QObject*) { followFocus(); });
    followFocus();
}

void StoryReplyBar::relayout() {
    const Field f = field();
    const bool writing = composing();
    const double w = width();
    const double h = height();
    const double panel = [&] {
        if (uses_.memory && uses_.memory->memory().keyboardHeight) return *uses_.memory->memory().keyboardHeight;
        return kReplyM.emojiPanel;
    }();

    // Where the row stands.
    if (writing) {
        const double lift = emojiOpen_ ? panel : 0;
        row_ = QRectF(0, h - lift - kReplyM.row, w, kReplyM.row);
    } else {
        const QRectF story = box_.rect;
        const double top = box_.bar ? story.bottom() + kReplyM.belowBox : story.bottom() - kReplyM.overBox;
        row_ = QRectF(story.left(), top, story.width(), kReplyM.row);
    }

    // The buttons from the right.
    double right = row_.right() - kReplyM.endGap;
    const double buttonTop = row_.top() + (kReplyM.row - kReplyM.button) / 2;
    auto place = [&](StoryRoundButton* b, bool on) {
        b->setVisible(on);
        if (!on) return;
        right -= kReplyM.button;
        b->setGeometry(QRectF(right, buttonTop, kReplyM.button, kReplyM.button).toRect());
    };
    const bool blank = input_->toPlainText().trimmed().isEmpty();
    place(send_, writing && !blank);
    place(like_, !writing && reactAllowed());
    place(share_, !writing && shareAllowed());

    // The field takes what is left.
    const double left = row_.left() + kReplyM.startGap;
    const double lines = std::clamp(input_->document()->lineCount(), 1, kReplyM.fieldMostLines);
    const double lineHeight = input_->fontMetrics().lineSpacing();
    const double fieldHeight = std::max(kReplyM.field, lines * lineHeight + (kReplyM.field - lineHeight));
    const QRectF fieldRect(left, row_.bottom() - (kReplyM.row - kReplyM.field) / 2 - fieldHeight, std::max(0.0, right - left),
                           fieldHeight);
    fieldPill_->setVisible(f == Field::open);
    locked_->setVisible(f == Field::locked);
    if (f == Field::open) {
        fieldPill_->setGeometry(fieldRect.toRect());
        const bool emojiShown = static_cast<bool>(uses_.emojiPanel);
        emojiButton_->setVisible(emojiShown);
        const double inner = emojiShown ? kReplyM.button : kReplyM.fieldEndGap;
        emojiButton_->setGeometry(QRectF(0, fieldHeight - kReplyM.button, kReplyM.button, kReplyM.button).toRect());
        emojiButton_->setFace([open = emojiOpen_](QPainter& p, const QRectF& r) {
            paintGlyph(p, r, open ? Glyph::keyboard : Glyph::sentiment_satisfied, replyWhite(), kReplyM.glyph);
        });
        input_->setGeometry(QRectF(inner, 0, std::max(0.0, fieldRect.width() - inner - kReplyM.fieldEndGap), fieldHeight)
                                .adjusted(0, (kReplyM.field - lineHeight) / 2 - 4, 0, 0)
                                .toRect());
        const AppLocalizations l10n = AppLocalizations::of(this);
        input_->setPlaceholderText(l10n.text(peer_.group ? "storyReplyHintGroup" : "storyReplyHintPrivate"));
    } else if (f == Field::locked) {
        locked_->setGeometry(fieldRect.toRect());
    }

    // The row hides while the viewer is held, unless the user writes.
    const bool rowShown = !hidden_ || typing();
    for (QWidget* part : {static_cast<QWidget*>(fieldPill_), static_cast<QWidget*>(locked_),
                          static_cast<QWidget*>(share_), static_cast<QWidget*>(like_), static_cast<QWidget*>(send_)})
        if (!rowShown) part->setVisible(false);

    // The strip of reactions sent as messages, over the field while writing.
    if (writing && reactAllowed()) {
        if (!strip_) {
            std::vector<QString> recent;
            if (uses_.memory) recent = uses_.memory->memory().recentReactions;
            const AppLocalizations l10n = AppLocalizations::of(this);
            strip_ = new StoryReactionsBar(
                storyReactionChoices(recent),
                l10n.text(peer_.group ? "storyReactAsGroupMessage" : "storyReactAsPrivateMessage"), std::nullopt, this);
            strip_->setObjectName(QStringLiteral("story-message-reactions"));
            strip_->onPick = [this](const QString& emoji) { tasks_.spawn(send(emoji, true)); };
            strip_->show();
        }
        const double sh = strip_->heightFor();
        strip_->setGeometry(QRectF(kReplyM.stripSide, row_.top() - kReplyM.stripBelow - sh, w - 2 * kReplyM.stripSide, sh).toRect());
    } else if (strip_) {
        strip_->deleteLater();
        strip_ = nullptr;
    }

    if (likes_) {
        likes_->setVisible(likesOpen_ && !writing);
        const double lh = likes_->heightFor();
        likes_->setGeometry(QRectF(kReplyM.likesSide, row_.top() - kReplyM.likesAbove, w - 2 * kReplyM.likesSide, lh).toRect());
    }
    if (emojiPanel_) emojiPanel_->setGeometry(QRectF(0, h - panel, w, panel).toRect());

    // The shade: dark while writing, clear with only the likes bar open.
    const bool shaded = writing || likesOpen_;
    shade_->setVisible(shaded);
    shade_->color = writing ? QColor::fromRgba(kReplyM.typingShade) : QColor(Qt::transparent);
    shade_->setGeometry(rect());
    shade_->lower();
    shade_->update();

    // Input reaches the page wherever the bar draws nothing.
    if (shaded) {
        clearMask();
    } else {
        QRegion region;
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(this) && child != shade_) region += child->geometry();
        setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    }
}

StoryReplyBar::Uses storyReplyBarUsesOf(ProviderContainer& container) {
    StoryReplyBar::Uses uses;
    uses.stories = GroupRef<TelegramStoryOps>(container.read(chatServiceProvider), &ChatService::telegramStories);
    uses.off = container.read(storyRoutesOffProvider);
    uses.sender = container.read(storyReplySenderProvider);
    uses.memory = container.read(composerMemoryProvider);
    uses.clock = container.read(clockProvider);
    return uses;
}

} // namespace tolm
