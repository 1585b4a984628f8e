#pragma once
// The send button's menu: translate the draft, schedule it, send it without
// sound. Which entries it offers is decided when it opens; the composer bar
// carries the choice out.

#include <QMenu>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace tolm {

// What a send from the input asks of its owner beyond the text.
struct SendOptions {
    bool silent = false;     // without notification
    bool noPreview = false;  // without a link preview
    bool operator==(const SendOptions&) const = default;
};

enum class SendMenuEntry { translate, schedule, silent };

struct SendMenuInputs {
    QString text;  // the written text, trimmed
    bool editing = false;
    bool forwarding = false;
    bool translating = false;
    bool canTranslate = false;
    bool canSchedule = false;
    bool canSendWith = false;
};

// Whether the send button offers the menu at all.
bool hasSendMenu(const SendMenuInputs& in);
// The entries in menu order; empty: no menu.
std::vector<SendMenuEntry> sendMenuEntries(const SendMenuInputs& in);
// The rectangle the menu is anchored to: the button's, raised by one button
// height per entry and a small gap, so the menu stands above the button.
QRect sendMenuAnchor(const QRect& button, int entries);

class SendMenu : public QMenu {
    Q_OBJECT
public:
    struct Labels {
        QString translate;  // "Translate to " and the draft language's name
        QString schedule;
        QString silent;
    };

    SendMenu(const std::vector<SendMenuEntry>& entries, const Labels& labels, QWidget* parent = nullptr);

    // The entry chosen; none while open or when dismissed.
    std::optional<SendMenuEntry> chosen() const { return chosen_; }

Q_SIGNALS:
    // Once, when the menu has closed, after a choice or without one.
    void finished(std::optional<tolm::SendMenuEntry> chosen);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<SendMenuEntry> chosen_;
    bool finished_ = false;
};

} // namespace tolm
