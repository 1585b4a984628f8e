#include "content/html_fragment.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace tolm::html {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements that never hold content, or that the parser closes by themselves
// when a sibling starts: they add no nesting of their own.
bool addsNoNesting(const std::string& name) {
    static const char* const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                        "meta", "param", "source", "track", "wbr", "li", "p", "dt", "dd",
                                        "option", "optgroup", "tr", "td", "th", "tbody", "thead", "tfoot",
                                        "rt", "rp"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Formatting elements that an end tag of another element closes are opened
// again by the parser as soon as text follows, so they stay counted.
bool isFormatting(const std::string& name) {
    static const char* const names[] = {"a", "b", "big", "code", "em", "font", "i", "nobr",
                                        "s", "small", "strike", "strong", "tt", "u"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

std::string tagNameAt(const char* p, int n, int i) {
    std::string name;
    while (i < n && name.size() < 32) {
        const char c = p[i];
        if (!(isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-')) break;
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        ++i;
    }
    return name;
}

// Elements whose content the tokenizer reads as text up to their end tag.
bool isRawText(const std::string& name) {
    static const char* const names[] = {"script", "style", "xmp", "iframe", "noembed", "noframes",
                                        "title", "textarea", "plaintext"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether a name (as written) is one of kReadAttributes, ASCII case folded as
// the parser folds it.
int readAttributeIndex(const char* name, int length) {
    for (int k = 0; k < static_cast<int>(std::size(kReadAttributes)); ++k) {
        const char* want = kReadAttributes[k];
        if (static_cast<int>(std::strlen(want)) != length) continue;
        bool same = true;
        for (int i = 0; i < length && same; ++i) {
            const char c = name[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == want[i];
        }
        if (same) return k;
    }
    return -1;
}

// Copies the body for the parser, tag by tag as the parser's tokenizer reads
// them, within the caps: start tags, nesting and nested text are counted (the
// body is cut where it passes them), and a tag keeps only the attributes the readers
// look up, each once, so the parser's per-attribute work (a duplicate check
// against every attribute before it, comparisons of formatting elements)
// stays small. Which state the tokenizer is in (data, a comment, raw text)
// depends on the tree builder, so this copy only guesses it; it stays safe
// when the guess is wrong because every "<" that could open a tag in the copy
// opens one it wrote: inside comments, declarations and tags a "<" is written
// as "&lt;", which reads the same there.
class BoundedCopy {
public:
    explicit BoundedCopy(const QByteArray& bytes) : p_(bytes.constData()), n_(static_cast<int>(bytes.size())) {
        out_.reserve(bytes.size());
    }

    QByteArray take(bool* truncated) {
        int i = 0;
        while (i < n_) {
            const int lt = next('<', i);
            if (!text(i, lt)) {
                *truncated = true;
                break;
            }
            i = lt;
            if (i >= n_) break;
            const char c = i + 1 < n_ ? p_[i + 1] : '\0';
            if (isAsciiLetter(c)) {
                if (!startTag(i)) {
                    *truncated = true;
                    break;
                }
                i = tag(i + 1, false);
            } else if (c == '/' && i + 2 < n_ && isAsciiLetter(p_[i + 2])) {
                endTag(i);
                i = tag(i + 2, true);
            } else if (!rawEnd_.empty()) {
                out_.append('<');  // no comments or declarations in raw text
                ++i;
            } else if (c == '!' && i + 3 < n_ && p_[i + 2] == '-' && p_[i + 3] == '-') {
                i = opaque(i, commentEnd(i + 4));
            } else if (c == '!' || c == '?' || (c == '/' && i + 2 < n_ && p_[i + 2] != '>')) {
                i = opaque(i, std::min(n_, next('>', i + 1) + 1));
            } else {
                out_.append('<');
                ++i;
            }
        }
        return std::move(out_);
    }

private:
    int next(char c, int from) const {
        const void* at = from < n_ ? std::memchr(p_ + from, c, static_cast<size_t>(n_ - from)) : nullptr;
        return at ? static_cast<int>(static_cast<const char*>(at) - p_) : n_;
    }

    // Copies the text in [from, to); false when it passes kMaxNestedText,
    // having copied what fits.
    bool text(int from, int to) {
        const long long depth = std::max<long long>(1, static_cast<long long>(open_.size()));
        const long long room = (kMaxNestedText - nestedText_) / depth;
        if (to - from <= room) {
            nestedText_ += (to - from) * depth;
            out_.append(p_ + from, to - from);
            return true;
        }
        int cut = from + static_cast<int>(room);
        while (cut > from && (static_cast<unsigned char>(p_[cut]) & 0xC0) == 0x80) --cut;
        out_.append(p_ + from, cut - from);
        return false;
    }

    // Where a comment whose text starts at `from` ends, as the tokenizer ends
    // it ("-->", "--!>", or at once for "<!-->" and "<!--->").
    int commentEnd(int from) const {
        if (from < n_ && p_[from] == '>') return from + 1;
        if (from + 1 < n_ && p_[from] == '-' && p_[from + 1] == '>') return from + 2;
        for (int k = next('-', from); k + 2 < n_; k = next('-', k + 1)) {
            if (p_[k + 1] != '-') continue;
            if (p_[k + 2] == '>') return k + 3;
            if (p_[k + 2] == '!' && k + 3 < n_ && p_[k + 3] == '>') return k + 4;
        }
        return n_;
    }

    void escaped(int from, int to) {
        while (from < to) {
            const int lt = std::min(next('<', from), to);
            out_.append(p_ + from, lt - from);
            if (lt >= to) return;
            out_.append("&lt;");
            from = lt + 1;
        }
    }

    int opaque(int from, int to) {
        out_.append('<');
        escaped(from + 1, to);
        return to;
    }

    // Counts a start tag; false when it is past the caps.
    bool startTag(int i) {
        const std::string name = tagNameAt(p_, n_, i + 1);
        if (++tags_ > kMaxStartTags || (!addsNoNesting(name) && static_cast<int>(open_.size()) >= kMaxNesting))
            return false;
        if (!addsNoNesting(name)) open_.push_back(name);
        return true;
    }

    void endTag(int i) {
        const std::string name = tagNameAt(p_, n_, i + 2);
        for (size_t k = open_.size(); k > 0; --k) {
            if (open_[k - 1] != name) continue;
            std::vector<std::string> reopened;
            for (size_t j = k; j < open_.size(); ++j)
                if (isFormatting(open_[j])) reopened.push_back(open_[j]);
            open_.resize(k - 1);
            open_.insert(open_.end(), reopened.begin(), reopened.end());
            break;
        }
    }

    // Reads the tag whose name starts at `name` and writes it with the
    // attributes it keeps; an end tag keeps none (the parser drops them). A
    // tag the body ends inside is dropped, as the parser drops it. Answers
    // where the tag ends.
    int tag(int name, bool end) {
        std::vector<Kept>& kept = kept_;
        kept.clear();
        unsigned seen = 0;  // bit k: kReadAttributes[k] kept already
        int k = name;
        while (k < n_ && !isSpace(p_[k]) && p_[k] != '/' && p_[k] != '>') ++k;
        const int nameEnd = k;
        bool selfClosing = false;
        auto keep = [&](int nf, int nt, int vf, int vt) {
            if (end || attributes_ >= kMaxAttributes) return;
            const int index = readAttributeIndex(p_ + nf, nt - nf);
            if (index < 0 || (seen & (1u << index))) return;
            seen |= 1u << index;
            ++attributes_;
            kept.push_back({nf, nt, vf, vt});
        };
        while (true) {
            while (k < n_ && isSpace(p_[k])) ++k;
            if (k >= n_) return n_;
            if (p_[k] == '>') {
                ++k;
                break;
            }
            if (p_[k] == '/') {
                ++k;
                if (k < n_ && p_[k] == '>') {
                    selfClosing = true;
                    ++k;
                    break;
                }
                continue;
            }
            const int nameFrom = k++;
            while (k < n_ && !isSpace(p_[k]) && p_[k] != '/' && p_[k] != '>' && p_[k] != '=') ++k;
            const int nameTo = k;
            while (k < n_ && isSpace(p_[k])) ++k;
            if (k >= n_) return n_;
            if (p_[k] != '=') {
                keep(nameFrom, nameTo, -1, -1);
                continue;
            }
            ++k;
            while (k < n_ && isSpace(p_[k])) ++k;
            if (k >= n_) return n_;
            if (p_[k] == '>') {
                keep(nameFrom, nameTo, -1, -1);
                ++k;
                break;
            }
            const int valueFrom = k;
            if (p_[k] == '"' || p_[k] == '\'') {
                k = next(p_[k], k + 1);
                if (k >= n_) return n_;
                ++k;
            } else {
                while (k < n_ && !isSpace(p_[k]) && p_[k] != '>') ++k;
            }
            keep(nameFrom, nameTo, valueFrom, k);
        }
        out_.append(end ? "</" : "<");
        escaped(name, nameEnd);
        for (const Kept& a : kept) {
            out_.append(' ');
            escaped(a.nameFrom, a.nameTo);
            if (a.valueFrom < 0) continue;
            out_.append('=');
            escaped(a.valueFrom, a.valueTo);
        }
        out_.append(selfClosing && !end ? "/>" : ">");
        std::string lower;
        for (int c = name; c < nameEnd && lower.size() <= 9; ++c)
            lower += p_[c] >= 'A' && p_[c] <= 'Z' ? static_cast<char>(p_[c] - 'A' + 'a') : p_[c];
        if (end && lower == rawEnd_) rawEnd_.clear();
        else if (!end && rawEnd_.empty() && isRawText(lower)) rawEnd_ = lower;
        return k;
    }

    struct Kept {
        int nameFrom, nameTo, valueFrom, valueTo;  // value -1 when none
    };

    const char* p_;
    int n_;
    QByteArray out_;
    std::vector<Kept> kept_;
    // The element whose raw text (no tags but its end tag) the tokenizer
    // reads now, as this copy guesses it; empty outside.
    std::string rawEnd_;
    int tags_ = 0;
    int attributes_ = 0;
    long long nestedText_ = 0;
    std::vector<std::string> open_;
};

// Cuts the UTF-8 body to the caps, never inside a character and, for the tag
// caps, right before the start tag beyond them.
QByteArray boundedBody(const QString& html, bool* truncated) {
    QByteArray bytes = html.toUtf8();
    *truncated = false;
    if (bytes.size() > kMaxInputBytes) {
        int cut = kMaxInputBytes;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.truncate(cut);
        *truncated = true;
    }
    return BoundedCopy(bytes).take(truncated);
}

} // namespace

Fragment::Fragment(const QString& html, PastCaps past) {
    bytes_ = boundedBody(html, &truncated_);
    if (truncated_ && past == PastCaps::refuse) {
        bytes_.clear();
        return;
    }
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0;  // errors are not read; keep none
    output_ = gumbo_parse_with_options(&options, bytes_.constData(), static_cast<size_t>(bytes_.size()));
}

Fragment::~Fragment() {
    if (output_) gumbo_destroy_output(&kGumboDefaultOptions, output_);
}

const GumboNode* Fragment::root() const { return output_ ? output_->root : nullptr; }

QString tagName(const GumboNode* node) {
    if (!node || (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)) return {};
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN) return QString::fromLatin1(gumbo_normalized_tagname(e.tag));
    GumboStringPiece piece = e.original_tag;
    if (!piece.data || piece.length == 0) return {};
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length)).toLower();
}

bool hasAttribute(const GumboNode* node, const char* name) {
    if (!node || (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)) return false;
    return gumbo_get_attribute(&node->v.element.attributes, name) != nullptr;
}

std::optional<QString> attribute(const GumboNode* node, const char* name) {
    if (!node || (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)) return std::nullopt;
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
    if (!a) return std::nullopt;
    return QString::fromUtf8(a->value);
}

bool isTextNode(const GumboNode* node) {
    return node && (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                    node->type == GUMBO_NODE_CDATA);
}

QString nodeText(const GumboNode* node) {
    if (!isTextNode(node)) return {};
    return QString::fromUtf8(node->v.text.text);
}

} // namespace tolm::html
