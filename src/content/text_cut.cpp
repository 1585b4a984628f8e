/*
 * Shortens texts by UTF-16 units or by code points and replaces broken surrogates, so that a cut
 * leaves no half of a pair behind.
 */
#include "content/text_cut.h"

namespace tolm {

QString cutText(const QString& text, int count) {
    if (count < 1) return QString();
    if (count >= text.size()) return text;
    // With "a" followed by a two-unit emoji, a count of 2 falls inside the pair and gives just
    // "a".
    if (text[count - 1].isHighSurrogate() && text[count].isLowSurrogate()) return text.left(count - 1);
    return text.left(count);
}

QString firstCharacters(const QString& text, int count) {
    if (text.isEmpty() || count < 1) return QString();
    int i = 0;
    int taken = 0;
    while (i < text.size() && taken < count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) i += 2;
        else i += 1;
        ++taken;
    }
    return drawable(text.left(i));
}

QString drawable(const QString& text) {
    const qsizetype n = text.size();
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool lone = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                if (changed) {
                    out += c;
                    out += text[i + 1];
                }
                ++i;
                continue;
            }
            lone = true;
        } else if (c.isLowSurrogate()) {
            lone = true;  // a low surrogate that did not follow a high one
        }
        // The copy starts at the first lone surrogate, with the sound text before it. Until then
        // nothing is written, and a text without one is returned as it came.
        if (lone && !changed) {
            changed = true;
            out.reserve(n);
            out = text.left(i);
        }
        if (changed) out += lone ? QChar(0xFFFD) : c;
    }
    return changed ? out : text;
}

} // namespace tolm
