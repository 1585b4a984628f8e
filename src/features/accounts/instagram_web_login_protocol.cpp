#include "features/accounts/instagram_web_login_protocol.h"

#include "features/auth/web_program_messages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace tolm::instagramweb {

namespace {

constexpr int kMinSide = 200;
constexpr int kMaxSide = 4096;
constexpr qsizetype kMaxText = 1024;
constexpr qsizetype kMaxFields = 32;
constexpr qsizetype kMaxFamilies = 8;
constexpr qsizetype kMaxFamily = 128;

std::optional<int> whole(const QJsonValue& value, int low, int high) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= low && d <= high) || d != double(int(d))) return std::nullopt;
    return int(d);
}

std::optional<QString> text(const QJsonObject& o, const char* key, bool mayBeEmpty = true) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return std::nullopt;
    const QString s = v.toString();
    if (s.size() > kMaxText || (!mayBeEmpty && s.isEmpty())) return std::nullopt;
    return s;
}

// A list of at most most non-empty texts of at most longest characters each.
std::optional<QStringList> texts(const QJsonObject& o, const char* key, qsizetype most, qsizetype longest) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray() || v.toArray().size() > most) return std::nullopt;
    QStringList out;
    for (const QJsonValue& t : v.toArray()) {
        if (!t.isString() || t.toString().isEmpty() || t.toString().size() > longest) return std::nullopt;
        out << t.toString();
    }
    return out;
}

} // namespace

QByteArray encodeRequest(const Request& r) {
    QJsonObject o;
    o.insert(QStringLiteral("proxy_port"), int(r.proxyPort));
    o.insert(QStringLiteral("proxy_user"), r.proxyUser);
    o.insert(QStringLiteral("proxy_password"), r.proxyPassword);
    if (r.waitPattern) o.insert(QStringLiteral("wait_pattern"), *r.waitPattern);
    o.insert(QStringLiteral("fields"), QJsonArray::fromStringList(r.fields));
    o.insert(QStringLiteral("title"), r.title);
    o.insert(QStringLiteral("failed_text"), r.failedText);
    o.insert(QStringLiteral("retry_text"), r.retryText);
    o.insert(QStringLiteral("close_text"), r.closeText);
    o.insert(QStringLiteral("background"), r.background);
    o.insert(QStringLiteral("title_colour"), r.titleColour);
    o.insert(QStringLiteral("secondary_colour"), r.secondaryColour);
    o.insert(QStringLiteral("accent_colour"), r.accentColour);
    o.insert(QStringLiteral("icon_colour"), r.iconColour);
    o.insert(QStringLiteral("icon_overlay"), r.iconOverlay);
    o.insert(QStringLiteral("font_families"), QJsonArray::fromStringList(r.fontFamilies));
    o.insert(QStringLiteral("bar_height"), r.barHeight);
    o.insert(QStringLiteral("icon_size"), r.iconSize);
    o.insert(QStringLiteral("title_size"), r.titleSize);
    o.insert(QStringLiteral("title_weight"), r.titleWeight);
    o.insert(QStringLiteral("body_size"), r.bodySize);
    o.insert(QStringLiteral("body_weight"), r.bodyWeight);
    o.insert(QStringLiteral("width"), r.size.width());
    o.insert(QStringLiteral("height"), r.size.height());
    if (r.centre) {
        o.insert(QStringLiteral("centre_x"), r.centre->x());
        o.insert(QStringLiteral("centre_y"), r.centre->y());
    }
    return webprogram::messageLine(o);
}

std::optional<Request> decodeRequest(const QByteArray& bytes) {
    const auto message = webprogram::messageObject(bytes, kMaxRequestBytes);
    if (!message) return std::nullopt;
    const QJsonObject& o = *message;
    Request r;
    const auto port = whole(o.value(QStringLiteral("proxy_port")), 1, 65535);
    const auto user = text(o, "proxy_user", false);
    const auto password = text(o, "proxy_password", false);
    if (!port || !user || !password) return std::nullopt;
    r.proxyPort = std::uint16_t(*port);
    r.proxyUser = *user;
    r.proxyPassword = *password;
    if (o.contains(QStringLiteral("wait_pattern"))) {
        const auto pattern = text(o, "wait_pattern");
        if (!pattern) return std::nullopt;
        r.waitPattern = *pattern;
    }
    const auto fields = texts(o, "fields", kMaxFields, kMaxText);
    if (!fields) return std::nullopt;
    r.fields = *fields;
    const auto title = text(o, "title");
    const auto failed = text(o, "failed_text");
    const auto retry = text(o, "retry_text");
    const auto close = text(o, "close_text");
    if (!title || !failed || !retry || !close) return std::nullopt;
    r.title = *title;
    r.failedText = *failed;
    r.retryText = *retry;
    r.closeText = *close;
    for (auto [key, slot] : {std::pair{"background", &r.background}, std::pair{"title_colour", &r.titleColour},
                             std::pair{"secondary_colour", &r.secondaryColour},
                             std::pair{"accent_colour", &r.accentColour}, std::pair{"icon_colour", &r.iconColour}}) {
        const auto colour = text(o, key);
        if (!colour || !webprogram::wellFormedColour(*colour)) return std::nullopt;
        *slot = *colour;
    }
    const auto overlay = text(o, "icon_overlay");
    if (!overlay || !webprogram::wellFormedAlphaColour(*overlay)) return std::nullopt;
    r.iconOverlay = *overlay;
    const auto families = texts(o, "font_families", kMaxFamilies, kMaxFamily);
    if (!families) return std::nullopt;
    r.fontFamilies = *families;
    const auto bar = whole(o.value(QStringLiteral("bar_height")), 24, 200);
    const auto iconSize = whole(o.value(QStringLiteral("icon_size")), 8, 96);
    const auto titleSize = whole(o.value(QStringLiteral("title_size")), 6, 96);
    const auto titleWeight = whole(o.value(QStringLiteral("title_weight")), 1, 1000);
    const auto bodySize = whole(o.value(QStringLiteral("body_size")), 6, 96);
    const auto bodyWeight = whole(o.value(QStringLiteral("body_weight")), 1, 1000);
    const auto width = whole(o.value(QStringLiteral("width")), kMinSide, kMaxSide);
    const auto height = whole(o.value(QStringLiteral("height")), kMinSide, kMaxSide);
    if (!bar || !iconSize || !titleSize || !titleWeight || !bodySize || !bodyWeight || !width || !height)
        return std::nullopt;
    r.barHeight = *bar;
    r.iconSize = *iconSize;
    r.titleSize = *titleSize;
    r.titleWeight = *titleWeight;
    r.bodySize = *bodySize;
    r.bodyWeight = *bodyWeight;
    r.size = QSize(*width, *height);
    if (o.contains(QStringLiteral("centre_x")) || o.contains(QStringLiteral("centre_y"))) {
        const auto x = whole(o.value(QStringLiteral("centre_x")), -100000, 100000);
        const auto y = whole(o.value(QStringLiteral("centre_y")), -100000, 100000);
        if (!x || !y) return std::nullopt;
        r.centre = QPoint(*x, *y);
    }
    return r;
}

QByteArray encodeSession(const InstagramSession& session) {
    QJsonObject cookies;
    for (const auto& [name, value] : session.cookies) cookies.insert(name, value);
    QJsonObject o;
    o.insert(QStringLiteral("cookies"), cookies);
    o.insert(QStringLiteral("user_agent"), session.userAgent);
    return webprogram::messageLine(o);
}

std::optional<InstagramSession> decodeSession(const QByteArray& line, const QStringList& fields) {
    const auto message = webprogram::messageObject(line, kMaxSessionBytes);
    if (!message) return std::nullopt;
    const QJsonObject& o = *message;
    const QJsonValue cookies = o.value(QStringLiteral("cookies"));
    const QJsonValue agent = o.value(QStringLiteral("user_agent"));
    if (!cookies.isObject() || !agent.isString()) return std::nullopt;
    InstagramSession session;
    // It goes into a request header: no control characters, no overlong text.
    const QString ua = agent.toString();
    const bool clean = ua.size() <= kMaxText && std::none_of(ua.begin(), ua.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    session.userAgent = clean ? ua : QString();
    const QJsonObject jar = cookies.toObject();
    for (const QString& field : fields) {
        const QJsonValue v = jar.value(field);
        if (v.isString() && !v.toString().isEmpty()) session.cookies[field] = v.toString();
    }
    return session;
}

} // namespace tolm::instagramweb
