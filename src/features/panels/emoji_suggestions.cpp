/*
 * Finds the run of one repeated emoji just before the caret, collects custom emoji that match it
 * and has the run replaced by the picked one. The controller listens to the text field, keeps the
 * current query and emits changed(). Its user then supplies rows through showRows() and routes
 * keys through handleKey(). Emoji are matched by their emojiOriginal() form throughout, while the
 * run itself is compared exactly. Offsets are QString positions, so one emoji often takes two or
 * more.
 */
#include "features/panels/emoji_suggestions.h"

#include "features/panels/desktop_emoji_model.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <set>

namespace tolm::panels {

// Needs a caret without a selection and at least one character before it. For "hi😀😀" with the
// caret at 6, the last character starts at 4 and the one before it is equal, so the result is
// start 2 and count 2. An unset isEmoji gives no query.
std::optional<EmojiSuggestionQuery> emojiSuggestionQueryOf(const QString& text, int base, int extent,
                                                           const std::function<bool(const QString&)>& isEmoji) {
    if (base != extent || base <= 0 || base > text.size()) return std::nullopt;
    const QString before = text.left(base);
    // The user-perceived characters before the caret, last first.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, before);
    graphemes.toEnd();
    const qsizetype end = graphemes.position();
    const qsizetype lastStart = graphemes.toPreviousBoundary();
    if (lastStart < 0) return std::nullopt;
    const QString last = before.mid(lastStart, end - lastStart);
    if (!isEmoji || !isEmoji(last)) return std::nullopt;
    int start = int(lastStart);
    int count = 1;
    while (start > 0) {
        const qsizetype previous = graphemes.toPreviousBoundary();
        // Whole characters are compared, so a variant with another skin tone ends the run.
        if (previous < 0 || QStringView(before).mid(previous, start - previous) != last) break;
        start = int(previous);
        ++count;
    }
    return EmojiSuggestionQuery{last, start, count};
}

// Holds emojiOriginal() forms, so a lookup has to convert its emoji the same way, as queryNow()
// does.
QSet<QString> emojiOriginalsOf(const EmojiCatalog& catalog) {
    QSet<QString> out;
    for (const EmojiCategory& category : catalog.categories)
        for (const EmojiEntry& entry : category.entries) out.insert(emojiOriginal(entry.emoji));
    return out;
}

// Keeps the order of the packs and their stickers, without a limit and without dropping repeats.
std::vector<RecentCustomEmoji> emojiSuggestionsFor(const QString& emoji, const std::vector<StickerPack>& packs) {
    const QString original = emojiOriginal(emoji);
    std::vector<RecentCustomEmoji> out;
    for (const StickerPack& pack : packs)
        for (const Sticker& sticker : pack.stickers)
            if (emojiOriginal(sticker.emoji) == original) out.push_back(customEmojiOf(sticker));
    return out;
}

// Recent emoji are added before the packs, so under the limit of kPhoneSuggestionsMax they get the
// first places.
std::vector<RecentCustomEmoji> phoneEmojiSuggestionsFor(const QString& emoji, const std::vector<StickerPack>& packs,
                                                        const std::vector<RecentCustomEmoji>& recent) {
    const QString original = emojiOriginal(emoji);
    std::vector<RecentCustomEmoji> out;
    std::set<QString> taken;
    auto add = [&](const RecentCustomEmoji& custom) {
        if (int(out.size()) >= kPhoneSuggestionsMax) return;
        // An emoji is known by pack and id together. One already taken from the recent list is
        // skipped when its pack comes up, so it keeps the earlier place.
        if (!taken.insert(custom.pack + QLatin1Char('/') + custom.id).second) return;
        out.push_back(custom);
    };
    for (const RecentCustomEmoji& r : recent)
        if (emojiOriginal(r.emoji.alt) == original) add(r);
    for (const StickerPack& pack : packs)
        for (const Sticker& sticker : pack.stickers)
            if (emojiOriginal(sticker.emoji) == original) add(customEmojiOf(sticker));
    return out;
}

// The query may be older than the text, so the run is checked again and a mismatch gives nothing.
// For "a😀😀b" with start 1 and count 2, the end is 5; the replacement "X" gives "aXXb" with the
// caret at 3.
std::optional<ReplacedRun> replaceEmojiRun(const QString& text, const EmojiSuggestionQuery& query,
                                           const QString& replacement) {
    const qsizetype length = query.emoji.size();
    if (query.count < 1 || length == 0 || query.start < 0) return std::nullopt;
    const qsizetype end = query.start + query.count * length;
    if (text.size() < end || text.mid(query.start, end - query.start) != query.emoji.repeated(query.count))
        return std::nullopt;
    const QString copies = replacement.repeated(query.count);
    ReplacedRun out;
    out.text = text.left(query.start) + copies + text.mid(end);
    out.caret = query.start + int(copies.size());
    return out;
}

// The result is inset by 10 from the x and y computed here. A caret at left 100 and top 200 with
// width 256 on a screen 400 wide gives x 70 and y 124, so the strip is at (80, 134) and ends 10
// above the caret. A caret too near the top puts the strip below it instead.
QRect suggestionRect(QSize screen, QRect caret, int width) {
    const int a = std::min(width, 40);
    int x = caret.left() - 10 - a / 2;
    if (x + width + 20 > screen.width()) x = screen.width() - (width + 20);
    if (x < 0) x = 0;
    int y = caret.top() - 76;
    if (y < 0) y = caret.top() + caret.height();
    return QRect(x + 10, y + 10, width, 56);
}

// Three rows give 136; from eight rows on the width is fixed at 256.
int suggestionStripWidth(int rows) { return rows <= 7 ? 40 * rows + 16 : 256; }

EmojiSuggestionsController::EmojiSuggestionsController(QTextEdit* field, Replace replace, QObject* parent)
    : QObject(parent), field_(field), fieldObject_(field), replace_(std::move(replace)) {
    if (!field_) return;
    // Text already in the field counts as seen, so it opens no suggestions until it is edited.
    text_ = field_->toPlainText();
    connect(field_, &QTextEdit::textChanged, this, [this] { onText(); });
    connect(field_, &QTextEdit::cursorPositionChanged, this, [this] { onText(); });
    field_->installEventFilter(this);
}

void EmojiSuggestionsController::setKnownEmoji(QSet<QString> known) {
    known_ = std::move(known);
}

// Gives nothing until setKnownEmoji() has filled the set, as no character is recognised before
// that.
std::optional<EmojiSuggestionQuery> EmojiSuggestionsController::queryNow() const {
    if (!field_) return std::nullopt;
    const QTextCursor cursor = field_->textCursor();
    return emojiSuggestionQueryOf(field_->toPlainText(), cursor.anchor(), cursor.position(),
                                  [this](const QString& c) { return known_.contains(emojiOriginal(c)); });
}

// An edit can raise both signals. Comparing with text_ makes only the first one count as an edit;
// the other finds the query unchanged and does nothing.
void EmojiSuggestionsController::onText() {
    if (!field_) return;
    const QString text = field_->toPlainText();
    if (text != text_) {
        text_ = text;
        set(queryNow());
        return;
    }
    // A caret move alone ends a query, it never starts one.
    if (query_ && queryNow() != query_) set(std::nullopt);
}

void EmojiSuggestionsController::set(std::optional<EmojiSuggestionQuery> query) {
    if (query == query_) return;
    query_ = std::move(query);
    // The old index belonged to the previous query's rows.
    selected_ = -1;
    Q_EMIT changed();
}

// Emits nothing, so it can be called from a handler of changed() without a loop.
void EmojiSuggestionsController::showRows(std::vector<RecentCustomEmoji> rows) {
    rows_ = std::move(rows);
    if (selected_ >= int(rows_.size())) selected_ = -1;
}

bool EmojiSuggestionsController::shown() const {
    return query_ && !rows_.empty() && field_ && field_->hasFocus();
}

void EmojiSuggestionsController::select(int index) {
    if (index == selected_) return;
    selected_ = index;
    Q_EMIT changed();
}

// Without a query, moving the caret does not bring the strip back; only the next edit can.
void EmojiSuggestionsController::hide() { set(std::nullopt); }

void EmojiSuggestionsController::pick(int index) {
    if (!query_ || index < 0 || index >= int(rows_.size()) || !field_) return;
    // Both are copied because replace_ may edit the field, which runs onText() and can change
    // query_ and rows_ during the call.
    const EmojiSuggestionQuery query = *query_;
    const RecentCustomEmoji emoji = rows_[size_t(index)];
    // The run is checked as the query saw it; a changed run hides the strip.
    if (!replaceEmojiRun(field_->toPlainText(), query, QString(QChar::ObjectReplacementCharacter))) {
        set(std::nullopt);
        return;
    }
    const int end = query.start + query.count * int(query.emoji.size());
    if (replace_) replace_(query.start, end, emoji, query.count);
    if (onPicked) onPicked(emoji);
}

// True means the key was used up; on false the caller lets the field handle it.
bool EmojiSuggestionsController::handleKey(QKeyEvent* event) {
    if (!shown() || event->type() != QEvent::KeyPress) return false;
    const int n = int(rows_.size());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing selected, Enter keeps its usual meaning in the field, whereas Tab takes the
        // first row.
        if (selected_ < 0 || selected_ >= n) return false;
        pick(selected_);
        return true;
    case Qt::Key_Tab:
        pick(selected_ >= 0 && selected_ < n ? selected_ : 0);
        return true;
    case Qt::Key_Escape: hide(); return true;
    case Qt::Key_Down:
    // With three rows the selection goes 0, 1, 2 and back to 0. Up from row 0 gives -1, no
    // selection, and from there Up and Left are the field's again.
    case Qt::Key_Right: select(selected_ < 0 || selected_ + 1 >= n ? 0 : selected_ + 1); return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (selected_ < 0) return false;
        select(selected_ - 1);
        return true;
    default: return false;
    }
}

bool EmojiSuggestionsController::eventFilter(QObject* watched, QEvent* event) {
    // Focus decides whether the strip is shown. A field losing its focus as
    // it is destroyed is no text edit any more: it is neither asked nor told.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        qobject_cast<QTextEdit*>(watched) && watched == fieldObject_)
        Q_EMIT changed();
    return QObject::eventFilter(watched, event);
}

} // namespace tolm::panels
