/*
 * Runs the message input of one chat: it turns field edits, keys, menus and recordings into
 * messages, edits and drafts. Typing goes through textChanged(), which moves the style ranges
 * along with the text, follows the first link, reports typing, calls refresh() and restarts the
 * draft timer. submit() hands the trimmed text to the owner's hooks when they are set and
 * otherwise sends it through the timeline service as a task in tasks_. What shows is derived in
 * refresh() from view_, the text, the link and the recording state, so code that changes one of
 * these must call it afterwards. Two flags keep the bar's own changes apart from the user's:
 * formatting_ while formats are set, restoring_ while a kept draft is shown.
 */
#include "features/input/composer_bar.h"

#include "widgets/scaled_size.h"
#include "widgets/glyphs.h"
#include "widgets/panels.h"
#include "widgets/popup_menu.h"

#include "content/text_styles.h"
#include "data/chat_exception.h"
#include "data/chat_service_core.h"
#include "data/identity.h"
#include "data/draft_fields.h"
#include "data/drafts_controller.h"
#include "data/ops/media_ops.h"
#include "data/ops/timeline_ops.h"
#include "features/chat/message_flight.h"
#include "features/input/composer_strips.h"
#include "features/input/emoji_button.h"
#include "features/input/composer_controller.h"
#include "features/panels/custom_emoji_field.h"
#include "features/input/emoji_presentation.h"
#include "features/input/attach_sending.h"
#include "features/input/scheduled_screen.h"
#include "features/input/format_keys.h"
#include "features/input/format_menu.h"
#include "features/input/record_panel.h"
#include "features/input/send_slot.h"
#include "l10n/app_localizations.h"
#include "widgets/animation_ticker.h"
#include "widgets/dialogs.h"
#include "widgets/long_press.h"
#include "widgets/power_saving.h"
#include "widgets/texts/error_text.h"
#include "widgets/snack_bar.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tolm {

// Maps a chat's network to what the bar may do with a typed address: follow it in the strip, and
// load a preview for it. Without a network both are on, as for vantor; whatsapp and instagram get
// the type's default values.
LinkFollowing linkFollowingOf(std::optional<ChatNetwork> network) {
    if (!network) return {true, true};
    switch (*network) {
    case ChatNetwork::vantor: return {true, true};
    case ChatNetwork::telegram: return {true, false};
    case ChatNetwork::whatsapp:
    case ChatNetwork::instagram: return {};
    }
    // The switch has no default case, so a newly added network can be noticed when compiling; this
    // line answers for a value outside the cases.
    return {};
}

namespace {

// The hold-to-translate tooltip: one line on the toast's colours.
class TranslateHintBubble : public QLabel {
public:
    // The tooltip is a window of its own, so it must not take activation when shown, or the field
    // would lose the keyboard while the user types.
    explicit TranslateHintBubble(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        const Theme& theme = Theme::of(parent);
        dressPopup(this, PopupPlace::asGiven, theme.metrics.snackRadius);
        setFont(theme.text.toast.font());
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, theme.text.toast.colorOr(theme.colors.toastText));
        setPalette(colours);
        setMargin(int(theme.metrics.snackInset));
    }

protected:
    // Paints the rounded background itself and then lets QLabel draw the text over it. The painter
    // is ended first because the label opens its own on the same widget, and only one may be
    // active there at a time.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(parentWidget());
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.toastBackground);
        p.drawRoundedRect(QRectF(rect()), theme.metrics.snackRadius, theme.metrics.snackRadius);
        p.end();
        QLabel::paintEvent(event);
    }
};

QToolButton* barButton(QWidget* parent, const char* key, Glyph glyph, const QString& tip) {
    // The input bar's icons in the theme's input icon colour.
    // Their 24 px glyphs, and with them the buttons, follow the interface scale
    // (the button draws its glyph at the scale in force).
    auto* b = new GlyphButton(glyph, [](const Theme& t) { return t.colors.inputIcon; }, parent, 24);
    b->setObjectName(QLatin1String(key));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // A click on a bar button must leave the keyboard focus in the field, so that typing goes on
    // without a second click.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Builds the children, picks the phone or the desktop row from theme.desktop, connects the signals
// and only then shows the kept draft. The order matters: the draft arrives through textChanged()
// and refresh(), which use the strips, buttons, scheduled entry and recording panel without
// checking most of them.
ComposerBar::ComposerBar(ComposerGroups groups, ComposerBarUses uses, DraftsController* drafts, QString chatId,
                         QWidget* parent)
    : QWidget(parent), groups_(std::move(groups)), uses_(std::move(uses)), drafts_(drafts), chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("message-input"));
    const Theme& theme = Theme::of(this);
    const AppLocalizations l10n = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    strip_ = new ComposeStrip(QStringLiteral("message-strip"), QString(), false, [this] {
        if (onEscape) onEscape();
    }, {}, this);
    strip_->hide();
    column->addWidget(strip_);
    linkStrip_ = new ComposeStrip(QStringLiteral("link-strip"), glyphText(Glyph::link), false, [this] {
        // Closed: this address goes without a preview while it stays first.
        dismissedLink_ = link_;
        refresh();
    }, {}, this);
    linkStrip_->hide();
    column->addWidget(linkStrip_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(0);
    attach_ = barButton(this, "message-attach", Glyph::attach_file, l10n.text("inputAttach"));
    field_ = new QTextEdit(this);
    // Plain text only: the kept style ranges are the one source of formats.
    field_->setAcceptRichText(false);
    field_->setObjectName(QStringLiteral("message-field"));
    customEmoji_ = new CustomEmojiField(field_);
    // Emoji asking for emoji presentation are laid out whole; the text stays.
    new EmojiPresentation(field_->document());
    field_->setFrameShape(QFrame::NoFrame);
    field_->setPlaceholderText(l10n.text(theme.desktop ? "inputHintDesktop" : "inputHintPhone"));
    field_->setFont(theme.text.inputField.font());
    // Two text lines high; in the phone row this is replaced further down by the scaled button
    // height.
    field_->setFixedHeight(int(theme.text.inputField.lineHeight() * 2));
    // The field sits on the bar: its colours, not the system's.
    QPalette fieldColours = field_->palette();
    fieldColours.setColor(QPalette::Base, theme.colors.inputBar);
    fieldColours.setColor(QPalette::Text, theme.colors.inputText);
    fieldColours.setColor(QPalette::PlaceholderText, theme.colors.inputHint);
    field_->setPalette(fieldColours);
    // Key presses pass through eventFilter() before the field sees them, which is where sending,
    // formatting and pasting are decided.
    field_->installEventFilter(this);
    field_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field_, &QWidget::customContextMenuRequested, this, [this](QPoint at) { openFieldMenu(at); });
    emoji_ = barButton(this, "message-emoji", Glyph::sentiment_satisfied, l10n.text("inputEmoji"));
    if (!theme.desktop) {
        // The phone bar draws its face as a morphing icon; the desktop keeps the glyph.
        emoji_->setText(QString());
        emojiIcon_ = new EmojiButtonIcon(EmojiButtonState::smile, theme.colors.inputIcon, emoji_);
        auto* centre = new QHBoxLayout(emoji_);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(emojiIcon_, 0, Qt::AlignCenter);
        // The layout inside the button does not widen a QToolButton by itself, so the button is
        // told to hold the whole icon.
        emoji_->setMinimumSize(emojiIcon_->sizeHint());
    }
    send_ = barButton(this, "message-send", Glyph::send, l10n.text("inputSend"));
    mic_ = barButton(this, "message-mic", Glyph::mic, l10n.text("inputRecordHint"));
    stop_ = barButton(this, "message-stop", Glyph::stop, l10n.text("agentStop"));
    stop_->hide();
    connect(stop_, &QToolButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    // The way to the chat's scheduled messages, in the empty field.
    scheduled_ = new ScheduledEntry(groups_.scheduled, groups_.chatList, chatId_, this);
    if (theme.desktop) {
        row->addWidget(attach_);
        row->addWidget(field_, 1);
        row->addWidget(scheduled_);
        row->addWidget(emoji_);
        row->addWidget(send_);
        row->addWidget(mic_);
        row->addWidget(stop_);
    } else {
        // The phone: the emoji button left of the field; the attach row and
        // the action button share the send slot, which swaps send and
        // microphone with a motion.
        for (QWidget* button : {static_cast<QWidget*>(emoji_), static_cast<QWidget*>(attach_),
                                static_cast<QWidget*>(send_), static_cast<QWidget*>(mic_)})
            setScaledFixedSize(button, QSizeF(kComposerMetrics.bar.phoneButton, kComposerMetrics.bar.phoneButton));
        field_->setContentsMargins(kComposerMetrics.bar.phoneFieldPadding);
        setScaledFixedHeight(field_, kComposerMetrics.bar.phoneButton);
        row->addWidget(emoji_);
        row->addWidget(field_, 1);
        slot_ = new AttachSendSlot(this);
        auto* attachRow = new QWidget(slot_);
        attachRow->setObjectName(QStringLiteral("attach-row"));
        auto* attachLine = new QHBoxLayout(attachRow);
        attachLine->setContentsMargins(0, 0, 0, 0);
        attachLine->setSpacing(0);
        attachLine->addWidget(scheduled_, 0, Qt::AlignBottom);
        attachLine->addWidget(attach_, 0, Qt::AlignBottom);
        slot_->setAttachRow(attachRow);
        slot_->setButtons(send_, mic_);
        // slot_, swap_ and attachFade_ are created only in the phone row. refresh() and
        // showTranslateHint() test these pointers to tell the two layouts apart.
        swap_ = new ButtonSwap(send_, mic_, slot_);
        slot_->setOverlay(swap_);
        attachFade_ = new AttachFade(attachRow);
        row->addWidget(slot_, 0, Qt::AlignBottom);
        setScaledFixedSize(stop_, QSizeF(kComposerMetrics.bar.phoneButton, kComposerMetrics.bar.phoneButton));
        row->addWidget(stop_, 0, Qt::AlignBottom);
    }
    column->addLayout(row);
    // The recording line takes the field's place while a recording runs.
    record_ = new RecordPanel(this, mic_, uses_.record, this);
    // The panel gets the field's stretch of 1 and the place right after it. In both rows the field
    // has index 1, so the panel goes in at 2; refresh() hides the field while a recording runs.
    row->insertWidget(row->indexOf(field_) + 1, record_, 1);
    record_->onVoice = [this](VoiceRecording recording) { sendVoice(std::move(recording)); };
    record_->onShowingChanged = [this] { refresh(); };

    connect(send_, &QToolButton::clicked, this, [this] { submit(); });
    sendPress_ = std::make_unique<LongPress>(send_, [this] { openSendMenu(); },
                                             AnimationTicker::of(this).clock());
    if (theme.desktop) {
        send_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(send_, &QWidget::customContextMenuRequested, this, [this] { openSendMenu(); });
    }
    connect(attach_, &QToolButton::clicked, this, [this] { attach(); });
    if (theme.desktop) {
        // A click picks files; the menu also shares a contact.
        attach_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(attach_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
            const AppLocalizations texts = AppLocalizations::of(this);
            auto* menu = new QMenu(this);
            menu->setObjectName(QStringLiteral("attach-menu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const QString& key : attachMenu()) {
                QAction* action = menu->addAction(texts.text(key == QLatin1String("attach-menu-contact")    ? "attachTabContact"
                                                             : key == QLatin1String("attach-menu-location") ? "attachTabLocation"
                                                                                                            : "attachTabFile"));
                // The key serves both as the object name and as the selector that runAttachMenu()
                // compares. It is captured by value because the vector it comes from ends with the
                // loop.
                action->setObjectName(key);
                connect(action, &QAction::triggered, this, [this, key] { runAttachMenu(key); });
            }
            // The composer stands at the window's bottom: kept inside, the menu opens above.
            menu->popup(popupKeptInside(attach_->mapToGlobal(at), menu->sizeHint(), popupArea(this)));
        });
    }
    connect(field_, &QTextEdit::textChanged, this, [this] { textChanged(); });
    // Slots run in the order they were connected, so after a typed edit the listeners of
    // fieldChanged find styles_ and lastText_ already brought up to date by textChanged().
    connect(field_, &QTextEdit::textChanged, this, &ComposerBar::fieldChanged);
    connect(field_, &QTextEdit::cursorPositionChanged, this, &ComposerBar::fieldChanged);
    connect(field_, &QTextEdit::selectionChanged, this, &ComposerBar::fieldChanged);
    // Single shot, and restarted by each edit: the draft is kept once the typing has paused for
    // kDraftKeepMs, not once per key.
    keep_.setSingleShot(true);
    keep_.setInterval(kDraftKeepMs);
    connect(&keep_, &QTimer::timeout, this, [this] { keepDraft(false); });
    restoreDraft(true);
    // Needed even after a draft was shown: restoreDraft() sets the reply only after the refresh
    // that the text change caused, and with no draft no refresh has run at all.
    refresh();
}

// Ends the typing report and writes the last draft at once. keepDraft() also carries out a
// clearing that still waits, so a message just sent does not come back as a draft.
ComposerBar::~ComposerBar() {
    stopTyping();
    keepDraft(true);
}

// Reports typing at most once per kTypingRepeat, however fast the keys come. The first stroke
// reports at once because typingSince_ is empty; stopTyping() empties it again, so the next text
// after a pause in typing reports without waiting. The owner's hook goes before the timeline
// service.
void ComposerBar::reportTyping() {
    const QDateTime now = AnimationTicker::of(this).clock()->now();
    if (typingSince_ && typingSince_->msecsTo(now) < std::chrono::milliseconds(kTypingRepeat).count()) return;
    typingSince_ = now;
    if (onTyping) onTyping(true);
    else if (groups_.timeline) tasks_.spawn(groups_.timeline->setTyping(chatId_, true));
}

void ComposerBar::stopTyping() {
    // Reads and clears the mark in one step, so repeated calls report the end once, and a call
    // without a typing report before it does nothing.
    if (!std::exchange(typingSince_, std::nullopt)) return;
    if (onTyping) onTyping(false);
    else if (groups_.timeline) tasks_.spawn(groups_.timeline->setTyping(chatId_, false));
}

void ComposerBar::clearDraftSoon() {
    // Clearing the field has just started this timer through textChanged(). It is stopped so that
    // the emptied field is kept by the clear timer instead.
    keep_.stop();
    if (!drafts_) return;
    clearTimer_ = AnimationTicker::of(this).clock()->startTimer(kDraftClearWait, [this] { clearDraftNow(); });
}

// Writes the empty draft that clearDraftSoon() put off. Runs from the timer or, when another save
// comes sooner, from keepDraft(); clearTimer_ marks that a clearing is still waiting, so it is
// done once.
void ComposerBar::clearDraftNow() {
    if (!clearTimer_) return;
    // The handle may be the one whose call runs now: stopped, then dropped after.
    clearTimer_->cancel();
    auto spent = std::move(clearTimer_);
    if (drafts_) drafts_->save(chatId_, ChatDraft(QString(), std::nullopt, QDateTime::currentDateTime()), true);
    // The empty function only owns the handle: it is released when the event loop comes round,
    // after a timer call that may still be on the stack has returned.
    QTimer::singleShot(0, this, [held = std::shared_ptr<TimerHandle>(std::move(spent))] {});
}

// Offsets into this text are used as cursor positions in the document by mention(), applyFormats()
// and others. Whatever form custom emoji take here, the text must keep one unit for each document
// position.
QString ComposerBar::text() const { return customEmoji_ ? customEmoji_->text() : field_->toPlainText(); }

void ComposerBar::attach() {
    if (onAttach) {
        onAttach();
        return;
    }
    attachFlow().start();
}

// Created on first use and then kept. pickContact, pickPlace and contactsOff are taken as they
// stand at that moment, so they must be set before the first attach or menu; the poll hooks and
// the reply are looked up again at each call and may change later.
AttachFlow& ComposerBar::attachFlow() {
    if (!attachFlow_) {
        AttachFlow::Deps deps;
        deps.contact = pickContact;
        deps.place = pickPlace;
        deps.contactsOff = uses_.contactsOff;
        deps.offersPoll = [this] { return offersPoll && offersPoll(); };
        deps.newPoll = [this] {
            if (newPoll) newPoll();
        };
        attachFlow_ = std::make_unique<AttachFlow>(groups_, chatId_, this, std::move(deps));
        attachFlow_->replyTo = [this] { return view_.replyTo; };
    }
    return *attachFlow_;
}

// Lists the entries on offer now; file is always there. A new key also needs its label in the
// constructor, which gives unknown keys the file label, and its branch in runAttachMenu(), which
// does nothing for them.
std::vector<QString> ComposerBar::attachMenu() {
    std::vector<QString> keys{QStringLiteral("attach-menu-file")};
    if (attachFlow().offersPlace()) keys.push_back(QStringLiteral("attach-menu-location"));
    if (attachFlow().offersContact()) keys.push_back(QStringLiteral("attach-menu-contact"));
    return keys;
}

void ComposerBar::runAttachMenu(const QString& key) {
    if (key == QLatin1String("attach-menu-file")) attach();
    else if (key == QLatin1String("attach-menu-contact")) attachFlow().shareContact();
    else if (key == QLatin1String("attach-menu-location")) attachFlow().sharePlace();
}

void ComposerBar::focusField() { field_->setFocus(); }

// Empty while something is selected, since a selection has no single insertion point.
std::optional<int> ComposerBar::caret() const {
    const QTextCursor cursor = field_->textCursor();
    if (cursor.hasSelection()) return std::nullopt;
    return cursor.position();
}

// Replaces [start, end) with the picked mention and a space, and leaves the caret behind them.
// Both ends are clamped in turn, so offsets from an older text stay valid: with 10 units, start 12
// and end 5 both become 10 and the mention is appended.
void ComposerBar::mention(const Mention& picked, int start, int end) {
    const int size = int(text().size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    // Ids starting with #bot: are inserted as plain text only, so mentions() will not report them.
    // The others are remembered before the insertion, because the listeners of fieldChanged may
    // ask mentions() during it.
    if (!picked.userId.startsWith(QStringLiteral("#bot:"))) remembered_.push_back(picked);
    QTextCursor cursor = field_->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(picked.text + QLatin1Char(' '));
    field_->setTextCursor(cursor);
}

// Looks the remembered mentions up in the present text, so one whose words were deleted drops out
// without being forgotten. A person mentioned twice is listed once, at the place of the first
// span.
std::vector<Mention> ComposerBar::mentions() const {
    std::vector<Mention> out;
    for (const auto& span : mentionSpans(text(), remembered_))
        if (std::find(out.begin(), out.end(), span.mention) == out.end()) out.push_back(span.mention);
    return out;
}

void ComposerBar::clearMentions() { remembered_.clear(); }

void ComposerBar::insertCustomEmoji(const RecentCustomEmoji& emoji) {
    QTextCursor cursor = field_->textCursor();
    // The field's cursor is a copy. It is put back only after a successful insertion; otherwise
    // the caret stays where it was.
    if (customEmoji_->insert(cursor, emoji)) field_->setTextCursor(cursor);
    field_->setFocus();
}

// Clamps the range as mention() does. Unlike insertCustomEmoji() it leaves the focus alone.
void ComposerBar::replaceWithCustomEmoji(int start, int end, const RecentCustomEmoji& emoji, int count) {
    const int size = int(text().size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    QTextCursor cursor = field_->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (customEmoji_->insert(cursor, emoji, count)) field_->setTextCursor(cursor);
}

CustomEmojiMap ComposerBar::customEmoji(const QString& text) const { return customEmoji_->emojiIn(text); }

void ComposerBar::setEmojiArt(std::shared_ptr<StickerArt> art) { customEmoji_->setArt(std::move(art)); }

// Attaches the bar to a flight, or detaches it with null. The old subscription and any opacity
// effect go first, so a field caught half faded does not stay that way.
void ComposerBar::setFlight(MessageFlight* flight) {
    flightShown_ = {};
    flight_ = flight;
    field_->setGraphicsEffect(nullptr);
    if (!flight_) return;
    flightShown_ = flight_->shown().listen([this](const double& shown) {
        // The field's text fades while its copy flies; no effect at rest.
        if (shown >= 1) {
            field_->setGraphicsEffect(nullptr);
            return;
        }
        // One effect is reused for the whole fade. The field owns it, and setting null above
        // deletes it.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(field_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(field_);
            field_->setGraphicsEffect(effect);
        }
        effect->setOpacity(std::clamp(shown, 0.0, 1.0));
    });
}

// Must run before the sent text leaves the field, because the flight starts from the field as it
// stands. Desktop, forwards, empty texts and switched-off chat motion get no flight.
void ComposerBar::launchFlight(const QString& text) {
    if (!flight_ || text.isEmpty() || Theme::of(this).desktop || view_.forwarding) return;
    if (!PowerSavingScope::chatMotionOf(this)) return;
    if (auto origin = FlightOrigin::of(field_, text)) flight_->launch(std::move(*origin), window());
}

void ComposerBar::setText(const QString& text) { setStyled(text, {}); }

// The phone bar morphs its icon; the desktop has no emojiIcon_ and swaps the glyph on the button.
void ComposerBar::setEmojiFace(EmojiButtonState face) {
    if (emojiIcon_) emojiIcon_->setFace(face);
    else if (auto* glyph = dynamic_cast<GlyphButton*>(emoji_)) {
        switch (face) {
        case EmojiButtonState::smile: glyph->setGlyph(Glyph::sentiment_satisfied); break;
        case EmojiButtonState::sticker: glyph->setGlyph(Glyph::sticky_note_2); break;
        case EmojiButtonState::gif: glyph->setGlyph(Glyph::gif_box); break;
        case EmojiButtonState::keyboard: glyph->setGlyph(Glyph::keyboard); break;
        }
    }
}

void ComposerBar::setComposer(ComposerController* composer) {
    // Setting the same controller again must do nothing, or the emoji button would be connected
    // twice and one click would toggle twice.
    if (composer_ == composer) return;
    // Only the connections to the old controller are cut; it must still be in composer_ here,
    // since it is named as the receiver.
    if (composer_) disconnect(emoji_, &QToolButton::clicked, composer_, nullptr);
    composer_ = composer;
    if (!composer_) return;
    ComposerController::Field access;
    access.value = [this] {
        const QTextCursor cursor = field_->textCursor();
        return ComposerValue{field_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd()};
    };
    access.replace = [this](int start, int end, const QString& text) {
        QTextCursor cursor = field_->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        field_->setTextCursor(cursor);
    };
    access.focus = [this] { field_->setFocus(Qt::OtherFocusReason); };
    access.unfocus = [this] { field_->clearFocus(); };
    composer_->setField(std::move(access));
    connect(emoji_, &QToolButton::clicked, composer_, [this] { composer_->toggle(); });
}

// Replaces the whole content. setPlainText() runs textChanged() at once, and that moves the old
// ranges along with the edit; so the ranges and lastText_ are emptied first, and the wanted styles
// are set only afterwards. Unless restoring_ is set, this counts as typing and starts the draft
// timer.
void ComposerBar::setStyled(const QString& text, const StyleRanges& styles) {
    styles_.clear();
    lastText_.clear();
    field_->setPlainText(text);
    styles_ = tidyStyles(styles, textOffset(text.size()));
    lastText_ = text;
    applyFormats();
    field_->moveCursor(QTextCursor::End);
}

void ComposerBar::applyFormats() { applyFormats(0, textOffset(text().size())); }

// Resets the range to plain and then lays the kept styles over it, cut to the range: a style over
// 2 to 8 with a call for 5 to 10 is set from 5 to 8.
void ComposerBar::applyFormats(int from, int to) {
    // The document shows exactly the kept ranges over [from, to); typed text
    // inherits no neighbour's format. One edit block: one relayout.
    if (from >= to) return;
    // Format changes make the field send textChanged too; while this is set, textChanged() returns
    // at once and does not call back into here.
    formatting_ = true;
    // Custom emoji are objects: a format reset must not turn them into text.
    const auto objects = customEmoji_ ? customEmoji_->objectsIn(from, to) : std::map<int, char16_t>();
    QTextCursor edit(field_->document());
    edit.beginEditBlock();
    edit.setPosition(from);
    edit.setPosition(to, QTextCursor::KeepAnchor);
    edit.setCharFormat(QTextCharFormat());
    const Theme& theme = Theme::of(this);
    for (const auto& r : styles_) {
        const int start = std::max(r.start, from);
        const int end = std::min(r.end, to);
        if (start >= end) continue;
        edit.setPosition(start);
        edit.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        switch (r.kind) {
        case StyleKind::bold: f.setFontWeight(QFont::Bold); break;
        case StyleKind::italic: f.setFontItalic(true); break;
        case StyleKind::underline: f.setFontUnderline(true); break;
        case StyleKind::strike: f.setFontStrikeOut(true); break;
        case StyleKind::mono:
        case StyleKind::pre: f.setFontFixedPitch(true); f.setFontFamilies({QStringLiteral("monospace")}); break;
        case StyleKind::spoiler: f.setBackground(theme.colors.hint); break;
        case StyleKind::quote: f.setForeground(theme.colors.accentText); break;
        case StyleKind::link: f.setForeground(theme.colors.accent); f.setFontUnderline(true); break;
        }
        // Merged, not set, so overlapping ranges add up: bold over 0 to 5 and italic over 3 to 8
        // leave 3 to 5 both bold and italic.
        edit.mergeCharFormat(f);
    }
    if (customEmoji_) customEmoji_->restore(objects);
    edit.endEditBlock();
    // Cleared only after the edit block has ended, because the document reports its changes at
    // that point.
    formatting_ = false;
}

// Tells whether the key was used up as a format shortcut. A key that is no shortcut, or that
// formatByKey() gives no result for, goes on to the normal key handling.
bool ComposerBar::formatKey(QKeyEvent* key) {
    const auto format = formatKeyOf(key->key(), key->modifiers());
    if (!format) return false;
    const QTextCursor cursor = field_->textCursor();
    const auto next = formatByKey(styles_, textOffset(text().size()), cursor.anchor(), cursor.position(), *format);
    if (!next) return false;
    // For a link the computed styles are not used: the address is still unknown, and makeLink()
    // asks for it and sets the range itself.
    if (*format == FormatKey::link) {
        makeLink(std::min(cursor.anchor(), cursor.position()), std::max(cursor.anchor(), cursor.position()));
        return true;
    }
    styles_ = *next;
    applyFormats();
    // Called by hand, as applyFormats() holds back the field's own signal. The text is unchanged,
    // so this mainly refreshes the bar and starts the timer that keeps the new styles in the
    // draft.
    textChanged();
    return true;
}

// Takes over the owner's view and handles entering and leaving an edit. The steps around the
// assignment depend on which view is in place, because keepDraft() and textChanged() read
// view_.editing.
void ComposerBar::setView(const ComposerView& view) {
    if (view_ == view) return;
    // An edit puts the edited text in the field: what was typed before is kept first.
    if (view.editing && !view_.editing && keep_.isActive()) keepDraft(false);
    const bool editEnded = view_.editing && !view.editing;
    view_ = view;
    if (editEnded) {
        // The edited text leaves the field and the chat's kept draft comes back.
        restoring_ = true;
        setText(QString());
        restoring_ = false;
        // The reply stays as the new view gives it; only the text, styles, mentions and custom
        // emoji of the draft come back.
        restoreDraft(false);
    }
    // An edit follows no link.
    followLink();
    refresh();
}

// Derives what is visible from the state and stores nothing of its own, so it may be called at any
// time and repeatedly.
void ComposerBar::refresh() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    const bool hasText = !trimmedText(text()).isEmpty();
    // Takes the untrimmed text, unlike hasText. With two spaces in the field, the entry is told it
    // is not empty while the send button still stays away.
    scheduled_->setFieldEmpty(text().isEmpty());
    // One strip at most: a strip shown above the bar wins over an edit, and an edit wins over a
    // reply.
    if (view_.stripAbove) {
        strip_->hide();
    } else if (view_.editing) {
        strip_->setIcon(glyphText(Glyph::edit), false);
        strip_->setContent(l10n.text("inputEditing"), view_.editText);
        strip_->show();
    } else if (view_.replyTo) {
        strip_->setIcon(glyphText(Glyph::reply), false);
        strip_->setContent(trimmedText(l10n.text("inputReplyTo")), view_.replyText);
        strip_->show();
    } else {
        strip_->hide();
    }
    // Shown as soon as there is an address, before any preview has loaded. The first line is the
    // site name or one made from the address; the second is the title, else the description, else
    // the address itself. An empty string counts as missing.
    if (link_ && link_ != dismissedLink_ && !view_.editing) {
        const LinkPreview* preview = linkPreview_ ? &*linkPreview_ : nullptr;
        auto given = [](const std::optional<QString>& s) { return s && !s->isEmpty(); };
        const QString site = preview && given(preview->siteName) ? *preview->siteName : linkSiteOf(*link_);
        const QString words = preview && given(preview->title)         ? *preview->title
                              : preview && given(preview->description) ? *preview->description
                                                                       : *link_;
        linkStrip_->setContent(site, words);
        linkStrip_->show();
    } else {
        linkStrip_->hide();
    }
    const bool recording = recordingNow();
    const bool attachAllowed = !view_.editing && !recording;
    field_->setVisible(!recording);
    emoji_->setVisible(!recording);
    // An edit or a waiting forward can be sent with an empty field, so the send button shows then
    // too.
    const bool canSend = hasText || view_.editing || view_.forwarding;
    stop_->setVisible(stopShown_);
    if (stopShown_) {
        // The stop button stands where the microphone was; a typed text
        // may still go (the owner queues it).
        if (slot_) slot_->setVisible(false);
        // On the phone the whole slot is hidden and the stop button stands alone; on the desktop
        // send and attach may stay beside it.
        send_->setVisible(canSend && !slot_);
        mic_->setVisible(false);
        attach_->setVisible(attachAllowed && !slot_);
    } else if (swap_) {
        slot_->setVisible(true);
        slot_->setState(attachAllowed, canSend);
        swap_->showSend(canSend);
        attachFade_->set(attachAllowed, canSend);
    } else {
        attach_->setVisible(attachAllowed);
        send_->setVisible(canSend);
        // On the desktop exactly one of the two shows here: the microphone stands in for send
        // whenever there is nothing to send.
        mic_->setVisible(!canSend);
    }
    update();
}

void ComposerBar::setStopShown(bool shown) {
    if (shown == stopShown_) return;
    stopShown_ = shown;
    refresh();
}

// Collects what desktopKeyAction() needs to decide. fieldEmpty uses the untrimmed text, so a
// single space already counts as content.
InputKeyState ComposerBar::keyState() const {
    InputKeyState s;
    s.sendByCtrlEnter = view_.sendByCtrlEnter;
    s.fieldEmpty = text().isEmpty();
    s.replying = view_.replyTo.has_value();
    s.editing = view_.editing.has_value();
    s.forwarding = view_.forwarding;
    s.recording = recordingNow();
    // These two tell whether the hooks exist. eventFilter() calls onEditLast and onEscape without
    // checking, so desktopKeyAction() must not choose their actions when the flags are false.
    s.canEditLast = bool(onEditLast);
    s.canEscape = bool(onEscape);
    s.canPasteFiles = true;
    return s;
}

// Offers each key press in a fixed order: the owner's hook, the format shortcuts, then the general
// rules. True keeps the key from the field; false lets the field type it.
bool ComposerBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (onFieldKey && onFieldKey(key)) return true;
    // Repeats from a held key are left out, so holding a shortcut acts once.
    if (!key->isAutoRepeat() && formatKey(key)) return true;
    switch (desktopKeyAction(key->key(), key->modifiers(), keyState())) {
    case InputKeyAction::ignored: return false;
    case InputKeyAction::send: submit(); return true;
    case InputKeyAction::newLine: newLine(); return true;
    case InputKeyAction::swallowed: return true;
    case InputKeyAction::editLast: onEditLast(); return true;
    case InputKeyAction::escape: onEscape(); return true;
    case InputKeyAction::paste: paste(); return true;
    }
    return false;
}

void ComposerBar::makeLink(int from, int to) {
    std::optional<QString> initial;
    for (const auto& r : styles_)
        if (r.kind == StyleKind::link && r.start <= from && to <= r.end) initial = r.url;
    std::optional<QString> typed;
    const QString start = initial.value_or(QStringLiteral("http://"));
    if (askLink) {
        typed = askLink(start);
    } else {
        const AppLocalizations l10n = AppLocalizations::of(this);
        PromptOptions options;
        options.hint = l10n.text("linkDialogHint");
        options.initial = start;
        options.maxLength = 2048;
        TextPromptDialog dialog(l10n.text("linkDialogTitle"), options, this);
        dialog.exec();
        typed = dialog.result();
    }
    // Empty when the question was cancelled; the styles stay as they were.
    if (!typed) return;
    const auto address = linkAddressTyped(*typed);
    // The text may have changed while the dialog was open.
    if (!address || textOffset(text().size()) < to) return;
    // Built on styles_ as it is now, not as it was before the dialog, so changes made meanwhile
    // are kept.
    styles_ = withStyle(styles_, StyleKind::link, from, to, textOffset(text().size()), address);
    applyFormats();
    textChanged();
}

// The returned menu deletes itself when it closes, so the pointer must not be kept beyond that.
QMenu* ComposerBar::openFieldMenu(QPoint at) {
    QMenu* menu = field_->createStandardContextMenu(at);
    // The standard menu has no owner but the caller. Its window flags are passed along because
    // setParent() without them would turn the popup into an ordinary child of the bar.
    menu->setParent(this, menu->windowFlags());
    menu->setObjectName(QStringLiteral("field-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations l10n = AppLocalizations::of(this);
    // The selection as it is now: the entries act on it even if it moves.
    const QTextCursor cursor = field_->textCursor();
    const int from = std::min(cursor.anchor(), cursor.position());
    const int to = std::max(cursor.anchor(), cursor.position());
    QList<QAction*> format;
    for (const FormatMenuItem& item : formatMenuItems(cursor.anchor(), cursor.position())) {
        auto* action = new QAction(l10n.text(item.label), menu);
        action->setObjectName(QLatin1String(item.key));
        connect(action, &QAction::triggered, this, [this, from, to, f = item.format] { applyFormat(f, from, to); });
        format << action;
    }
    addFormatEntries(*menu, format);
    // Inside the window, however near its edge the field was pressed.
    menu->popup(popupKeptInside(field_->viewport()->mapToGlobal(at), menu->sizeHint(), popupArea(this)));
    return menu;
}

void ComposerBar::applyFormat(FormatKey format, int from, int to) {
    const int length = textOffset(text().size());
    // The range was taken when the menu opened. If the text has since become shorter, say 9 units
    // with a range ending at 12, the entry does nothing.
    if (to > length) return;
    if (format == FormatKey::link) {
        makeLink(from, to);
        return;
    }
    styles_ = formatMenuStyles(styles_, length, from, to, format);
    applyFormats();
    textChanged();
}

// Works on a copy of the field's cursor: a selection is replaced, and the field's own caret moves
// along with the inserted text.
void ComposerBar::newLine() { field_->textCursor().insertText(QStringLiteral("\n")); }

void ComposerBar::paste() {
    pasteFromSource(pasteSourceOf(QApplication::clipboard()->mimeData()));
}

void ComposerBar::pasteFromSource(const PasteSource& source) {
    const PasteResult result = pasteFrom(source, pastedImagesFolder(), QDateTime::currentMSecsSinceEpoch());
    // Files win over text: when the clipboard yields both, only the files are used.
    if (!result.files.isEmpty()) {
        if (onFiles) onFiles(result.files);
        return;
    }
    if (result.text) field_->textCursor().insertText(*result.text);
}

void ComposerBar::setOnRound(std::function<void(RoundRecording)> hook) { record_->onRound = std::move(hook); }

// A recording counts whether the owner's view reports it or the bar's own panel shows it.
bool ComposerBar::recordingNow() const { return view_.recording || (record_ && record_->showing()); }

// Gives the recording to the owner if there is a hook; otherwise sends it as a file with its
// length, waveform and current reply.
void ComposerBar::sendVoice(VoiceRecording recording) {
    if (onVoice) {
        onVoice(std::move(recording));
        return;
    }
    OutgoingFile file;
    file.path = recording.path;
    // The last part of the path, as in voice.ogg for /tmp/a/voice.ogg.
    file.name = recording.path.section(QLatin1Char('/'), -1);
    file.mimeType = recording.mimeType;
    const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(recording.duration);
    // The function captures nothing and gets its values as parameters, which live in the coroutine
    // itself. Captures would live in the temporary function object, gone before the task resumes.
    // The other spawned tasks below follow the same rule.
    tasks_.spawn([](ComposerBar* self, QString chat, OutgoingFile voice, std::chrono::milliseconds length,
                    std::optional<QString> reply, std::vector<int> waveform) -> QCoro::Task<> {
        try {
            co_await self->tasks_.run(self->groups_.media->sendVoice(chat, voice, length, reply, waveform));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            // Without an owner the bar tells its own failure.
            showChatError(self, e.error(), e.retryAfter());
        }
    }(this, chatId_, file, duration, view_.replyTo, recording.waveform));
}

// Sends what is in the field. With onSend set, the owner gets texts, edits and forwards alike, and
// clearing the field is left to it. Without it, an edit goes to onEdited and a plain text is sent
// from here, cleared only after success.
void ComposerBar::submit(bool silent) {
    if (recordingNow()) return;
    const QString trimmed = trimmedText(text());
    // A sent edit ends the typing report too, or others see typing for its 30 s.
    if (!trimmed.isEmpty()) stopTyping();
    if (onSend) {
        // A waiting forward goes even without a text.
        if (trimmed.isEmpty() && !view_.editing && !view_.forwarding) return;
        launchFlight(trimmed);
        const bool noPreview = withoutPreview();
        // onSend has no room for options, so the richer hook is used only when the message is to
        // go silently or without its link preview.
        if ((silent || noPreview) && onSendWith)
            onSendWith(trimmed, stylesOfTrimmed(text(), styles_), SendOptions{silent, noPreview});
        else onSend(trimmed, stylesOfTrimmed(text(), styles_));
        return;
    }
    if (view_.editing) {
        // An edit is passed on even when nothing is left of the text; what an empty edit means is
        // for the owner to decide.
        if (onEdited) onEdited(trimmed);
        return;
    }
    if (trimmed.isEmpty()) return;
    launchFlight(trimmed);
    SendTextOptions options;
    options.silent = silent;
    options.noPreview = withoutPreview();
    options.replyToId = view_.replyTo;
    // styles_ counts in the untrimmed field while the trimmed text is sent. For a field with two
    // spaces before hi, the h stands at 2 here and at 0 in the message, so the untrimmed text is
    // passed along to match them.
    options.styles = stylesOfTrimmed(text(), styles_);
    options.mentions = mentions();
    options.emoji = customEmoji(trimmed);
    tasks_.spawn([](ComposerBar* self, QString chat, QString body, SendTextOptions opts) -> QCoro::Task<> {
        const TaskScope& scope = self->tasks_;
        try {
            co_await scope.run(self->groups_.timeline->sendText(chat, body, std::move(opts)));
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException& e) {
            // The typed text stays in the field: nothing is lost.
            showChatError(self, e.error(), e.retryAfter());
            co_return;
        }
        // The user may have typed on while the message was on its way. If ok was sent and the
        // field now holds ok then, the field, its mentions and its draft are left alone.
        if (trimmedText(self->text()) == body) {
            self->field_->clear();
            self->clearMentions();
            // Comes after the field is cleared, because clearing starts the draft timer that this
            // call stops.
            self->clearDraftSoon();
        }
    }(this, chatId_, trimmed, std::move(options)));
}

SendMenuInputs ComposerBar::sendMenuInputs() const {
    SendMenuInputs in;
    in.text = trimmedText(text());
    in.editing = view_.editing.has_value();
    in.forwarding = view_.forwarding;
    in.translating = translating_;
    in.canTranslate = bool(onTranslate);
    in.canSchedule = bool(onSchedule);
    // Sending with options works through the owner's hook, or when there is no onSend at all, as
    // submit() then sets the options itself.
    in.canSendWith = bool(onSendWith) || !onSend;
    return in;
}

// Opened by a long press on send and, on the desktop, also by a right click. With no entries to
// offer, no menu appears.
void ComposerBar::openSendMenu() {
    const auto entries = sendMenuEntries(sendMenuInputs());
    // A button that is not laid out has nothing to anchor the menu to.
    if (entries.empty() || !send_->isVisible()) return;
    const AppLocalizations l10n = AppLocalizations::of(this);
    SendMenu::Labels labels;
    labels.translate = l10n.text("sendMenuTranslate") + languageName(locale(), draftLanguage);
    labels.schedule = scheduleLabel.value_or(l10n.text("scheduleTitle"));
    labels.silent = l10n.text("sendMenuSilent");
    auto* menu = new SendMenu(entries, labels, this);
    // A menu still open when the bar goes is a child of it: it changes nothing.
    connect(menu, &SendMenu::finished, this, [this](std::optional<SendMenuEntry> chosen) {
        if (chosen) carryOut(*chosen);
    });
    const QRect button(send_->mapToGlobal(QPoint(0, 0)), send_->size());
    // Over the send button, kept inside the window at its right edge.
    menu->popup(popupKeptInside(sendMenuAnchor(button, int(entries.size())).topLeft(), menu->sizeHint(),
                                popupArea(this)));
}

// Does what was chosen in the send menu. The hooks are checked again because the menu stays open
// while the owner may change them.
void ComposerBar::carryOut(SendMenuEntry entry) {
    switch (entry) {
    case SendMenuEntry::silent:
        submit(true);
        return;
    case SendMenuEntry::schedule:
        if (!onSchedule) return;
        tasks_.spawn([](ComposerBar* self, QString body) -> QCoro::Task<> {
            // A refused schedule keeps the text; a taken one shows the way
            // to the chat's scheduled messages at once.
            if (co_await self->tasks_.run(self->onSchedule(body))) {
                self->field_->clear();
                self->scheduled_->recheck();
            }
        }(this, trimmedText(text())));
        return;
    case SendMenuEntry::translate:
        // One translation at a time: translating_ blocks a second one and is also given to the
        // menu through sendMenuInputs().
        if (!onTranslate || translating_) return;
        translating_ = true;
        tasks_.spawn([](ComposerBar* self, QString body) -> QCoro::Task<> {
            std::optional<QString> translated;
            try {
                translated = co_await self->tasks_.run(self->onTranslate(body));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // Reset before the error goes on, or a single failure would block translation for
                // as long as the bar lives.
                self->translating_ = false;
                throw;
            }
            self->translating_ = false;
            // Replaces the whole field and drops its style ranges, whose offsets belong to the
            // untranslated words. With no answer the field stays as it is.
            if (translated) self->setText(*translated);
        }(this, trimmedText(text())));
        return;
    }
}

// Brings everything that depends on the text up to date after a change. It works by comparing with
// lastText_, so it can be called without a text change, as formatKey(), makeLink() and
// applyFormat() do after changing styles.
void ComposerBar::textChanged() {
    if (formatting_) return;
    const QString now = text();
    if (now != lastText_) {
        // The two texts alone do not tell where an edit happened: from aa to aaa the new letter
        // may stand at 0, 1 or 2. The caret settles it.
        const int caret = field_->textCursor().position();
        const TextEdit edit = editBetween(lastText_, now, caret);
        // Needs the old text as well as the new, so lastText_ is moved on only afterwards.
        styles_ = stylesAfterEdit(styles_, lastText_, now, caret);
        lastText_ = now;
        // Only the inserted text needs its formats set.
        applyFormats(edit.start, edit.start + textOffset(edit.inserted.size()));
    }
    // Comes before refresh(), which shows the link strip from link_.
    followLink();
    // Tracks the step from a blank field to one with text, so the translate hint is considered
    // once per such step and not for every letter. Spaces alone count as blank.
    const bool hadText = std::exchange(hasText_, !trimmedText(now).isEmpty());
    if (hasText_ && !hadText) maybeShowTranslateHint();
    // Showing a kept draft is not typing.
    if (!restoring_) {
        if (hasText_) reportTyping();
        else stopTyping();
    }
    refresh();
    // The field of an edit holds the edited message, never the chat's draft.
    if (restoring_ || !drafts_ || view_.editing) return;
    // Starting a running timer begins its wait anew, so a steady typist is not saved in mid-word.
    keep_.start();
}

void ComposerBar::setLinkFollowing(LinkFollowing following) {
    if (following == following_) return;
    following_ = following;
    // followLink() returns early while the address stays the same, so a load still waiting has to
    // be dropped here when loading is switched off.
    if (!following_.load) linkTimer_.reset();
    followLink();
    refresh();
}

// Keeps link_ at the first address in the text, or empty when following is off or an edit runs. A
// new address drops the old preview and the waiting load, then starts a fresh wait.
void ComposerBar::followLink() {
    std::optional<QString> link;
    if (following_.follow && !view_.editing) link = firstLinkOf(text());
    // Most edits leave the address alone; returning here keeps the preview already loaded and a
    // wait already running.
    if (link == link_) return;
    linkTimer_.reset();
    link_ = link;
    linkPreview_.reset();
    // A closed strip stays closed only while its address comes first. If another one takes its
    // place, or the address is removed, the dismissal is forgotten and the strip shows again when
    // the address returns.
    if (dismissedLink_ != link) dismissedLink_.reset();
    if (!link || !following_.load || !loadLinkPreview) return;
    // Asked once the address has stood still, not on every key stroke.
    linkTimer_ = AnimationTicker::of(this).clock()->startTimer(kLinkWait, [this, address = *link] {
        tasks_.spawn([](ComposerBar* self, QString wanted) -> QCoro::Task<> {
            std::optional<LinkPreview> found;
            try {
                found = co_await self->tasks_.run(self->loadLinkPreview(wanted));
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                co_return;  // the strip keeps the address alone
            }
            // An answer for an address no longer followed is dropped.
            if (!found || self->link_ != wanted) co_return;
            self->linkPreview_ = std::move(found);
            self->refresh();
        }(this, address));
    });
}

// The first test matters: without a link both values are empty and would compare equal, and a text
// with no address would be sent as if its preview had been closed.
bool ComposerBar::withoutPreview() const { return link_ && link_ == dismissedLink_; }

// Counts and queues the translate hint when text first appears. It needs the translation hook and
// both counter hooks, since without a stored count it could not stop repeating.
void ComposerBar::maybeShowTranslateHint() {
    if (!onTranslate || view_.editing || !translateHintsShown || !setTranslateHintsShown) return;
    const int shown = translateHintsShown();
    if (shown >= kTranslateHints) return;
    // Counted whether or not the tooltip can show: three chances in all.
    setTranslateHintsShown(shown + 1);
    // Queued because textChanged() makes the send button visible only later, in refresh(), and the
    // tooltip is placed by that button.
    QMetaObject::invokeMethod(this, [this] { showTranslateHint(); }, Qt::QueuedConnection);
}

// Runs a moment after the text appeared, so it tests the state afresh: the text may be gone or the
// bar hidden by now. The bubble is made once and reused.
void ComposerBar::showTranslateHint() {
    // Only around the phone look's send button, while there is text.
    if (!swap_ || !hasText_ || !isVisible() || !send_->isVisible()) return;
    const Theme& theme = Theme::of(this);
    if (!hint_) {
        hint_ = new TranslateHintBubble(this);
        hint_->setObjectName(QStringLiteral("translate-hint"));
    }
    hint_->setText(AppLocalizations::of(this).text("inputTranslateHint") + languageName(locale(), draftLanguage));
    // Sized to the new text before its width and height are used to place it.
    hint_->adjustSize();
    // Above the button, centred on it, kept inside the window.
    const QPoint top = send_->mapToGlobal(QPoint(send_->width() / 2, 0));
    const QRect area = window()->geometry();
    // With a window from 0 to 399, a hint 200 wide and the button's centre at 380, x would be 280
    // and becomes 199. A hint wider than the window, say 500, would make the upper limit -101; it
    // is raised to the left edge, as clamp needs ordered limits.
    const int x = std::clamp(top.x() - hint_->width() / 2, area.left(), std::max(area.left(), area.right() - hint_->width()));
    hint_->move(x, top.y() - hint_->height() - int(theme.metrics.snackInset));
    hint_->show();
    hintTimer_ = AnimationTicker::of(this).clock()->startTimer(kHintShown, [this] { hint_->hide(); });
}

// Saves the field as the chat's draft. The flag is true when the bar is being left or hidden and
// false for the pause timer and before an edit begins.
void ComposerBar::keepDraft(bool now) {
    // This save covers what the timer was waiting for, whether it was the timer or another caller
    // that came here.
    keep_.stop();
    if (!drafts_) return;
    // A pending emptying goes first, so the saves keep the order of what the user did.
    clearDraftNow();
    if (view_.editing) {
        // The kept draft stays as it was; leaving still releases the chat.
        if (const auto kept = drafts_->of(chatId_); kept && now) drafts_->save(chatId_, *kept, true);
        return;
    }
    // The text goes in twice: as written out for custom emoji, and as the field has it, which is
    // the text the offsets in styles_ count in.
    const ChatDraft draft =
        draftOfField(customEmoji_->writtenIn(text()), remembered_, view_.replyTo, styles_, text(),
                     QDateTime::currentDateTime());
    drafts_->save(chatId_, draft, now);
}

void ComposerBar::releaseDraft() { keepDraft(true); }

// Shows the chat's kept draft, if there is one. The constructor also takes over its reply; after
// an edit the reply comes from the owner's view and is left alone.
void ComposerBar::restoreDraft(bool withReply) {
    if (!drafts_) return;
    const auto draft = drafts_->of(chatId_);
    if (!draft) return;
    showDraft(draft);
    if (withReply && draft->replyTo) view_.replyTo = draft->replyTo;
}

// Puts a draft in the field, or empties it when there is none. Since restoring_ is set throughout,
// neither the typing report nor the draft timer runs, though the link and the buttons still follow
// the text.
void ComposerBar::showDraft(const std::optional<ChatDraft>& draft) {
    // Showing a kept draft is not typing: nothing is kept again.
    restoring_ = true;
    clearMentions();
    if (draft) {
        remembered_ = draft->mentions;
        // Custom emoji come back as objects; with no placeholder left, as their alt texts.
        ChatDraft kept = *draft;
        // An emoji for which unitOf() gives 0 has no placeholder; it is taken out first so that no
        // null character is put in the field for it.
        std::erase_if(kept.emoji, [this](const DraftEmoji& e) { return customEmoji_->unitOf(e.emoji) == 0; });
        const auto field = fieldOf(kept, [this](const CustomEmoji& e) { return QChar(customEmoji_->unitOf(e)); });
        setStyled(field.text, field.styles);
        // Comes last, since it turns placeholders into objects and these reach the document only
        // with setStyled().
        customEmoji_->objectify();
    } else {
        setText(QString());
    }
    restoring_ = false;
}

void ComposerBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The hint is a window of its own and does not disappear together with its parent, so it is
    // hidden by hand.
    if (hint_) hint_->hide();
    // Only unsaved typing is written here; without a running timer the draft is already up to
    // date.
    if (keep_.isActive()) keepDraft(true);
}

void ComposerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    p.fillRect(rect(), theme.colors.inputBar);
}

} // namespace tolm
