/*
 * Parses JSON text after a flat scan of its nesting, so text that is too deep is refused before a
 * tree is built.
 */
#include "base/json_read.h"

#include <QByteArray>

namespace tolm::json {

bool withinDepth(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{' || c == '[') {
            // With maxDepth 2, "[[[" fails at the third bracket.
            if (++depth > maxDepth) return false;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<Json> parse(std::string_view text, std::size_t maxDepth) {
    if (!withinDepth(text, maxDepth)) return std::nullopt;
    // The false turns exceptions off: bad text yields a discarded value instead.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> parse(const QByteArray& text, std::size_t maxDepth) {
    return parse(std::string_view(text.constData(), std::size_t(text.size())), maxDepth);
}

std::optional<Json> parse(const QString& text) { return parse(text.toUtf8()); }

} // namespace tolm::json
