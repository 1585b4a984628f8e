#pragma once
// The message menu: a strip of quick reactions (and, behind its expand
// button, the grid of every built-in reaction) over the actions that fit
// the message. It closes with one choice, an action or a reaction, or with
// nothing when dismissed; the conversation screen carries the choice out.
// Element keys: "message-menu", "reaction-strip", "quick-reaction-" + the
// emoji, "reactions-more", "reactions-all", "reaction-" + the emoji, and
// "message-menu-" + the action's name on each item.

#include "features/conversation/message_actions.h"

#include <QMenu>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QWidget;

namespace tolm {

class AppLocalizations;

struct MenuChoice {
    MenuChoice(MessageAction chosen) : action(chosen) {}  // NOLINT: a plain action is a choice
    static MenuChoice react(QString key) {
        MenuChoice c(MessageAction::reply);
        c.action.reset();
        c.reaction = std::move(key);
        return c;
    }
    std::optional<MessageAction> action;
    std::optional<QString> reaction;  // wins over the action when set
    bool operator==(const MenuChoice&) const = default;
};

// What a link under the pointer is, for the copy item's label and text.
enum class LinkCopy { link, email, hashtag, mention };
struct LinkUnder {
    LinkCopy kind = LinkCopy::link;
    QString copied;  // what the copy puts on the clipboard
    bool operator==(const LinkUnder&) const = default;
};
// A link target: mailto gives its address, any other link the whole address;
// none for an address that is no link to copy (empty, or a Matrix permalink).
std::optional<LinkUnder> linkUnderOf(const QUrl& link);

// The 73 built-in reactions, in their order.
const std::vector<QString>& builtInReactions();
// The recent reactions, newest first, then the built-in ones, without
// repeats, at most seven.
std::vector<QString> quickReactions(const std::vector<QString>& recent);

// The texts of the items, as the look words them.
QString actionLabel(const AppLocalizations& l10n, MessageAction action, bool desktop,
                    const ChatMessage* message = nullptr, std::optional<LinkCopy> link = std::nullopt);
// The element key of an action's item ("message-menu-reply", ...).
QString actionKey(MessageAction action);

class MessageMenu : public QMenu {
    Q_OBJECT
public:
    // reactions: the quick reactions of the strip; empty shows no strip.
    MessageMenu(QWidget* parent, const std::vector<MessageAction>& actions, std::vector<QString> reactions,
                bool desktop, const ChatMessage* message = nullptr, std::optional<LinkCopy> link = std::nullopt);
    const std::optional<MenuChoice>& choice() const { return choice_; }
    // The grid of every reaction in place of the strip.
    void expandReactions();

private:
    void choose(MenuChoice choice);
    QWidget* strip_ = nullptr;
    QWidget* grid_ = nullptr;
    std::optional<MenuChoice> choice_;
};

// Shows the menu at a point and waits for its answer.
std::optional<MenuChoice> popupMessageMenu(QWidget* parent, const std::vector<MessageAction>& actions,
                                           const std::vector<QString>& reactions, bool desktop,
                                           const ChatMessage* message, std::optional<LinkCopy> link, QPoint at);

} // namespace tolm
