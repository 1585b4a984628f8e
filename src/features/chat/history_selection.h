#pragma once
// The desktop timeline's text selection: the laid-out texts of the messages
// in view (registered by message key), the selected range inside one
// message's text at a time, its copied and plain forms, whether whole
// messages are selected (selection mode), and the clean-click flag that tells
// an active span whether a press became a drag. The pointer and keys that
// change it are the selection area's (features/conversation).

#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct TextRange {
    int start = 0;
    int end = 0;
    bool empty() const { return end <= start; }
    bool contains(int offset) const { return offset >= start && offset <= end; }
    bool operator==(const TextRange&) const = default;
};

// What a message's text offers to the selection. Positions are in the
// coordinates the selection area uses; offsets are into the plain text.
class SelectableMessageText {
public:
    virtual ~SelectableMessageText() = default;
    virtual std::optional<QString> messageKey() const = 0;
    virtual QString text() const = 0;
    // The nearest offset in the nearest laid-out paragraph; none when nothing is laid out.
    virtual std::optional<int> offsetAt(QPointF position) const = 0;
    virtual TextRange wordAt(int offset) const = 0;
    // From after the previous line break to the next one (or the end).
    virtual TextRange paragraphAt(int offset) const = 0;
    virtual bool overText(QPointF position) const = 0;
    // Whether an active span (link, mention, hashtag, command) lies there.
    virtual bool handlerAt(QPointF position) const = 0;
    // None inside a hidden spoiler.
    virtual std::optional<QUrl> linkAt(QPointF position) const = 0;
    virtual QString copy(int start, int end) const = 0;
    virtual QString plain(int start, int end) const = 0;
};

class HistorySelection : public QObject {
    Q_OBJECT
public:
    HistorySelection();
    ~HistorySelection() override;

    // Registers a text under its key (the empty string without one),
    // replacing any text under that key.
    void attach(std::shared_ptr<SelectableMessageText> text);
    // Removes the registration only when this very text is the registered one.
    void detach(const SelectableMessageText* text);
    std::shared_ptr<SelectableMessageText> textOf(const QString& key) const;
    // The highlight a key's text paints: the selected range when it holds the selection.
    std::optional<TextRange> rangeOf(const QString& key) const;

    // Orders the range; the copy and plain forms come from the key's text.
    void select(const QString& key, TextRange range);
    bool selectAll();
    void clear();

    const std::optional<QString>& selectedKey() const { return key_; }
    const std::optional<TextRange>& selectedRange() const { return range_; }
    bool hasText() const { return range_ && !range_->empty(); }
    QString selectedText() const { return hasText() ? copy_ : QString(); }
    QString selectedWords() const { return hasText() ? words_ : QString(); }
    std::optional<QUrl> linkAt(QPointF position) const;
    bool isOverSelection(QPointF position) const;

    // Whether the last pointer press counts as a clean click for an active span.
    bool takeClick() { return std::exchange(click_, false); }
    void setClick(bool clean) { click_ = clean; }

    // True while whole messages are selected in the chat.
    bool selectionMode() const { return selectionMode_; }
    void setSelectionMode(bool on);

Q_SIGNALS:
    // The selected range changed.
    void changed();

private:
    std::vector<std::shared_ptr<SelectableMessageText>> order_;  // registration order
    std::map<QString, std::shared_ptr<SelectableMessageText>> texts_;
    std::optional<QString> key_;
    std::optional<TextRange> range_;
    QString copy_;
    QString words_;
    bool selectionMode_ = false;
    bool click_ = false;
};

} // namespace tolm
