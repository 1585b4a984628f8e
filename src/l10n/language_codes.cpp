/*
 * Reduces locale tags in their various spellings to a comparable form and picks the app language
 * from a list of preferences. Suffixes are cut first, then the language part is lowercased and a
 * deprecated code replaced, so that differently written tags of one language compare equal.
 */
#include "l10n/language_codes.h"

#include <QHash>

namespace tolm {
namespace {

// Deprecated language subtags of the IANA Language Subtag Registry with their
// preferred values.
const QHash<QString, QString>& deprecatedLanguages() {
    // Built once on first use and then only read; C++ makes this initialization thread-safe.
    static const QHash<QString, QString> map = [] {
        // Keys must be lower case, because lookups are. A code is replaced only once, so a
        // preferred value must not itself be a key.
        static const char* const pairs[][2] = {
            {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
            {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
            {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
            {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
            {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
            {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
            {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
            {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
            {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
            {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
            {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
            {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
            {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
        };
        QHash<QString, QString> m;
        for (const auto& p : pairs) m.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return m;
    }();
    return map;
}

// The tag without an encoding (".UTF-8") or modifier ("@euro") suffix.
QStringView withoutSuffixes(QStringView tag) {
    // Cuts at whichever mark comes first: "sr_RS.UTF-8@latin" leaves "sr_RS". The result is a view
    // into the caller's text and must not outlive it.
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < tag.size(); ++i)
            if (tag[i] == u'.' || tag[i] == u'@') return i;
        return tag.size();
    }();
    return tag.left(cut).trimmed();
}

// A code that is not in the table comes back in lower case: "IW" gives "he", "EN" gives "en".
QString canonicalLanguage(QStringView code) {
    QString lower = code.toString().toLower();
    return deprecatedLanguages().value(lower, lower);
}

}  // namespace

// Accepts both separators: "iw_IL" and "iw-IL" give "he". An empty tag gives an empty code.
QString canonicalLanguageCode(QStringView localeTag) {
    const QStringView tag = withoutSuffixes(localeTag);
    qsizetype end = 0;
    while (end < tag.size() && tag[end] != u'_' && tag[end] != u'-') ++end;
    return canonicalLanguage(tag.left(end));
}

QString canonicalLocaleTag(QStringView localeTag) {
    QStringList parts;
    QString current;
    for (const QChar c : withoutSuffixes(localeTag)) {
        if (c == u'_' || c == u'-') {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no separator after it, so the loop has not stored it yet.
    parts << current;
    // Drops the gaps left by doubled or trailing separators: "en--GB" becomes "en_GB".
    parts.removeIf([](const QString& p) { return p.isEmpty(); });
    if (parts.isEmpty()) return {};
    // Only the language is normalized; later parts keep their case, so "IW-il" becomes "he_il".
    // The check above guarantees that a first part exists.
    parts[0] = canonicalLanguage(parts[0]);
    return parts.join(u'_');
}

// The user's order decides, not the order of the supported list: "de_DE", "ru_RU" against "en",
// "ru" gives "ru". The answer is spelled as in supportedLanguages.
QString resolveAppLocale(const QStringList& preferredTags, const QStringList& supportedLanguages) {
    // With supported locales that name no country or script, the standard
    // resolution comes down to the first preferred language that is served.
    for (const QString& tag : preferredTags) {
        const QString language = canonicalLanguageCode(tag);
        for (const QString& supported : supportedLanguages)
            if (canonicalLanguageCode(supported) == language) return supported;
    }
    // With no match the first supported language is the default; value(0) gives an empty string
    // for an empty list, where indexing would be invalid.
    return supportedLanguages.value(0);
}

}  // namespace tolm
