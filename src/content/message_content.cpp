/*
 * Reads the JSON content of Matrix events and derives what can be shown from it: the kind of
 * message, its body, caption or HTML, and any forward, album, sticker or GIF data. Content is
 * untyped input, so each reader checks presence and type and falls back to none or a default. Text
 * readers first pass the content through unwrapped, which strips a forward header written into the
 * text, and then read the plain result. messageKindOf picks the kind, and announcedText uses that
 * kind to choose among the text readers. The installed service line readers are the only state
 * that lasts between calls.
 */
#include "content/message_content.h"

#include "base/event_types.h"

#include "content/emoji_refs.h"
#include "content/gif_media_hosts.h"
#include "base/json_read.h"
#include "content/message_markup.h"
#include "content/shared_contact.h"
#include "content/spoiler_text.h"
#include "content/text_styles.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace tolm {

using Json = nlohmann::json;

namespace {

// Both body and formatted_body must start with this header to count as a forward written into the
// text.
const QLatin1String kForwardHeader("Forwarded message from ");
const QLatin1String kForwardQuote("<br><blockquote data-telegram-forward>");
const QLatin1String kQuoteEnd("</blockquote>");
const QLatin1String kHtmlFormat("org.matrix.custom.html");

QString textOr(const Json& o, const char* key, const QString& fallback = QString()) {
    return json::text(o, key).value_or(fallback);
}

// An empty text is blank too.
bool isBlank(const QString& t) { return leadingSpaceCount(t) == t.size(); }


// Only a relation with a text event id makes a reply. Without one, a body that starts with ">" is
// the sender's own quote and must not be cut.
bool isReply(const Json& content) {
    const Json* rel = json::member(content, "m.relates_to");
    if (!rel || !rel->is_object()) return false;
    const Json* inReply = json::member(*rel, "m.in_reply_to");
    return inReply && inReply->is_object() && json::text(*inReply, "event_id").has_value();
}

// "msgtype", a missing or non-text one counting as "m.text".
QString msgtypeOf(const Json& content) { return textOr(content, "msgtype", QStringLiteral("m.text")); }

// Length of the reply fallback at the start of body, or -1. Follows
// "^>( \*)? <[^>]+>[^\n\r]+\r?\n(> [^\n]*\r?\n)*\r?\n" without backtracking:
// every line of the quote has exactly one way to match.
qsizetype replyFallbackLength(const QString& b) {
    const qsizetype n = b.size();
    if (n < 1 || b[0] != QLatin1Char('>')) return -1;
    qsizetype p = 1;
    // The form "> * <" skips the star, so that both forms go on at " <".
    if (b.mid(p, 4) == QLatin1String(" * <")) p += 2;
    if (b.mid(p, 2) != QLatin1String(" <")) return -1;
    p += 2;
    const qsizetype close = b.indexOf(QLatin1Char('>'), p);
    if (close <= p) return -1;
    p = close + 1;
    qsizetype k = p;
    while (k < n && b[k] != QLatin1Char('\n') && b[k] != QLatin1Char('\r')) ++k;
    // The first line needs some text after the sender and a line end.
    if (k == p || k >= n) return -1;
    if (b[k] == QLatin1Char('\n')) p = k + 1;
    else if (k + 1 < n && b[k + 1] == QLatin1Char('\n')) p = k + 2;
    else return -1;
    // Quoted lines: "> " and anything up to and including the next line feed.
    while (p + 1 < n && b[p] == QLatin1Char('>') && b[p + 1] == QLatin1Char(' ')) {
        const qsizetype nl = b.indexOf(QLatin1Char('\n'), p + 2);
        // A quoted line without a line end cannot be followed by the blank line, so the checks
        // below return -1.
        if (nl < 0) break;
        p = nl + 1;
    }
    // The blank line is required; without it the whole body is kept.
    if (p < n && b[p] == QLatin1Char('\n')) return p + 1;
    if (p + 1 < n && b[p] == QLatin1Char('\r') && b[p + 1] == QLatin1Char('\n')) return p + 2;
    return -1;
}

// "&amp;" is replaced last. Done first, it would turn "&amp;lt;" into "&lt;" and then into "<",
// decoding the text twice.
QString unescape(QString t) {
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&#34;"), QLatin1String("\""));
    t.replace(QLatin1String("&#39;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

bool hasLineBreak(QStringView t) {
    for (QChar c : t)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return true;
    return false;
}

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Percent-decodes a permalink target; none when a "%" lacks two hex digits.
std::optional<QString> percentDecoded(const QString& t) {
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] != QLatin1Char('%')) continue;
        if (i + 2 >= t.size() || !isHex(t[i + 1]) || !isHex(t[i + 2])) return std::nullopt;
    }
    // The digits are checked beforehand because Qt's decoder reports no error for a malformed
    // escape.
    return QUrl::fromPercentEncoding(t.toUtf8());
}

// A quick test on the stored UTF-8, without converting to QString. It looks only at the HTML;
// splitForward makes the full check.
bool startsWithForwardHeader(const Json& content) {
    const Json* html = json::member(content, "formatted_body");
    return html && html->is_string() && html->get_ref<const std::string&>().rfind("Forwarded message from ", 0) == 0;
}

// The content itself, or its unwrapped forward kept in holder: no copy for
// the common content that is no bridge-form forward.
const Json& unwrapped(const Json& content, std::optional<Json>& holder) {
    // The result may refer to content or to holder, so both must outlive it. Callers therefore
    // declare holder in their own scope.
    if (!startsWithForwardHeader(content)) return content;
    holder = unforwarded(content);
    return *holder;
}

// A file has a caption only if it names its file separately and the body says something else. With
// filename "a.png", the body "a.png" gives no caption and "Look" gives "Look". Without a filename
// the body is not taken for a caption.
QString captionOfUnwrapped(const Json& c) {
    const auto body = json::text(c, "body");
    const QString candidate = body ? withoutReplyFallback(*body, c) : QString();
    const auto filename = json::text(c, "filename");
    if (filename && *filename != candidate) return candidate;
    return QString();
}

// One stream whose video is explicitly not muted is enough; a stream without the flag does not
// count as video.
bool isSdpStreamVideo(const Json& metadata) {
    for (auto it = metadata.begin(); it != metadata.end(); ++it) {
        if (!it->is_object()) continue;
        const Json* muted = json::member(*it, "video_muted");
        if (muted && muted->is_boolean() && !muted->get<bool>()) return true;
    }
    return false;
}

// The address decides whether there is a file at all. Unusable measures are only left out, so a
// width of 3e9 is dropped as too large for int while a size of 3e9 is kept.
std::optional<WebFile> webFileOf(const Json& value, const QStringList& hosts) {
    if (!value.is_object()) return std::nullopt;
    const auto url = json::text(value, "url");
    if (!url || !isGifMediaUrl(*url, hosts)) return std::nullopt;
    auto rounded = [&](const char* key) -> std::optional<std::int64_t> {
        const auto n = json::number(value, key);
        // llround has no defined result for a value outside its range. The bound lies just below
        // the 64-bit limit of about 9.22e18, and NaN and infinity are refused as well.
        if (!n || !std::isfinite(*n) || std::fabs(*n) > 9.0e18) return std::nullopt;
        return static_cast<std::int64_t>(std::llround(*n));
    };
    auto asInt = [](std::optional<std::int64_t> v) -> std::optional<int> {
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(*v);
    };
    WebFile f;
    f.url = *url;
    f.width = asInt(rounded("w"));
    f.height = asInt(rounded("h"));
    f.size = rounded("size");
    return f;
}

// The narrow character set also refuses a slash or a query left over when stickerRefOf cuts the
// name out of an address.
bool isPackName(const QString& t) {
    if (t.isEmpty() || t.size() > 64) return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')) return false;
    }
    return true;
}

// Holds the readers for the whole program. The defaults test only for the marker, and for
// com.vantor.wa_service also that it is an object; its contents are not examined.
ServiceLineReaders& installedReaders() {
    static ServiceLineReaders readers{
        [](const Json& c) { return json::member(c, "com.vantor.tg_service") != nullptr; },
        [](const Json& c) {
            const Json* v = json::member(c, "com.vantor.wa_service");
            return v && v->is_object();
        },
        [](const Json& c) { return json::member(c, "com.vantor.ig_service") != nullptr; },
    };
    return readers;
}

} // namespace

const ServiceLineReaders& serviceLineReaders() { return installedReaders(); }

// Assigns in place, so a reference obtained earlier from serviceLineReaders sees the new readers
// too.
void setServiceLineReaders(ServiceLineReaders readers) { installedReaders() = std::move(readers); }

MessageKind messageKindOf(const QString& type, const Json& content, bool instagram, bool telegram, bool whatsapp) {
    return messageKindOf(type, content, instagram, telegram, whatsapp, serviceLineReaders());
}

// The first matching test wins, so the order is part of the result: event type, then service
// lines, then the GIF marker, then msgtype. A service line is recognised only in a room of its own
// network, and an empty reader is skipped.
MessageKind messageKindOf(const QString& type, const Json& content, bool instagram, bool telegram, bool whatsapp,
                          const ServiceLineReaders& readers) {
    namespace types = mx::event_type;
    if (type == QLatin1String(types::roomEncrypted)) return MessageKind::encrypted;
    if (type == QLatin1String(types::sticker)) return MessageKind::sticker;
    if (type == QLatin1String(types::callInvite)) {
        // An invite that carries a conference id is not shown as a call line.
        const Json* conf = json::member(content, "conf_id");
        return conf && !conf->is_null() ? MessageKind::other : MessageKind::telegramService;
    }
    if (type != QLatin1String(types::roomMessage)) return MessageKind::other;
    if (telegram && readers.telegram && readers.telegram(content)) return MessageKind::telegramService;
    if (whatsapp && readers.whatsapp && readers.whatsapp(content)) return MessageKind::telegramService;
    if (instagram && readers.instagram && readers.instagram(content)) return MessageKind::telegramService;
    // A marker that webGifOf refuses is no error: the message goes on to be judged by its msgtype.
    if (json::member(content, "com.vantor.gif") && webGifOf(content)) return MessageKind::gif;
    const QString msgtype = msgtypeOf(content);
    if (msgtype == QLatin1String("m.text") || msgtype == QLatin1String("m.notice") ||
        msgtype == QLatin1String("m.emote"))
        return MessageKind::text;
    if (msgtype == QLatin1String("m.image")) return MessageKind::image;
    if (msgtype == QLatin1String("m.audio")) {
        // The presence of either voice marker is enough, whatever its value.
        if (json::member(content, "org.matrix.msc3245.voice") || json::member(content, "org.matrix.msc2516.voice"))
            return MessageKind::voice;
        return MessageKind::audio;
    }
    if (msgtype == QLatin1String("m.location")) return MessageKind::location;
    if (msgtype == QLatin1String("m.video")) {
        const Json* info = json::member(content, "info");
        const bool infoObject = info && info->is_object();
        // Only bridged rooms honour the GIF flags; elsewhere such a video stays a video. The round
        // flag counts in any room and wins over the GIF flags.
        if (telegram || whatsapp || instagram) {
            if (!infoObject) return MessageKind::video;
            if (json::isTrue(*info, "fi.mau.telegram.round_message")) return MessageKind::roundVideo;
            if (json::isTrue(*info, "fi.mau.gif") || json::isTrue(*info, "fi.mau.telegram.gif") ||
                json::isTrue(*info, "fi.mau.telegram.animated_sticker"))
                return MessageKind::gif;
            return MessageKind::video;
        }
        return infoObject && json::isTrue(*info, "fi.mau.telegram.round_message") ? MessageKind::roundVideo
                                                                            : MessageKind::video;
    }
    if (msgtype == QLatin1String("m.file")) return MessageKind::file;
    return MessageKind::other;
}

// A new kind counts as having no file until it is listed here.
bool kindHasFile(MessageKind kind) {
    switch (kind) {
    case MessageKind::image: case MessageKind::file: case MessageKind::voice: case MessageKind::audio:
    case MessageKind::sticker: case MessageKind::gif: case MessageKind::video: case MessageKind::roundVideo:
        return true;
    default:
        return false;
    }
}

// The body is passed separately because callers may have unwrapped or replaced it; content only
// tells whether this is a reply.
QString withoutReplyFallback(const QString& body, const Json& content) {
    if (!isReply(content)) return body;
    const qsizetype n = replyFallbackLength(body);
    return n < 0 ? body : body.mid(n);
}

QString captionOf(const Json& content) {
    std::optional<Json> holder;
    return captionOfUnwrapped(unwrapped(content, holder));
}

// HTML is given only along with a plain caption, since without one the formatted text has no
// caption to stand for. A missing msgtype gives none here, whereas formattedHtmlOf counts it as
// "m.text".
std::optional<QString> captionHtmlOf(const Json& content) {
    std::optional<Json> holder;
    const Json& c = unwrapped(content, holder);
    const auto msgtype = json::text(c, "msgtype");
    if (!msgtype || *msgtype == QLatin1String("m.text") || *msgtype == QLatin1String("m.notice")) return std::nullopt;
    if (captionOfUnwrapped(c).isEmpty()) return std::nullopt;
    // Compared as an optional, a missing format is unequal and gives none too.
    if (json::text(c, "format") != QString(kHtmlFormat)) return std::nullopt;
    const auto html = json::text(c, "formatted_body");
    if (!html || isBlank(*html)) return std::nullopt;
    return html;
}

std::optional<QString> formattedHtmlOf(const Json& content) {
    std::optional<Json> holder;
    const Json& c = unwrapped(content, holder);
    const QString msgtype = msgtypeOf(c);
    if (msgtype != QLatin1String("m.text") && msgtype != QLatin1String("m.notice") &&
        msgtype != QLatin1String("m.emote"))
        return std::nullopt;
    if (json::text(c, "format") != QString(kHtmlFormat)) return std::nullopt;
    // A shared contact is shown through contactBody, so its HTML is not offered as message text.
    if (json::member(c, "com.vantor.contact")) return std::nullopt;
    const auto html = json::text(c, "formatted_body");
    if (!html || isBlank(*html)) return std::nullopt;
    return html;
}

bool isEmote(const Json& content) { return json::text(content, "msgtype") == QStringLiteral("m.emote"); }

// Returns the first non-empty plain text, trying the single text field before the two lists. A
// part without a mimetype counts as plain text; one marked "text/html" is skipped.
std::optional<QString> extensibleText(const Json& content) {
    if (auto text = json::text(content, "org.matrix.msc1767.text"); text && !text->isEmpty()) return text;
    for (const char* key : {"org.matrix.msc1767.message", "m.text"}) {
        const Json* parts = json::member(content, key);
        if (!parts || !parts->is_array()) continue;
        for (const Json& part : *parts) {
            if (!part.is_object()) continue;
            const auto mime = json::text(part, "mimetype");
            if (mime && *mime != QLatin1String("text/plain")) continue;
            if (auto text = json::text(part, "body"); text && !text->isEmpty()) return text;
        }
    }
    return std::nullopt;
}

// Tries the contact card, then the body, then the extensible text. The closing sentence names the
// event type, so even an unknown event has something to show.
QString messageBody(const QString& type, const Json& content) {
    std::optional<Json> holder;
    const Json& c = unwrapped(content, holder);
    if (auto contact = SharedContact::of(c)) return contactBody(*contact);
    const auto body = json::text(c, "body");
    if (body && !body->isEmpty()) return *body;
    // Events of newer kinds (a poll) carry their text fallback there.
    if (auto text = extensibleText(c)) return *text;
    return QStringLiteral("Unknown message format of type \"") + type + QLatin1Char('"');
}

// The reply test may use the original content: unwrapping changes only the body and its HTML,
// never the relation.
QString textWithoutReply(const QString& type, const Json& content) {
    return withoutReplyFallback(messageBody(type, content), content);
}

// Spoilers are masked with the help of the HTML. Encrypted, service and location messages give an
// empty text, and so does a file without a caption, so callers must be ready for that.
QString announcedText(const QString& type, const Json& content, MessageKind kind) {
    switch (kind) {
    case MessageKind::text:
        return maskSpoilers(textWithoutReply(type, content), formattedHtmlOf(content));
    case MessageKind::encrypted: case MessageKind::telegramService: case MessageKind::location:
        return QString();
    case MessageKind::other:
        return messageBody(type, content);
    case MessageKind::sticker:
        return textOr(content, "body");
    default:
        return captionOf(content);
    }
}

bool sentSilently(const Json& content) { return json::isTrue(content, "com.vantor.silent"); }

bool callInviteIsVideo(const Json& content) {
    const Json* metadata = json::member(content, "org.matrix.msc3077.sdp_stream_metadata");
    // Non-empty stream metadata decides alone, even if the offer lists a video section. Only
    // without it is the SDP searched, where a line starting with "m=video" describes a video
    // stream.
    if (metadata && metadata->is_object() && !metadata->empty()) return isSdpStreamVideo(*metadata);
    const Json* offer = json::member(content, "offer");
    if (!offer || !offer->is_object()) return false;
    const auto sdp = json::text(*offer, "sdp");
    return sdp && sdp->contains(QLatin1String("m=video"));
}

// Reduces the common aliases to one name per format, ignoring case. The match is exact, so a type
// with parameters after ";" gives none.
std::optional<QString> musicTypeOf(const QString& mime) {
    const QString m = mime.toLower();
    if (m == QLatin1String("audio/mpeg") || m == QLatin1String("audio/mp3") || m == QLatin1String("audio/mpeg3") ||
        m == QLatin1String("audio/x-mpeg") || m == QLatin1String("audio/x-mp3"))
        return QStringLiteral("audio/mpeg");
    if (m == QLatin1String("audio/mp4") || m == QLatin1String("audio/m4a") || m == QLatin1String("audio/x-m4a"))
        return QStringLiteral("audio/mp4");
    return std::nullopt;
}

// "@blue_sky:server" becomes "Blue Sky".
QString localpartName(const QString& userId) {
    QString t = userId.startsWith(QLatin1Char('@')) ? userId.mid(1) : userId;
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon >= 0) t.truncate(colon);
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words = t.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty()) w[0] = w[0].toUpper();
    return trimmedText(words.join(QLatin1Char(' ')));
}

// --- Forwards -------------------------------------------------------------------

std::optional<std::pair<Json, ForwardedFrom>> splitForward(const Json& content) {
    // The app's own marker wins and needs no parsing, so the content is returned unchanged. A
    // blank or missing name falls through to the written header below.
    const Json* own = json::member(content, "com.vantor.forward");
    if (own && own->is_object()) {
        const auto name = json::text(*own, "name");
        if (name && !isBlank(*name)) {
            ForwardedFrom from{trimmedText(*name), std::nullopt, std::nullopt};
            const auto userId = json::text(*own, "user_id");
            // A malformed user id is dropped, but the name still counts.
            if (userId && userId->startsWith(QLatin1Char('@'))) from.userId = userId;
            return std::make_pair(content, from);
        }
    }
    const auto html = json::text(content, "formatted_body");
    const auto body = json::text(content, "body");
    // If only one of the two texts has the header, it is ordinary text that happens to start that
    // way.
    if (!html || !body || !html->startsWith(kForwardHeader) || !body->startsWith(kForwardHeader)) return std::nullopt;
    const QString rest = html->mid(kForwardHeader.size());

    QString name;
    QString tail;
    std::optional<QString> userId;
    std::optional<QString> roomId;
    // The origin has three possible forms after the header: a permalink with the name as its text,
    // a name in bold, or the bare name. Each sets name and leaves the rest in tail.
    const QString linkStart = QStringLiteral("<a href=\"https://") + matrixPermalinkHost() + QStringLiteral("/#/");
    bool matched = false;
    if (rest.startsWith(linkStart)) {
        const qsizetype targetStart = linkStart.size();
        const qsizetype quote = rest.indexOf(QLatin1Char('"'), targetStart);
        // The target must not be empty, and the tag must end right after it, so a link with
        // further attributes is not taken for an origin.
        if (quote > targetStart && rest.mid(quote, 2) == QLatin1String("\">") &&
            !hasLineBreak(QStringView(rest).mid(targetStart, quote - targetStart))) {
            const qsizetype textStart = quote + 2;
            const qsizetype close = rest.indexOf(QLatin1String("</a>"), textStart);
            if (close >= 0 && !hasLineBreak(QStringView(rest).mid(textStart, close - textStart))) {
                matched = true;
                name = unescape(rest.mid(textStart, close - textStart));
                tail = rest.mid(close + 4);
                // An undecodable target leaves the origin without ids.
                if (auto target = percentDecoded(rest.mid(targetStart, quote - targetStart))) {
                    if (target->startsWith(QLatin1Char('@'))) {
                        userId = *target;
                    } else if (target->startsWith(QLatin1Char('!'))) {
                        // Whatever follows "?" only helps to route to the room and is not part of
                        // its id.
                        const qsizetype q = target->indexOf(QLatin1Char('?'));
                        roomId = q < 0 ? *target : target->left(q);
                    }
                }
            }
        }
    }
    if (!matched && rest.startsWith(QLatin1String("<strong>"))) {
        // 8 is the length of the opening tag, and the 9 below that of the closing one.
        const qsizetype close = rest.indexOf(QLatin1String("</strong>"), 8);
        if (close >= 0 && !hasLineBreak(QStringView(rest).mid(8, close - 8))) {
            matched = true;
            name = unescape(rest.mid(8, close - 8));
            tail = rest.mid(close + 9);
        }
    }
    if (!matched) {
        // The bare name runs up to the quote, or to the end if there is none.
        const qsizetype marker = rest.indexOf(kForwardQuote);
        name = unescape(marker < 0 ? rest : rest.left(marker));
        tail = marker < 0 ? QString() : rest.mid(marker);
    }
    std::optional<QString> inner;
    if (!tail.isEmpty()) {
        // What follows the name must be exactly one forward quote; anything else means this is no
        // forward. The size check keeps the inner length from going negative.
        if (!tail.startsWith(kForwardQuote) || !tail.endsWith(kQuoteEnd) ||
            tail.size() < kForwardQuote.size() + kQuoteEnd.size())
            return std::nullopt;
        inner = tail.mid(kForwardQuote.size(), tail.size() - kForwardQuote.size() - kQuoteEnd.size());
    }
    if (isBlank(name)) return std::nullopt;

    QStringList lines = body->split(QLatin1Char('\n'));
    // split returns at least one element even for an empty text, so the header line can be removed
    // without a check.
    lines.removeFirst();
    while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
    // Undoes the quoting: after the header, "> one", ">" and "> two" become "one", an empty line
    // and "two".
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("> "))) line = line.mid(2);
        else if (line == QLatin1String(">")) line.clear();
    }
    QString text = lines.join(QLatin1Char('\n'));
    text.chop(trailingSpaceCount(text));
    // A forwarded file without a caption gets its filename as body. captionOfUnwrapped then finds
    // the two equal and reports no caption.
    if (text.isEmpty()) {
        if (auto filename = json::text(content, "filename")) text = *filename;
    }
    Json copy = content;
    copy["body"] = text.toStdString();
    if (inner && !isBlank(*inner)) {
        copy["formatted_body"] = inner->toStdString();
    } else {
        // Without inner HTML the old fields must go, or the header would still be shown from the
        // formatted text.
        copy.erase("format");
        copy.erase("formatted_body");
    }
    return std::make_pair(std::move(copy), ForwardedFrom{trimmedText(name), userId, roomId});
}

// The test up front spares ordinary content the parsing. Content whose own marker names an origin
// comes back as it was.
Json unforwarded(const Json& content) {
    if (!startsWithForwardHeader(content)) return content;
    if (auto split = splitForward(content)) return std::move(split->first);
    return content;
}

std::optional<ForwardedFrom> forwardOf(const Json& content) {
    if (auto split = splitForward(content)) return split->second;
    return std::nullopt;
}

// The first origin survives repeated forwarding: userId and name are used only if content is not a
// forward already. The room id of a written header is not carried over.
Json forwardContent(const Json& content, const QString& userId, const QString& name) {
    auto split = splitForward(content);
    ForwardedFrom origin = split ? split->second : ForwardedFrom{name, userId, std::nullopt};
    Json copy = split ? split->first : content;
    // Setting a key throws on a JSON array or string, so anything but an object is replaced by an
    // empty one.
    if (!copy.is_object()) copy = Json::object();
    Json forward = {{"name", origin.name.toStdString()}};
    if (origin.userId) forward["user_id"] = origin.userId->toStdString();
    copy["com.vantor.forward"] = std::move(forward);
    return copy;
}

// --- Albums ---------------------------------------------------------------------

std::optional<AlbumMark> albumOf(const Json& content) {
    const Json* album = json::member(content, "com.vantor.album");
    if (!album || !album->is_object()) return std::nullopt;
    const auto id = json::text(*album, "id");
    const Json* index = json::member(*album, "index");
    const Json* count = json::member(*album, "count");
    if (!id || id->isEmpty() || id->size() > 64) return std::nullopt;
    // Only whole numbers count; 2.0 is stored as floating point and refused.
    if (!index || !index->is_number_integer() || !count || !count->is_number_integer()) return std::nullopt;
    const auto i = json::integer(*index);
    const auto n = json::integer(*count);
    if (!i || !n || *i < 0 || *i > std::numeric_limits<int>::max()) return std::nullopt;
    // A count of 0 is accepted with any index. Otherwise it must lie between 2 and 10 and exceed
    // the index: index 2 of 3 passes, index 3 of 3 does not. This also makes the casts below fit.
    if (*n != 0 && (*n < 2 || *n > 10 || *n <= *i)) return std::nullopt;
    return AlbumMark{*id, static_cast<int>(*i), static_cast<int>(*n)};
}

// Writes the fields that albumOf reads; the nested pairs become JSON objects.
Json albumContent(const AlbumMark& mark) {
    return {{"com.vantor.album", {{"id", mark.id.toStdString()}, {"index", mark.index}, {"count", mark.count}}}};
}

// Sixteen random bytes give 32 hex digits, within the 64 that albumOf accepts.
QString newAlbumId() {
    QByteArray bytes(16, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& b : bytes) b = static_cast<char>(random->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

// Returns one entry per file, in order, in groups of up to ten. 21 files give two albums of ten
// and a last file without a mark, since an album needs at least two. newId is called once per
// album, and no files give an empty list.
std::vector<std::optional<AlbumMark>> albumMarksFor(int fileCount, const std::function<QString()>& newId) {
    std::vector<std::optional<AlbumMark>> marks;
    for (int start = 0; start < fileCount; start += 10) {
        const int n = std::min(10, fileCount - start);
        const QString id = n >= 2 ? newId() : QString();
        for (int i = 0; i < n; ++i) {
            if (n >= 2) marks.push_back(AlbumMark{id, i, n});
            else marks.push_back(std::nullopt);
        }
    }
    return marks;
}

// --- Stickers and GIFs ------------------------------------------------------------

QString telegramShortLinkBase() { return QStringLiteral("https://t.me"); }

std::optional<StickerRef> stickerRefOf(const Json& content) {
    const Json* own = json::member(content, "com.vantor.sticker");
    // The app's own marker decides alone: if it is malformed the result is none, and the bridge
    // data is not tried.
    if (own && own->is_object()) {
        const auto pack = json::text(*own, "pack");
        const auto id = json::text(*own, "id");
        if (pack && isPackName(*pack) && id && !id->isEmpty() && id->size() <= 64) return StickerRef{*pack, *id};
        return std::nullopt;
    }
    const Json* info = json::member(content, "info");
    if (!info || !info->is_object()) return std::nullopt;
    const Json* bridged = json::member(*info, "fi.mau.bridged_sticker");
    if (!bridged || !bridged->is_object()) return std::nullopt;
    if (json::text(*bridged, "network") != QStringLiteral("telegram")) return std::nullopt;
    const auto packUrl = json::text(*bridged, "pack_url");
    const QString prefix = telegramShortLinkBase() + QStringLiteral("/addstickers/");
    // The pack name is what follows the link prefix, so a link to any other place gives none.
    if (!packUrl || !packUrl->startsWith(prefix)) return std::nullopt;
    const QString pack = packUrl->mid(prefix.size());
    if (!isPackName(pack)) return std::nullopt;
    const auto documentId = json::text(*bridged, "id");
    if (!documentId) return std::nullopt;
    const auto id = telegramStickerUniqueId(*documentId);
    if (!id) return std::nullopt;
    return StickerRef{pack, *id};
}

// Packs the numeric id into bytes and encodes them as URL-safe base64. For "1" the twelve bytes
// are 02 00 00 00 01 and seven zeros; they shrink to 02 00 03 01 00 07, which encodes to
// "AgADAQAH".
std::optional<QString> telegramStickerUniqueId(const QString& documentId) {
    const int digitsFrom = documentId.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = documentId.size() - digitsFrom;
    if (digits < 1 || digits > 20) return std::nullopt;
    // Checked by hand because toLongLong would also accept surrounding spaces.
    for (int i = digitsFrom; i < documentId.size(); ++i)
        if (documentId[i] < QLatin1Char('0') || documentId[i] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = documentId.toLongLong(&ok);
    // Twenty digits can exceed 64 bits, in which case ok is false. Zero is refused as an id.
    if (!ok || value == 0) return std::nullopt;
    QByteArray raw;
    auto putLe = [&raw](quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i) raw.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    putLe(2, 4);
    // The cast keeps the bit pattern of a negative id, so its sign is not lost. The low byte comes
    // first on any platform.
    putLe(static_cast<quint64>(value), 8);
    QByteArray packed;
    // Each run of zero bytes becomes one zero followed by the length of the run. With twelve bytes
    // in all, the length fits in one byte.
    for (int i = 0; i < raw.size();) {
        if (raw[i] != '\0') {
            packed.append(raw[i++]);
            continue;
        }
        int k = 0;
        while (i < raw.size() && raw[i] == '\0') {
            ++k;
            ++i;
        }
        packed.append('\0');
        packed.append(static_cast<char>(k));
    }
    return QString::fromLatin1(packed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<WebGif> webGifOf(const Json& content) { return webGifOf(content, gifMediaHosts()); }

// The MP4 file, id and slug are required, and any refusal means no GIF at all, so messageKindOf
// goes on to the msgtype.
std::optional<WebGif> webGifOf(const Json& content, const QStringList& mediaHosts) {
    const Json* gif = json::member(content, "com.vantor.gif");
    if (!gif || !gif->is_object()) return std::nullopt;
    const auto v = json::number(*gif, "v");
    if (!v || *v != 1.0) return std::nullopt;
    if (json::text(*gif, "provider") != QStringLiteral("klipy")) return std::nullopt;
    const Json* mp4 = json::member(*gif, "mp4");
    if (!mp4) return std::nullopt;
    auto mp4File = webFileOf(*mp4, mediaHosts);
    const auto id = json::text(*gif, "id");
    const auto slug = json::text(*gif, "slug");
    if (!mp4File || !id || !slug) return std::nullopt;
    WebGif out;
    out.id = *id;
    out.slug = *slug;
    out.title = textOr(*gif, "title");
    out.mp4 = *mp4File;
    for (const char* key : {"webp", "still"}) {
        const Json* rendition = json::member(*gif, key);
        // These two may be missing or null, but one that is present and unusable rejects the whole
        // GIF.
        if (!rendition || rendition->is_null()) continue;
        auto file = webFileOf(*rendition, mediaHosts);
        if (!file) return std::nullopt;
        (std::string(key) == "webp" ? out.webp : out.still) = *file;
    }
    return out;
}

} // namespace tolm
