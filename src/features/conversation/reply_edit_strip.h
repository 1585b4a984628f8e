#pragma once
// Composing and editing in an open chat: the strip above the field that
// names the message being answered or edited (else a forward waiting for
// the next send), the state the composer bar is shown, and the message that
// Up in an empty field edits.
// Element keys: "compose-strip", "compose-strip-icon", "compose-strip-title",
// "compose-strip-text", "compose-strip-cancel".

#include "data/forwarding.h"
#include "data/models.h"
#include "features/input/composer_bar.h"
#include "widgets/glyphs.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tolm {

// What is being composed besides the text.
struct ComposeTarget {
    ChatMessagePtr editing;
    ChatMessagePtr replyTo;
    // A kept draft's reply target whose message is not loaded yet.
    std::optional<QString> draftReply;
    std::optional<ForwardDraft> forward;
    // The part of the reply target's text the reply quotes.
    std::optional<TelegramQuote> quote;
};

// The composer bar's view for the target: the bar draws no strip of its
// own, a draft's reply not loaded yet stays in the draft, and a waiting
// forward counts unless an edit is on.
ComposerView composerViewFor(ComposerView view, const ComposeTarget& target, bool sendByCtrlEnter);

// The newest own text the server has, for Up in an empty field; on equal
// times the one nearer the newest end of the list. None when there is none.
ChatMessagePtr newestEditable(const MessageList& messages);

class ReplyEditStrip : public QWidget {
    Q_OBJECT
public:
    explicit ReplyEditStrip(QWidget* parent = nullptr);

    // The edit, else the reply, else the waiting forward; hidden with none
    // of them and while messages are chosen.
    void showTarget(const ComposeTarget& target, bool selecting);
    void restyle();

    QLabel* title() const { return title_; }
    QLabel* text() const { return text_; }
    // The kind's glyph at the left: reply, edit, or the forward arrow.
    Glyph icon() const;

Q_SIGNALS:
    void cancelClicked();

private:
    GlyphButton* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace tolm
