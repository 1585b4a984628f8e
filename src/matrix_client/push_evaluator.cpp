#include "matrix_client/push_evaluator.h"

#include "matrix_client/json_fields.h"

#include <QRegularExpression>

#include <unordered_map>

namespace tolm::mx {


namespace {

QString globToRegex(const QString& pattern) {
    QString out;
    out.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('*')) {
            out += QLatin1String(".*?");
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 2);
            if (close < 0) {
                out += QLatin1String("\\[");
                continue;
            }
            QString body = pattern.mid(i + 1, close - i - 1);
            out += QLatin1Char('[');
            if (body.startsWith(QLatin1Char('!'))) {
                out += QLatin1Char('^');
                body.remove(0, 1);
            }
            for (const QChar b : body) {
                if (b == QLatin1Char('\\') || b == QLatin1Char('^') || b == QLatin1Char('[') ||
                    b == QLatin1Char(']'))
                    out += QLatin1Char('\\');
                out += b;
            }
            out += QLatin1Char(']');
            i = close;
        } else {
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

// Compiling is the expensive part; rules repeat their few patterns endlessly.
const QRegularExpression& compiledGlob(const QString& pattern, bool whole) {
    thread_local std::unordered_map<QString, QRegularExpression> cache;
    if (cache.size() > 1024)
        cache.clear();
    const QString key = (whole ? QLatin1Char('w') : QLatin1Char('p')) + pattern;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QString inner = globToRegex(pattern);
        const QString regex = whole ? QStringLiteral("^(?:") + inner + QStringLiteral(")$")
                                    : QStringLiteral("(?:^|\\W)(?:") + inner + QStringLiteral(")(?:\\W|$)");
        QRegularExpression re(regex, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
        it = cache.emplace(key, std::move(re)).first;
    }
    return it->second;
}

bool hasGlob(const QString& pattern) {
    for (const QChar c : pattern)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            return true;
    return false;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// needle occurs in value as whole words (case-insensitive), without a regex.
bool containsWords(const QString& value, const QString& needle) {
    if (needle.isEmpty())
        return false;
    for (qsizetype from = 0;;) {
        const qsizetype at = value.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        const qsizetype end = at + needle.size();
        if ((at == 0 || !isWordChar(value[at - 1])) && (end == value.size() || !isWordChar(value[end])))
            return true;
        from = at + 1;
    }
}

std::optional<QString> stringAt(const nlohmann::json& event, const QString& key) {
    const nlohmann::json* value = PushRuleEvaluator::property(event, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

bool isSimpleValue(const nlohmann::json& v) {
    return v.is_string() || v.is_number_integer() || v.is_boolean() || v.is_null();
}

// Exact equality of two simple values: no number matches a boolean or a text,
// and signed and unsigned integers compare by value.
bool sameSimpleValue(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number_integer() && b.is_number_integer())
        return a == b;
    return a.type() == b.type() && isSimpleValue(a) && a == b;
}

std::optional<long long> levelOf(const nlohmann::json& v) {
    if (v.is_number_integer())
        return fields::clamped<long long>(v);
    if (v.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

long long senderLevel(const nlohmann::json& powerLevels, const QString& sender) {
    long long level = 0;
    if (!powerLevels.is_object())
        return level;
    if (const auto it = powerLevels.find("users_default"); it != powerLevels.end())
        level = levelOf(*it).value_or(0);
    if (const auto users = powerLevels.find("users"); users != powerLevels.end() && users->is_object())
        if (const auto it = users->find(sender.toStdString()); it != users->end())
            if (auto l = levelOf(*it))
                level = *l;
    return level;
}

long long notificationLevel(const nlohmann::json& powerLevels, const QString& key) {
    if (powerLevels.is_object())
        if (const auto n = powerLevels.find("notifications"); n != powerLevels.end() && n->is_object())
            if (const auto it = n->find(key.toStdString()); it != n->end())
                if (auto l = levelOf(*it))
                    return *l;
    return 50;
}

} // namespace

bool PushRuleEvaluator::globMatches(const QString& pattern, const QString& value, bool whole) {
    // Most patterns are plain text (room ids, event types, user names).
    if (!hasGlob(pattern))
        return whole ? value.compare(pattern, Qt::CaseInsensitive) == 0 : containsWords(value, pattern);
    const QRegularExpression& re = compiledGlob(pattern, whole);
    return re.isValid() && re.match(value).hasMatch();
}

const nlohmann::json* PushRuleEvaluator::property(const nlohmann::json& event, const QString& key) {
    if (key.isEmpty())
        return nullptr;
    std::vector<QString> parts(1);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c == QLatin1Char('\\') && i + 1 < key.size() &&
            (key[i + 1] == QLatin1Char('.') || key[i + 1] == QLatin1Char('\\'))) {
            parts.back() += key[++i];
        } else if (c == QLatin1Char('.')) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    const nlohmann::json* at = &event;
    for (const QString& part : parts) {
        if (!at->is_object())
            return nullptr;
        const auto it = at->find(part.toStdString());
        if (it == at->end())
            return nullptr;
        at = &*it;
    }
    return at;
}

bool PushRuleEvaluator::memberCountHolds(const QString& is, int memberCount) {
    QStringView text = QStringView(is).trimmed();
    QStringView op;
    for (const char* candidate : {"==", "<=", ">=", "<", ">"}) {
        if (text.startsWith(QLatin1String(candidate))) {
            op = text.left(qsizetype(qstrlen(candidate)));
            text = text.mid(op.size()).trimmed();
            break;
        }
    }
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    bool ok = false;
    const long long n = text.toLongLong(&ok);
    if (!ok)
        return false;
    if (op.isEmpty() || op == QLatin1String("=="))
        return memberCount == n;
    if (op == QLatin1String("<"))
        return memberCount < n;
    if (op == QLatin1String(">"))
        return memberCount > n;
    if (op == QLatin1String("<="))
        return memberCount <= n;
    return memberCount >= n;
}

bool PushRuleEvaluator::conditionHolds(const PushCondition& c, const nlohmann::json& event,
                                       const PushContext& context) {
    if (c.kind == QLatin1String("event_match")) {
        if (c.raw.is_object() && !c.raw.contains("pattern"))
            return false;
        const auto value = stringAt(event, c.key);
        if (!value)
            return false;
        // Body patterns match words of the text; every other key the whole value.
        return globMatches(c.pattern, *value, c.key != QLatin1String("content.body"));
    }
    if (c.kind == QLatin1String("event_property_is")) {
        const nlohmann::json* value = property(event, c.key);
        return value && isSimpleValue(c.value) && sameSimpleValue(*value, c.value);
    }
    if (c.kind == QLatin1String("event_property_contains")) {
        const nlohmann::json* value = property(event, c.key);
        if (!value || !value->is_array() || !isSimpleValue(c.value))
            return false;
        for (const nlohmann::json& item : *value)
            if (sameSimpleValue(item, c.value))
                return true;
        return false;
    }
    if (c.kind == QLatin1String("contains_display_name")) {
        if (!context.displayName || context.displayName->trimmed().isEmpty())
            return false;
        const auto body = stringAt(event, QStringLiteral("content.body"));
        return body && containsWords(*body, *context.displayName);
    }
    if (c.kind == QLatin1String("room_member_count"))
        return memberCountHolds(c.is, context.memberCount);
    if (c.kind == QLatin1String("sender_notification_permission")) {
        const auto sender = stringAt(event, QStringLiteral("sender"));
        if (!sender || c.key.isEmpty())
            return false;
        return senderLevel(context.powerLevels, *sender) >= notificationLevel(context.powerLevels, c.key);
    }
    return false;
}

bool PushRuleEvaluator::ruleMatches(PushRuleKind kind, const PushRule& rule, const nlohmann::json& event,
                                    const PushContext& context) const {
    if (!rule.readable)
        return false;
    switch (kind) {
    case PushRuleKind::override_:
    case PushRuleKind::underride:
        for (const auto& c : rule.conditions)
            if (!conditionHolds(c, event, context))
                return false;
        return true;
    case PushRuleKind::content: {
        if (!rule.pattern)
            return false;
        const auto body = stringAt(event, QStringLiteral("content.body"));
        return body && globMatches(*rule.pattern, *body, false);
    }
    case PushRuleKind::room:
        return stringAt(event, QStringLiteral("room_id")) == rule.ruleId;
    case PushRuleKind::sender:
        return stringAt(event, QStringLiteral("sender")) == rule.ruleId;
    }
    return false;
}

PushRuleEvaluator::PushRuleEvaluator(PushRuleSet rules) : rules_(std::move(rules)) {
    for (PushRuleKind kind : kPushRuleKinds) {
        auto& prepared = prepared_[std::size_t(kind)];
        const auto& list = rules_.rules(kind);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PushRule& rule = list[i];
            if (!rule.enabled || !rule.readable)
                continue;
            Prepared p;
            p.index = i;
            if (kind == PushRuleKind::room) {
                p.onlyRoom = rule.ruleId;
                p.roomBound = true;
            }
            for (const PushCondition& c : rule.conditions) {
                if (c.kind == QLatin1String("event_match") && c.key == QLatin1String("room_id") &&
                    !hasGlob(c.pattern) && !(c.raw.is_object() && !c.raw.contains("pattern"))) {
                    p.onlyRoom = c.pattern;
                    p.roomBound = true;
                }
            }
            // The old mention rules stand aside for events that carry m.mentions.
            p.mentionFallback = rule.ruleId == QLatin1String(".m.rule.contains_display_name") ||
                                rule.ruleId == QLatin1String(".m.rule.contains_user_name") ||
                                rule.ruleId == QLatin1String(".m.rule.roomnotif");
            prepared.push_back(std::move(p));
        }
    }
}

std::optional<PushMatch> PushRuleEvaluator::match(const nlohmann::json& event, const PushContext& context) const {
    if (!event.is_object())
        return std::nullopt;
    const QString roomId = stringAt(event, QStringLiteral("room_id")).value_or(QString());
    const bool hasMentions = property(event, QStringLiteral("content.m\\.mentions")) != nullptr;
    for (PushRuleKind kind : kPushRuleKinds) {
        const auto& list = rules_.rules(kind);
        for (const Prepared& p : prepared_[std::size_t(kind)]) {
            // Room rules compare exactly, room_id conditions without case.
            if (p.roomBound &&
                roomId.compare(p.onlyRoom, kind == PushRuleKind::room ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
                continue;
            if (p.mentionFallback && hasMentions)
                continue;
            const PushRule& rule = list[p.index];
            if (!ruleMatches(kind, rule, event, context))
                continue;
            return PushMatch{kind, rule.ruleId, PushActions::fromJson(rule.actions)};
        }
    }
    return std::nullopt;
}

} // namespace tolm::mx
