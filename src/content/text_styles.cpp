#include "content/text_styles.h"

#include <algorithm>

namespace tolm {

namespace {

const char* const kKindNames[] = {"bold",  "italic", "mono", "strike", "underline",
                                  "spoiler", "quote", "link", "pre"};

int kindIndex(StyleKind kind) { return static_cast<int>(kind); }

bool joins(const StyleRange& a, const StyleRange& b) {
    return a.kind == b.kind && a.url == b.url && a.kind != StyleKind::quote &&
           a.kind != StyleKind::pre;
}

bool byStartThenKind(const StyleRange& a, const StyleRange& b) {
    if (a.start != b.start) return a.start < b.start;
    return kindIndex(a.kind) < kindIndex(b.kind);
}

StyleRanges cut(const StyleRanges& ranges, int start, int end, std::optional<StyleKind> kind) {
    StyleRanges out;
    out.reserve(ranges.size() + 1);
    for (const auto& r : ranges) {
        const bool ofKind = !kind || r.kind == *kind;
        if (!ofKind || !(r.start < end && start < r.end)) {
            out.push_back(r);
            continue;
        }
        if (r.start < start) out.push_back({r.kind, r.start, start, r.url});
        if (end < r.end) out.push_back({r.kind, end, r.end, r.url});
    }
    return out;
}

} // namespace

QString styleKindName(StyleKind kind) {
    return QString::fromLatin1(kKindNames[kindIndex(kind)]);
}

std::optional<StyleKind> styleKindNamed(const QString& name) {
    for (int i = 0; i < 9; ++i)
        if (name == QLatin1String(kKindNames[i])) return static_cast<StyleKind>(i);
    return std::nullopt;
}

QString StyleRange::toString() const {
    QString s = QStringLiteral("StyleRange(") + styleKindName(kind) + QStringLiteral(", ") +
                QString::number(start) + QStringLiteral("..") + QString::number(end);
    if (url) s += QStringLiteral(", ") + *url;
    return s + QLatin1Char(')');
}

bool isTrimSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
           u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool isJsSpace(QChar c) { return isTrimSpace(c) && c.unicode() != 0x85; }

int leadingSpaceCount(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && isTrimSpace(text[i])) ++i;
    return textOffset(i);
}

int trailingSpaceCount(const QString& text) {
    qsizetype i = text.size();
    while (i > 0 && isTrimSpace(text[i - 1])) --i;
    return textOffset(text.size() - i);
}

QString trimmedText(const QString& text) {
    const int lead = leadingSpaceCount(text);
    if (lead == text.size()) return QString();
    const int trail = trailingSpaceCount(text);
    if (lead == 0 && trail == 0) return text;
    return text.mid(lead, text.size() - lead - trail);
}

StyleRanges tidyStyles(const StyleRanges& ranges, int length) {
    StyleRanges work;
    work.reserve(ranges.size());
    for (const auto& r : ranges) {
        if (r.kind == StyleKind::link && (!r.url || r.url->isEmpty())) continue;
        const int s = std::max(r.start, 0);
        const int e = std::min(r.end, length);
        if (s >= e) continue;
        work.push_back({r.kind, s, e, r.url});
    }
    std::stable_sort(work.begin(), work.end(), [](const StyleRange& a, const StyleRange& b) {
        if (a.kind != b.kind) return kindIndex(a.kind) < kindIndex(b.kind);
        return a.start < b.start;
    });
    StyleRanges out;
    out.reserve(work.size());
    for (const auto& r : work) {
        if (!out.empty()) {
            StyleRange& last = out.back();
            if (last.kind == r.kind && last.end >= r.start) {
                if (joins(last, r)) {
                    last.end = std::max(last.end, r.end);
                    continue;
                }
                if (r.start < last.end) {
                    if (r.end > last.end) {
                        const int from = last.end;
                        out.push_back({r.kind, from, r.end, r.url});
                    }
                    continue;
                }
            }
        }
        out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(), byStartThenKind);
    return out;
}

StyleRanges stylesIn(const StyleRanges& ranges, int start, int end) {
    StyleRanges out;
    for (const auto& r : ranges) {
        if (r.start < end && start < r.end)
            out.push_back({r.kind, std::max(r.start, start) - start, std::min(r.end, end) - start, r.url});
    }
    return out;
}

StyleRanges stylesAt(const StyleRanges& ranges, int offset) {
    StyleRanges out = ranges;
    for (auto& r : out) {
        r.start += offset;
        r.end += offset;
    }
    return out;
}

StyleRanges stylesMoved(const StyleRanges& ranges, const std::function<int(int)>& map) {
    StyleRanges out;
    for (const auto& r : ranges) {
        const int s = map(r.start);
        const int e = map(r.end);
        if (s < e) out.push_back({r.kind, s, e, r.url});
    }
    return out;
}

StyleRanges movedRanges(const StyleRanges& ranges, int from, int to, int count) {
    StyleRanges out;
    out.reserve(ranges.size());
    const int delta = count - (to - from);
    for (const auto& r : ranges) {
        if (from < to && from <= r.start && r.end <= to) continue;
        int s;
        if (r.start < from) s = r.start;
        else if (r.start < to) s = from + count;
        else s = r.start + delta;
        int e;
        if (r.end <= from) e = r.end;
        else if (r.end < to) e = from;
        else e = r.end + delta;
        if (s >= e) continue;
        out.push_back({r.kind, s, e, r.url});
    }
    return out;
}

StyleRanges stylesOfTrimmed(const QString& text, const StyleRanges& ranges) {
    if (ranges.empty()) return ranges;
    const int lead = leadingSpaceCount(text);
    const int trimmedLength = lead == text.size() ? 0 : textOffset(text.size() - lead - trailingSpaceCount(text));
    return stylesIn(ranges, lead, lead + trimmedLength);
}

TextEdit editBetween(const QString& oldText, const QString& newText, std::optional<int> caret) {
    const int lo = textOffset(oldText.size());
    const int ln = textOffset(newText.size());
    const int m = std::min(lo, ln);
    int limit = m;
    if (caret && *caret >= 0 && *caret <= ln) limit = std::min(m, ln - *caret);
    int s = 0;
    while (s < limit && oldText[lo - 1 - s] == newText[ln - 1 - s]) ++s;
    int p = 0;
    while (p < m - s && oldText[p] == newText[p]) ++p;
    return {p, lo - s, newText.mid(p, ln - s - p)};
}

StyleRanges stylesAfterEdit(const StyleRanges& ranges, const QString& oldText,
                            const QString& newText, std::optional<int> caret) {
    if (ranges.empty() || oldText == newText) return ranges;
    const TextEdit edit = editBetween(oldText, newText, caret);
    return tidyStyles(movedRanges(ranges, edit.start, edit.oldEnd, textOffset(edit.inserted.size())),
                      textOffset(newText.size()));
}

bool styleCovers(const StyleRanges& ranges, StyleKind kind, int start, int end) {
    if (start >= end) return false;
    StyleRanges ofKind;
    for (const auto& r : ranges)
        if (r.kind == kind) ofKind.push_back(r);
    std::stable_sort(ofKind.begin(), ofKind.end(),
                     [](const StyleRange& a, const StyleRange& b) { return a.start < b.start; });
    int c = start;
    for (const auto& r : ofKind) {
        if (r.start > c) return false;
        c = std::max(c, r.end);
        if (c >= end) return true;
    }
    return false;
}

StyleRanges withStyle(const StyleRanges& ranges, StyleKind kind, int start, int end, int length,
                      std::optional<QString> url) {
    if (start >= end) return tidyStyles(ranges, length);
    StyleRanges out = ranges;
    if (kind == StyleKind::link || kind == StyleKind::quote || kind == StyleKind::pre)
        out = cut(out, start, end, kind);
    out.push_back({kind, start, end, std::move(url)});
    return tidyStyles(out, length);
}

StyleRanges withoutStyle(const StyleRanges& ranges, StyleKind kind, int start, int end) {
    if (start >= end) return ranges;
    return cut(ranges, start, end, kind);
}

StyleRanges toggledStyle(const StyleRanges& ranges, StyleKind kind, int start, int end, int length) {
    if (styleCovers(ranges, kind, start, end)) return withoutStyle(ranges, kind, start, end);
    return withStyle(ranges, kind, start, end, length);
}

StyleRanges withoutStyles(const StyleRanges& ranges, int start, int end) {
    if (start >= end) return ranges;
    StyleRanges kept;
    for (const auto& r : ranges) {
        const bool block = r.kind == StyleKind::quote || r.kind == StyleKind::pre;
        if (block && r.start < end && start < r.end) continue;
        kept.push_back(r);
    }
    StyleRanges out;
    for (const auto& r : kept) {
        const bool block = r.kind == StyleKind::quote || r.kind == StyleKind::pre;
        if (block || !(r.start < end && start < r.end)) {
            out.push_back(r);
            continue;
        }
        if (r.start < start) out.push_back({r.kind, r.start, start, r.url});
        if (end < r.end) out.push_back({r.kind, end, r.end, r.url});
    }
    return out;
}

QuotedText quotedText(const QString& text, const StyleRanges& ranges, int start, int end) {
    if (start >= end) return {end, ranges, text};
    QString t = text;
    StyleRanges rs = ranges;
    if (start > 0 && start <= t.size() && t[start - 1] != QLatin1Char('\n')) {
        t.insert(start, QLatin1Char('\n'));
        rs = movedRanges(rs, start, start, 1);
        ++start;
        ++end;
    }
    if (end < t.size() && t[end] != QLatin1Char('\n')) {
        t.insert(end, QLatin1Char('\n'));
        rs = movedRanges(rs, end, end, 1);
    }
    rs = withStyle(rs, StyleKind::quote, start, end, textOffset(t.size()));
    return {end, rs, t};
}

} // namespace tolm
