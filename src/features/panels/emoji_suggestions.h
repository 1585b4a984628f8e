#pragma once
// Custom emoji offered for an ordinary emoji just typed: the query before the
// caret (the run of equal emoji ending there), the candidates from the user's
// packs, the keys that choose one, and the replacement of the typed run by as
// many copies of the chosen custom emoji. The desktop strip and its placing
// near the caret read the controller; the field edits go through a hook.

#include "content/emoji_catalog.h"
#include "content/stickers.h"
#include "data/composer_memory.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QTextEdit;

namespace tolm::panels {

struct EmojiSuggestionQuery {
    QString emoji;  // as typed, with any selector or tone
    int start = 0;  // UTF-16 offset where the run begins
    int count = 1;  // copies in the run that ends at the caret
    bool operator==(const EmojiSuggestionQuery&) const = default;
};

// base/extent: the selection's ends. None unless collapsed, after 0 and
// within the text, and the character before the caret is a known emoji.
std::optional<EmojiSuggestionQuery> emojiSuggestionQueryOf(const QString& text, int base, int extent,
                                                           const std::function<bool(const QString&)>& isEmoji);

// The original form of every catalog entry's base emoji.
QSet<QString> emojiOriginalsOf(const EmojiCatalog& catalog);

// Every pack's custom emoji whose alt text matches, pack by pack, in order.
std::vector<RecentCustomEmoji> emojiSuggestionsFor(const QString& emoji, const std::vector<StickerPack>& packs);

// The phone's list: matching recent custom emoji first, then the packs';
// each pack/id once, at most 15.
std::vector<RecentCustomEmoji> phoneEmojiSuggestionsFor(const QString& emoji, const std::vector<StickerPack>& packs,
                                                        const std::vector<RecentCustomEmoji>& recent);
inline constexpr int kPhoneSuggestionsMax = 15;

struct ReplacedRun {
    QString text;
    int caret = 0;
    bool operator==(const ReplacedRun&) const = default;
};
// The text with the run replaced by count copies of replacement; none when
// the run is no longer there as the query saw it.
std::optional<ReplacedRun> replaceEmojiRun(const QString& text, const EmojiSuggestionQuery& query,
                                           const QString& replacement);

// The desktop strip's content rectangle for a caret, in screen coordinates.
QRect suggestionRect(QSize screen, QRect caret, int width);
// The strip's content width for n rows: six cells and a scroll from eight.
int suggestionStripWidth(int rows);

// One per open chat, over its composer field.
class EmojiSuggestionsController : public QObject {
    Q_OBJECT
public:
    // replace: puts count copies of the emoji over [start, end) of the field
    // and the caret after them.
    using Replace = std::function<void(int start, int end, const RecentCustomEmoji& emoji, int count)>;
    EmojiSuggestionsController(QTextEdit* field, Replace replace, QObject* parent = nullptr);

    const QSet<QString>& knownEmoji() const { return known_; }
    void setKnownEmoji(QSet<QString> known);
    const std::optional<EmojiSuggestionQuery>& query() const { return query_; }
    const std::vector<RecentCustomEmoji>& rows() const { return rows_; }
    int selected() const { return selected_; }

    // The candidates the view computed; no notification.
    void showRows(std::vector<RecentCustomEmoji> rows);
    bool shown() const;
    void select(int index);
    void hide();
    void pick(int index);
    // The desktop field's keys; true when handled.
    bool handleKey(QKeyEvent* event);

    // Told of every pick (the view that shows the rows).
    std::function<void(const RecentCustomEmoji&)> onPicked;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onText();
    void set(std::optional<EmojiSuggestionQuery> query);
    std::optional<EmojiSuggestionQuery> queryNow() const;

    QPointer<QTextEdit> field_;
    // Only compared with what the filter sees, never followed.
    const QObject* fieldObject_ = nullptr;
    Replace replace_;
    QSet<QString> known_;
    std::optional<EmojiSuggestionQuery> query_;
    std::vector<RecentCustomEmoji> rows_;
    int selected_ = -1;
    QString text_;
};

} // namespace tolm::panels
