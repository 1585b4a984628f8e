#pragma once
// Which items the rows of an open chat's message list show: it looks again
// whenever the rows may have moved (scrolling, a new range, a resize, a
// paint, the list shown) and tells what came into view and what left it;
// the list shown again or the application active again tells "back".

#include <QObject>
#include <QString>

#include <functional>
#include <set>

namespace tolm {

namespace bubble {
class BubbleListView;
class MessageRow;
}

class VisibleRowsWatch final : public QObject {
public:
    struct Uses {
        // Whether anything is watched now; without it nothing is looked at.
        std::function<bool()> active;
        // Adds the ids a row in view shows.
        std::function<void(const bubble::MessageRow& row, std::set<QString>& into)> pick;
        std::function<void(const QString& id)> show;
        std::function<void(const QString& id)> hide;
        // The chat may be in view again.
        std::function<void()> back;
    };

    VisibleRowsWatch(bubble::BubbleListView& list, Uses uses, QObject* parent = nullptr);
    ~VisibleRowsWatch() override;

    // Whether the chat is in view by the list alone: visible in the active
    // window.
    static std::function<bool()> listInView(const bubble::BubbleListView& list);

    // Looks at the rows in view now.
    void rowsMoved();
    // Forgets what was shown without telling (the receiver is gone).
    void forget() { shown_.clear(); }
    const std::set<QString>& shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void back();

    bubble::BubbleListView& list_;
    Uses uses_;
    std::set<QString> shown_;
};

} // namespace tolm
