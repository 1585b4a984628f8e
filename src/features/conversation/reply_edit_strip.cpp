/*
 * Shows what the next send will answer, edit or forward, and derives the composer bar's state from
 * the same ComposeTarget. composerViewFor() and showTarget() each read the target on their own, so
 * a change in which part wins has to be made in both. The strip keeps no target: its owner calls
 * showTarget() after each change and restyle() for fonts and colours. The close button just emits
 * cancelClicked, and the strip stays up until the owner shows a target without that part.
 */
#include "features/conversation/reply_edit_strip.h"

#include "features/conversation/conversation_chrome.h"
#include "l10n/app_localizations.h"
#include "widgets/scaled_layout.h"
#include "widgets/scaled_size.h"
#include "widgets/texts/forward_text.h"
#include "widgets/theme/composer_metrics.h"
#include "widgets/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolm {

// The view comes in by value, and fields not set here keep what the caller put in them.
ComposerView composerViewFor(ComposerView view, const ComposeTarget& target, bool sendByCtrlEnter) {
    const ChatMessagePtr& editing = target.editing;
    const ChatMessagePtr& replyTo = target.replyTo;
    view.stripAbove = true;
    view.editing = editing ? std::optional<QString>(editing->id) : std::nullopt;
    view.editText = editing ? editing->text : QString();
    // A draft's reply target not loaded yet stays in the draft.
    view.replyTo = replyTo ? std::optional<QString>(replyTo->id) : editing ? std::nullopt : target.draftReply;
    // A draft's reply that is not loaded has an id but no text, so this is empty for it. While an
    // edit is on without a loaded reply, the draft's id is left out as well.
    view.replyText = replyTo ? replyTo->text : QString();
    view.sendByCtrlEnter = sendByCtrlEnter;
    view.forwarding = target.forward.has_value() && !editing;
    return view;
}

// Scans the whole list and so does not rely on its order for different times. The strict
// comparison keeps the first of equal ones: with times 12, 12 and 10 the first 12 wins. Null
// entries are skipped, as are own texts in any status but sent or read.
ChatMessagePtr newestEditable(const MessageList& messages) {
    ChatMessagePtr last;
    for (const auto& m : messages)
        if (m && m->isMine && m->kind == MessageKind::text &&
            (m->status == MessageStatus::sent || m->status == MessageStatus::read) && (!last || m->time > last->time))
            last = m;
    return last;
}

ReplyEditStrip::ReplyEditStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compose-strip"));
    setAutoFillBackground(true);
    // The kind's icon in its box, the two lines, the close button.
    const auto& m = kComposerMetrics.strip;
    setScaledFixedHeight(this, m.height);
    auto* stripRow = new QHBoxLayout(this);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    icon_ = new GlyphButton(Glyph::reply, [](const Theme& t) { return t.colors.accent; }, this);
    icon_->setObjectName(QStringLiteral("compose-strip-icon"));
    // The icon is a button just for its glyph; without mouse and focus it behaves as a picture,
    // and clicks on it go to the strip.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->setFocusPolicy(Qt::NoFocus);
    icon_->setAutoRaise(true);
    setScaledFixedSize(icon_, QSizeF(m.boxWidth, m.boxHeight));
    stripRow->addWidget(icon_);
    auto* stripText = new QVBoxLayout;
    stripText->setSpacing(0);
    setScaledMargins(this, stripText, QMarginsF(0, 6, 0, 0));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("compose-strip-title"));
    // With an ignored width a long name or text cannot force the strip, and the chat with it, to
    // grow wider.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_ = new QLabel(this);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_->setObjectName(QStringLiteral("compose-strip-text"));
    stripText->addWidget(title_);
    stripText->addWidget(text_);
    stripText->addStretch(1);
    stripRow->addLayout(stripText, 1);
    auto* cancel = chromeIconButton(this, "compose-strip-cancel", Glyph::close);
    setScaledFixedSize(cancel, QSizeF(m.boxWidth, m.boxHeight));
    stripRow->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &ReplyEditStrip::cancelClicked);
}

Glyph ReplyEditStrip::icon() const { return icon_->glyph(); }

void ReplyEditStrip::showTarget(const ComposeTarget& target, bool selecting) {
    const AppLocalizations l10n = AppLocalizations::of(this);
    // An edit wins over a reply when both are set.
    const ChatMessagePtr& m = target.editing ? target.editing : target.replyTo;
    // With no reply and no edit the strip shows a waiting forward.
    if (!m && target.forward && !target.forward->messages.empty()) {
        std::vector<ChatMessagePtr> waiting;
        // The draft holds messages by value while the text helpers are given pointers, so each one
        // is copied.
        for (const ChatMessage& f : target.forward->messages) waiting.push_back(std::make_shared<ChatMessage>(f));
        const bool desktop = Theme::of(this).desktop;
        setVisible(!selecting);
        icon_->setGlyph(Glyph::forward);
        title_->setText(forwardStripTitle(l10n, waiting, desktop));
        text_->setText(forwardStripText(l10n, waiting, desktop));
        return;
    }
    setVisible(m != nullptr && !selecting);
    // The old texts stay in the hidden labels; they are set anew before the strip is visible with
    // another target.
    if (!m) return;
    icon_->setGlyph(target.editing ? Glyph::edit : Glyph::reply);
    // A quote belongs to the reply, so it is passed over during an edit.
    if (!target.editing && target.quote) {
        // A reply with a quote: whose words, and the words on one line.
        title_->setText(l10n.text("inputReplyToQuote") + m->senderName);
        text_->setText(target.quote->text.simplified());
        return;
    }
    title_->setText(target.editing ? l10n.text("msgActionEdit") : m->senderName);
    // Cut to 200 units before the white space is collapsed, which spares going through a very long
    // text for one line. Line breaks become single spaces.
    text_->setText(m->text.left(200).simplified());
}

void ReplyEditStrip::restyle() {
    const Theme& theme = Theme::of(this);
    paintChromeBar(this, theme, false);
    // Both lines at 14 (the title at weight 500), at the interface scale.
    const int px = std::max(1, int(std::lround(14 * theme.metrics.appScale())));
    QFont titleFont = theme.text.quoteName.font();
    titleFont.setPixelSize(px);
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    QFont textFont = theme.text.quoteText.font();
    textFont.setPixelSize(px);
    text_->setFont(textFont);
    QPalette secondary = text_->palette();
    secondary.setColor(QPalette::WindowText, theme.colors.textSecondary);
    text_->setPalette(secondary);
    QPalette accent = title_->palette();
    accent.setColor(QPalette::WindowText, theme.colors.accentText);
    title_->setPalette(accent);
}

} // namespace tolm
