#pragma once
// Markdown to HTML with GitHub's extensions (tables, strike-through, links
// found in text, task lists). Raw HTML in the text is left out and unsafe
// link schemes are dropped, so the result is only ever Markdown's own tags.

#include <QString>

namespace tolm {

QString markdownToHtml(const QString& markdown);

} // namespace tolm
