#include "data/telegram/telegram_text.h"

#include "content/message_content.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <cstdlib>
#include <set>

namespace tolm {

namespace {

QString shortUnit(std::int64_t count, std::int64_t unit, char suffix) {
    const std::int64_t tenths = count / (unit / 10);
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0) text += QLatin1Char('.') + QString::number(tenths % 10);
    return text + QLatin1Char(suffix);
}

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Latin look-alikes of other scripts, folded before the comparison.
char16_t foldConfusable(char16_t c) {
    switch (c) {
    case u'а': return u'a';
    case u'в': return u'b';
    case u'е': return u'e';
    case u'к': return u'k';
    case u'м': return u'm';
    case u'н': return u'h';
    case u'о': return u'o';
    case u'р': return u'p';
    case u'с': return u'c';
    case u'т': return u't';
    case u'у': return u'y';
    case u'х': return u'x';
    case u'ν': return u'v';
    case u'α': return u'a';
    case u'ο': return u'o';
    case u'τ': return u't';
    case u'ρ': return u'p';
    default: return c;
    }
}

QString foldedLetters(const QString& decomposed, bool confusables) {
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u >= 0x0300 && u <= 0x036F) continue;
        const char16_t folded = confusables ? foldConfusable(u) : u;
        if (QChar(folded).isLetter()) out.append(QChar(folded));
    }
    return out;
}

const std::set<QString>& reservedNames() {
    static const std::set<QString> words{
        QStringLiteral("addstickers"), QStringLiteral("addemoji"), QStringLiteral("addtheme"),
        QStringLiteral("addlist"), QStringLiteral("setlanguage"), QStringLiteral("share"),
        QStringLiteral("msg"), QStringLiteral("login"), QStringLiteral("confirmphone"),
        QStringLiteral("proxy"), QStringLiteral("socks"), QStringLiteral("bg"), QStringLiteral("iv"),
        QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("m"), QStringLiteral("a"),
        QStringLiteral("boost"), QStringLiteral("invoice"), QStringLiteral("giftcode"),
        QStringLiteral("contact"), QStringLiteral("stars"), QStringLiteral("nft"), QStringLiteral("call")};
    return words;
}

bool isInviteHash(const QString& hash) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{6,64}\\z"));
    return shape.match(hash).hasMatch();
}

bool isPublicName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{3,31}\\z"));
    return shape.match(name).hasMatch() && reservedNames().count(name.toLower()) == 0;
}

QString inviteLink(const QString& hash) { return telegramShortLinkBase() + QStringLiteral("/+") + hash; }
QString publicLink(const QString& name) { return telegramShortLinkBase() + QLatin1Char('/') + name; }

bool isLinkHost(const QString& host) {
    const QString shortHost = QUrl(telegramShortLinkBase()).host();
    return host == shortHost || host == QStringLiteral("www.") + shortHost ||
           host == QLatin1String("telegram.me") || host == QLatin1String("telegram.dog");
}

std::optional<QString> tgLink(const QUrl& url) {
    const QString target = url.host().isEmpty() ? url.path() : url.host();
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (target == QLatin1String("join")) {
        const QString hash = query.queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded);
        if (isInviteHash(hash)) return inviteLink(hash);
        return std::nullopt;
    }
    if (target == QLatin1String("resolve")) {
        if (items.size() != 1 || items.front().first != QLatin1String("domain")) return std::nullopt;
        const QString name = items.front().second;
        if (isPublicName(name)) return publicLink(name);
    }
    return std::nullopt;
}

std::optional<QString> webLink(const QUrl& url) {
    if (!isLinkHost(url.host().toLower()) || url.hasQuery() || url.hasFragment()) return std::nullopt;
    QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() == 2 && segments[0] == QLatin1String("joinchat")) {
        if (isInviteHash(segments[1])) return inviteLink(segments[1]);
        return std::nullopt;
    }
    if (segments.size() != 1) return std::nullopt;
    const QString& segment = segments.front();
    if (segment.startsWith(QLatin1Char('+')) || segment.startsWith(QLatin1Char(' '))) {
        const QString hash = segment.mid(1);
        if (isInviteHash(hash)) return inviteLink(hash);
        return std::nullopt;
    }
    if (isPublicName(segment)) return publicLink(segment);
    return std::nullopt;
}

} // namespace

QString telegramShortNumber(std::int64_t count) {
    if (count < 0) count = 0;
    if (count < 1000) return QString::number(count);
    if (count < 1000000) return shortUnit(count, 1000, 'K');
    if (count < 1000000000) return shortUnit(count, 1000000, 'M');
    return shortUnit(count, 1000000000, 'B');
}

std::optional<TelegramNameFault> telegramNameFault(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    if (name.front() >= u'0' && name.front() <= u'9') return TelegramNameFault::startsWithNumber;
    for (QChar c : name)
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return TelegramNameFault::invalid;
    if (name.front() == u'_' || name.back() == u'_') return TelegramNameFault::invalid;
    if (name.size() < 5) return TelegramNameFault::tooShort;
    if (name.size() > 32) return TelegramNameFault::tooLong;
    return std::nullopt;
}

int telegramSlowModeIndex(std::chrono::seconds delay) {
    static constexpr std::array<std::int64_t, 7> steps{0, 10, 30, 60, 300, 900, 3600};
    const std::int64_t d = delay.count();
    int best = 0;
    for (int i = 1; i < int(steps.size()); ++i)
        // Strictly nearer only: a tie keeps the lower step.
        if (std::llabs(steps[size_t(i)] - d) < std::llabs(steps[size_t(best)] - d)) best = i;
    return best;
}

std::optional<QString> telegramChatLink(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("tg")) return tgLink(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return webLink(url);
    return std::nullopt;
}

bool looksLikeVantor(const QString& name) {
    static const QString latin = QStringLiteral("vantor");
    static const QString cyrillic = QStringLiteral("вантор");
    // Plain Latin names (most of them) need no Unicode folding.
    bool ascii = true;
    for (QChar c : name)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        QString letters;
        letters.reserve(name.size());
        for (QChar c : name)
            if (isAsciiLetter(c)) letters.append(c.toLower());
        return letters.contains(latin);
    }
    // Compatibility decomposition folds full-width, circled and mathematical
    // letters to plain ones and splits marks off their letters.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD).toLower();
    return foldedLetters(decomposed, true).contains(latin) || foldedLetters(decomposed, false).contains(cyrillic);
}

} // namespace tolm
