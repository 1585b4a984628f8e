#include "content/html_fragment.h"

#include <cstring>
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
    int tags = 0;
    std::vector<std::string> open;
    const int n = static_cast<int>(bytes.size());  // at most kMaxInputBytes
    const char* p = bytes.constData();
    for (int i = 0; i + 1 < n; ++i) {
        if (p[i] != '<') continue;
        const char c = p[i + 1];
        if (isAsciiLetter(c)) {
            const std::string name = tagNameAt(p, n, i + 1);
            if (++tags > kMaxStartTags || (!addsNoNesting(name) && static_cast<int>(open.size()) >= kMaxNesting)) {
                bytes.truncate(i);
                *truncated = true;
                break;
            }
            if (!addsNoNesting(name)) open.push_back(name);
        } else if (c == '/' && i + 2 < n && isAsciiLetter(p[i + 2])) {
            const std::string name = tagNameAt(p, n, i + 2);
            for (size_t k = open.size(); k > 0; --k) {
                if (open[k - 1] != name) continue;
                std::vector<std::string> reopened;
                for (size_t j = k; j < open.size(); ++j)
                    if (isFormatting(open[j])) reopened.push_back(open[j]);
                open.resize(k - 1);
                open.insert(open.end(), reopened.begin(), reopened.end());
                break;
            }
        }
    }
    return bytes;
}

} // namespace

Fragment::Fragment(const QString& html) {
    bytes_ = boundedBody(html, &truncated_);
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
