#pragma once
// Choosing messages in an open chat: which messages are chosen, the header
// that stands in for the chat header while any are (the count, close, edit,
// copy, forward, delete) and the bar that stands in for the field (reply,
// forward). What is offered follows the chosen messages.
// Element keys: "selection-header", "selection-close", "selection-count",
// "selection-edit", "selection-copy", "selection-forward", "selection-delete",
// "selection-bar", "selection-reply", "selection-forward-bar".

#include "data/models.h"

#include <QObject>

#include <functional>
#include <set>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace tolm {

class SelectionBars : public QObject {
    Q_OBJECT
public:
    // The header and the bar are children of parent; the owner places them.
    explicit SelectionBars(QWidget* parent);

    QWidget* header() const { return header_; }
    QWidget* bar() const { return bar_; }

    const std::set<QString>& chosen() const { return chosen_; }
    bool active() const { return !chosen_.empty(); }
    bool has(const QString& eventId) const { return chosen_.count(eventId) > 0; }
    // Each returns whether the chosen set changed; changed() follows then.
    bool toggle(const QString& eventId);
    bool clear();
    bool keepOnly(const std::function<bool(const QString& eventId)>& kept);
    // The chosen set as a whole (a drag across messages).
    bool setChosen(std::set<QString> chosen);
    // Never more messages than this are chosen.
    static constexpr std::size_t kMost = 100;

    // Shows the bars for the chosen messages (oldest first), or hides them.
    void showChosen(const std::vector<ChatMessagePtr>& chosen);
    void restyle();

Q_SIGNALS:
    void changed();
    void closeClicked();
    void editClicked();
    void copyClicked();
    // The header's forward and the bar's.
    void forwardClicked();
    void deleteClicked();
    void replyClicked();

private:
    QWidget* header_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* forward_ = nullptr;
    QPushButton* delete_ = nullptr;
    QWidget* bar_ = nullptr;
    QPushButton* reply_ = nullptr;
    QPushButton* forwardBar_ = nullptr;
    std::set<QString> chosen_;
};

} // namespace tolm
