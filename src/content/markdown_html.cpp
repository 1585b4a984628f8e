/*
 * Feeds a text through a cmark-gfm parser with GitHub's extensions attached and renders the
 * resulting node tree to one HTML string.
 */
#include "content/markdown_html.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace tolm {

namespace {

struct MdParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct MdNodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

} // namespace

QString markdownToHtml(const QString& markdown) {
    // Lookup by name below finds an extension only after registration, which fills a process-wide
    // table and so runs once.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // No CMARK_OPT_UNSAFE: raw HTML becomes a comment and javascript: links vanish.
    const int options = CMARK_OPT_DEFAULT;
    // Declared before doc, so it is destroyed after it; the parser also owns the extension list
    // handed to the renderer.
    std::unique_ptr<cmark_parser, MdParserFree> parser(cmark_parser_new(options));
    for (const char* name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"})
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), ext);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    std::unique_ptr<cmark_node, MdNodeFree> doc(cmark_parser_finish(parser.get()));
    if (!doc) return {};
    char* html = cmark_render_html(doc.get(), options, cmark_parser_get_syntax_extensions(parser.get()));
    if (!html) return {};
    // With cmark's default allocator the HTML is plain heap memory, so it is copied here and then
    // released with free.
    QString out = QString::fromUtf8(html);
    std::free(html);
    return out;
}

} // namespace tolm
