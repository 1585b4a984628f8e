#pragma once
// An HTML5 fragment parsed in a div context (gumbo), with our own bounds on
// untrusted input: the bytes handed to the parser, the number of start tags
// and the attributes are capped, so neither the tree's depth nor its size nor
// the parser's work can grow without limit. Walk the tree iteratively; never
// recurse over untrusted depth.

#include <QString>

#include <gumbo.h>

#include <optional>

namespace tolm::html {

// The caps keep one body's parse and walk within a few milliseconds on the UI
// thread; a formatted body past them shows as its plain body where the caller
// has one (parseWholeMessageHtml).
// Bytes of UTF-8 handed to the parser; the rest of a longer body is dropped.
inline constexpr int kMaxInputBytes = 24 * 1024;
// Start tags handed to the parser; the body is cut before the next one. This
// also bounds the tree's depth (the parser frees its tree recursively).
inline constexpr int kMaxStartTags = 1024;
// Elements open at once, as a scan of the tags estimates it; the body is cut
// before a start tag that would nest deeper. The tree builder's scope checks
// walk the open elements, so deep nesting would cost quadratic time.
inline constexpr int kMaxNesting = 200;
// Bytes of text, each counted once for every element open around it: the
// tree builder looks through the open elements for each character.
inline constexpr int kMaxNestedText = 2 * 1024 * 1024;

// The only attributes handed to the parser: those the readers of the tree
// look up (and those of font by which the tree builder leaves foreign
// content). Each is kept once per tag, the first as the parser keeps it; end
// tags keep none. The parser checks each attribute against all before it on
// its tag, so distinct attributes would cost quadratic time.
inline constexpr const char* kReadAttributes[] = {"href", "src", "alt", "start", "data-mx-spoiler",
                                                  "data-mx-emoticon", "color", "face", "size", "data-mx-color"};
// Attributes kept in the whole body.
inline constexpr int kMaxAttributes = 2048;

// What a body past the caps gives: its head up to the cap, or nothing.
enum class PastCaps { cut, refuse };

class Fragment {
public:
    explicit Fragment(const QString& html, PastCaps past = PastCaps::cut);
    ~Fragment();
    Fragment(const Fragment&) = delete;
    Fragment& operator=(const Fragment&) = delete;

    // The element whose children are the fragment's nodes; null when the
    // parser gave nothing.
    const GumboNode* root() const;
    // Whether the input passed the caps above (cut, or refused whole).
    bool truncated() const { return truncated_; }

private:
    GumboOutput* output_ = nullptr;
    QByteArray bytes_;
    bool truncated_ = false;
};

// Lower-case tag name of an element ("mx-reply" for unknown tags); "" otherwise.
QString tagName(const GumboNode* node);
// name: one of kReadAttributes, lower case; no other reaches the tree.
bool hasAttribute(const GumboNode* node, const char* name);
std::optional<QString> attribute(const GumboNode* node, const char* name);
// The text of a text, white-space or CDATA node; "" otherwise.
QString nodeText(const GumboNode* node);
bool isTextNode(const GumboNode* node);

} // namespace tolm::html
