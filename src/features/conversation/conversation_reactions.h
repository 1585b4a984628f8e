#pragma once
// The reactions of an open chat. Every control that reacts to a message (the
// message menu's strip, the desktop's corner reaction, a double tap, a
// double click, a reaction chip under a bubble) reacts through react(), and
// the control it came from decides whether the reaction joins the recent
// ones that lead the next strip. The conversation screen owns it.

#include "base/task_scope.h"
#include "data/models.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tolm {

class ComposerMemoryController;

// The control a reaction came from.
enum class ReactionSource { menuStrip, corner, doubleTap, doubleClick, chip };

// Whether a reaction from this control joins the recent reactions; a chip
// only toggles a reaction the message already shows.
bool remembersReaction(ReactionSource source);

class ConversationReactions {
public:
    struct Uses {
        // Toggles the reaction on the server through the screen's error wrapper.
        std::function<QCoro::Task<void>(QString eventId, QString key)> toggle;
        std::shared_ptr<ComposerMemoryController> memory;  // none: nothing is remembered
        // The chat's row as the list last gave it; none until it came.
        std::function<ChatSummaryPtr()> summary;
        // The quick reaction of the settings, for double taps and double clicks.
        std::function<QString()> quickReaction;
    };

    explicit ConversationReactions(Uses uses);
    ~ConversationReactions();
    ConversationReactions(const ConversationReactions&) = delete;
    ConversationReactions& operator=(const ConversationReactions&) = delete;

    void react(const ChatMessagePtr& message, const QString& key, ReactionSource source);
    // The quick reaction by a double tap (a message on the server) or by a
    // double click that reacts (any message but a failed one; the screen has
    // checked that), where the user may react.
    void doubleTap(const ChatMessagePtr& message);
    void doubleClick(const ChatMessagePtr& message);
    bool canReact() const;
    // What the strip and the corner offer, recent first; empty where the
    // user may not react.
    std::vector<QString> offered() const;

private:
    Uses uses_;
    TaskScope tasks_;
};

} // namespace tolm
