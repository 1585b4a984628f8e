/*
 * Parses JSON without throwing on malformed text, which comes back as nullopt; the QString
 * overload goes through UTF-8.
 */
#include "content/json_read.h"

#include <QByteArray>

namespace tolm::json {

std::optional<Json> parse(const QByteArray& text) {
    Json value = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> parse(const QString& text) { return parse(text.toUtf8()); }

} // namespace tolm::json
