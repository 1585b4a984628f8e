/*
 * Turns message keys into finished English or Russian text. A table object holds nothing but its
 * language, so building or copying one is cheap, and the texts come from l10n::findMessage at each
 * call. A lookup yields a message, one of its forms is chosen for the language (and, in plural,
 * for the count), and fill then puts values into the placeholders. The typed methods are thin
 * wrappers that bind a key and its placeholder names to C++ parameters. Choosing a table comes in
 * two kinds: the of and for... functions fall back to English, while lookupAppLocalizations throws
 * for a language without a table.
 */
#include "l10n/app_localizations.h"

#include "l10n/language_codes.h"
#include "l10n/message_table.h"

#include <QLocale>
#include <QWidget>
#include <QtDebug>

#include <string>

namespace tolm {
namespace {

// Both types hold 16-bit UTF-16 units, so the cast changes no data. The length is passed
// explicitly because a view need not end in a zero, and the QString constructor copies the units,
// so the result does not depend on the view.
QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The fallback shown in place of a missing text, so that a wrong key is visible on screen instead
// of leaving a blank.
QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Returns null for an unknown key, so callers must test the result before choosing a form. The
// "%.*s" format takes the length separately because a string_view has no guaranteed terminator.
const l10n::Message* messageOrWarn(std::string_view key) {
    const l10n::Message* message = l10n::findMessage(key);
    if (!message) qWarning("l10n: no message \"%.*s\"", int(key.size()), key.data());
    return message;
}

// Names are ASCII letters, digits and underscores, and may not start with a digit: {file1} is a
// placeholder, while {1} is plain text.
bool isNameChar(char16_t c, bool first) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    return first ? letter : letter || (c >= u'0' && c <= u'9');
}

// Replaces each {name} of the pattern in one pass, so that inserted values are
// never read as placeholders. A name without a value stays as written.
QString fill(std::u16string_view pattern, MessageArgs args, const QString* count, std::string_view key) {
    QString out;
    // The extra 16 units are only a starting reserve for inserted values; longer ones still fit
    // because the string grows.
    out.reserve(static_cast<qsizetype>(pattern.size()) + 16);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'{') {
            // j runs to the first character that cannot belong to a name. For "{name}" at i = 0 it
            // stops at 5, on the closing brace; the name is then units 1 to 4 and scanning resumes
            // at 6.
            std::size_t j = i + 1;
            while (j < pattern.size() && isNameChar(pattern[j], j == i + 1)) ++j;
            // The length test must come before pattern[j], or an unclosed brace at the end would
            // read past the view. When the check fails, as for "{}" or "{a b}", only the brace is
            // copied and scanning moves on by one, so in "{{name}" the second brace still opens a
            // placeholder.
            if (j > i + 1 && j < pattern.size() && pattern[j] == u'}') {
                std::string name;
                // Narrowing to char loses nothing, since isNameChar let only ASCII through.
                for (std::size_t k = i + 1; k < j; ++k) name += static_cast<char>(pattern[k]);
                const QString* value = nullptr;
                // The count is tried before the arguments, so within plural an argument called
                // "count" cannot replace the number that chose the form. With a null count,
                // {count} is an ordinary name that args may supply.
                if (count && name == "count") value = count;
                // The test on value keeps the first match, so the earlier of two arguments with
                // the same name wins.
                for (const MessageArg& arg : args)
                    if (!value && arg.name == name) value = &arg.value;
                if (value) {
                    out += *value;
                } else {
                    qWarning("l10n: message \"%.*s\" got no value for {%s}", int(key.size()), key.data(),
                             name.c_str());
                    // The length j + 1 - i takes in both braces, so the reader sees the
                    // placeholder exactly as the pattern has it.
                    out += toQString(pattern.substr(i, j + 1 - i));
                }
                i = j + 1;
                continue;
            }
        }
        out += QChar(c);
        ++i;
    }
    return out;
}

// The white space that trimming removes at both ends.
bool isTrimmedSpace(char16_t c) {
    // All of these lie in the Basic Multilingual Plane, so testing single UTF-16 units is enough
    // and no surrogate pair can be split. The range ends at U+200A, which leaves the zero-width
    // space U+200B in place.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// Differs from QString::trimmed, which keeps U+FEFF because QChar::isSpace does not count it as a
// space. The second loop stops at start, so a text of nothing but spaces gives an empty string
// rather than a negative length.
QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedSpace(text[start].unicode())) ++start;
    while (end > start && isTrimmedSpace(text[end - 1].unicode())) --end;
    return text.mid(start, end - start);
}

// The comparison is case-sensitive: "ios" gives "iOS", but "IOS" gives the dash, as do an absent
// and an empty value.
QString platformName(const std::optional<QString>& platform) {
    if (!platform) return QStringLiteral("—");
    static const std::pair<const char*, const char*> names[] = {
        {"android", "Android"}, {"windows", "Windows"}, {"ios", "iOS"}, {"macos", "macOS"}, {"linux", "Linux"}};
    // Section -1 is the part after the last dot, or the whole text when there is no dot:
    // "a.b.linux" gives "linux".
    const QString last = platform->section(u'.', -1);
    for (const auto& [key, name] : names)
        if (*platform == QLatin1String(key) || last == QLatin1String(key)) return QString::fromLatin1(name);
    return QStringLiteral("—");
}

}  // namespace

// A null widget means the default locale. The result is fixed to the language found now and does
// not follow a later change of the widget's locale, so ask again after one.
AppLocalizations AppLocalizations::of(const QWidget* widget) {
    return forLocale(widget ? widget->locale() : QLocale());
}

// The name has the form "ru_RU"; the C locale is named "C", which matches no table and so ends up
// English.
AppLocalizations AppLocalizations::forLocale(const QLocale& locale) {
    return forLanguageTag(locale.name());
}

// Returning a derived object by value keeps only its base part. That loses nothing as long as
// AppLocalizationsEn and AppLocalizationsRu add no members or virtual methods and differ only in
// the language they pass up.
AppLocalizations AppLocalizations::forRussian(bool russian) {
    if (russian) return AppLocalizationsRu();
    return AppLocalizationsEn();
}

// Case, country and encoding suffix do not matter: "RU_ru.UTF-8" is Russian. An empty or unknown
// tag gives English without a warning.
AppLocalizations AppLocalizations::forLanguageTag(QStringView tag) {
    if (canonicalLanguageCode(tag) == u"ru") return AppLocalizationsRu();
    return AppLocalizationsEn();
}

QString AppLocalizations::localeName() const {
    return language_ == TextLanguage::russian ? QStringLiteral("ru") : QStringLiteral("en");
}

// Plain texts are kept in the "other" form. Placeholders are not filled here, so a pattern with
// {name} comes back with its braces; use textWith or plural for those.
QString AppLocalizations::text(std::string_view key) const {
    const l10n::Message* message = messageOrWarn(key);
    if (!message) return keyText(key);
    return toQString(message->forms(language_).other);
}

// Asks findMessage directly, because a missing key is an expected answer here and should not fill
// the log with warnings.
std::optional<QString> AppLocalizations::optionalText(std::string_view key) const {
    const l10n::Message* message = l10n::findMessage(key);
    if (!message) return std::nullopt;
    return toQString(message->forms(language_).other);
}

// No number is passed to fill, so a {count} in the pattern is filled only if args contain that
// name.
QString AppLocalizations::textWith(std::string_view key, MessageArgs args) const {
    const l10n::Message* message = messageOrWarn(key);
    if (!message) return keyText(key);
    return fill(message->forms(language_).other, args, nullptr, key);
}

// The same count picks the form and becomes the {count} text, so the two cannot disagree.
// QString::number adds no group separators: 12500 reads "12500". The argument list does not own
// its elements, which is fine for use during the call but means it must not be stored.
QString AppLocalizations::plural(std::string_view key, std::int64_t count, MessageArgs args) const {
    const l10n::Message* message = messageOrWarn(key);
    if (!message) return keyText(key);
    const QString countText = QString::number(count);
    return fill(message->forms(language_).pick(language_, count), args, &countText, key);
}

QString AppLocalizations::adminAppLine(const std::optional<QString>& platform, const QString& versionText) const {
    return trimmed(platformName(platform) + u' ' + versionText);
}

// From here on each key must match the message table letter for letter. The compiler cannot check
// this; a misspelt key shows up at run time as the key itself on screen, with a warning in the
// log.
QString AppLocalizations::members(std::int64_t count) const { return plural("members", count); }
// The count still chooses the form, while shown is the number as the caller formatted it, for
// example count 12500 with shown "12 500". Both must stand for the same number or the word form
// will not fit.
QString AppLocalizations::membersSpaced(std::int64_t count, const QString& shown) const {
    return plural("membersSpaced", count, {{"shown", shown}});
}
QString AppLocalizations::subscribersSpaced(std::int64_t count, const QString& shown) const {
    return plural("subscribersSpaced", count, {{"shown", shown}});
}
QString AppLocalizations::callHours(std::int64_t count) const { return plural("callHours", count); }
QString AppLocalizations::callMinutes(std::int64_t count) const { return plural("callMinutes", count); }
QString AppLocalizations::callSeconds(std::int64_t count) const { return plural("callSeconds", count); }
QString AppLocalizations::durationDays(std::int64_t count) const { return plural("durationDays", count); }
QString AppLocalizations::durationWeeks(std::int64_t count) const { return plural("durationWeeks", count); }
QString AppLocalizations::durationMonths(std::int64_t count) const { return plural("durationMonths", count); }
QString AppLocalizations::durationYears(std::int64_t count) const { return plural("durationYears", count); }
QString AppLocalizations::forwardStripMessages(std::int64_t count) const { return plural("forwardStripMessages", count); }
QString AppLocalizations::forwardStripFiles(std::int64_t count) const { return plural("forwardStripFiles", count); }
QString AppLocalizations::forwardStripLocations(std::int64_t count) const { return plural("forwardStripLocations", count); }
QString AppLocalizations::forwardStripMusic(std::int64_t count) const { return plural("forwardStripMusic", count); }
QString AppLocalizations::forwardStripRounds(std::int64_t count) const { return plural("forwardStripRounds", count); }
QString AppLocalizations::forwardStripStickers(std::int64_t count) const { return plural("forwardStripStickers", count); }
QString AppLocalizations::forwardStripVoices(std::int64_t count) const { return plural("forwardStripVoices", count); }
// The count covers the plural form and {count} only; the name is inserted exactly as given.
QString AppLocalizations::forwardNameAndOthers(const QString& name, std::int64_t count) const {
    return plural("forwardNameAndOthers", count, {{"name", name}});
}
QString AppLocalizations::forwardedMessagesCount(std::int64_t count) const { return plural("forwardedMessagesCount", count); }
QString AppLocalizations::forwardedOneToChats(std::int64_t count) const { return plural("forwardedOneToChats", count); }
QString AppLocalizations::forwardedSeveralToChats(std::int64_t count) const { return plural("forwardedSeveralToChats", count); }
QString AppLocalizations::forwardedToTwoChats(std::int64_t count, const QString& first, const QString& second) const {
    return plural("forwardedToTwoChats", count, {{"first", first}, {"second", second}});
}
QString AppLocalizations::pollAnswers(std::int64_t count) const { return plural("pollAnswers", count); }
QString AppLocalizations::pollVotes(std::int64_t count) const { return plural("pollVotes", count); }
QString AppLocalizations::serviceBoostCount(std::int64_t count, const QString& name) const {
    return plural("serviceBoostCount", count, {{"name", name}});
}
QString AppLocalizations::serviceBoostCountYou(std::int64_t count) const { return plural("serviceBoostCountYou", count); }
// The time arrives already formatted; nothing here adapts it to the table's language.
QString AppLocalizations::editedAt(const QString& time) const { return textWith("editedAt", {{"time", time}}); }
QString AppLocalizations::messagesUnpinned(std::int64_t count) const { return plural("messagesUnpinned", count); }
QString AppLocalizations::forwardRecipients(std::int64_t count) const { return plural("forwardRecipients", count); }
QString AppLocalizations::deleteMessagesTitle(std::int64_t count) const { return plural("deleteMessagesTitle", count); }
QString AppLocalizations::pinnedMessagesCount(std::int64_t count) const { return plural("pinnedMessagesCount", count); }
QString AppLocalizations::searchResultCount(std::int64_t count) const { return plural("searchResultCount", count); }
QString AppLocalizations::seenCount(std::int64_t count) const { return plural("seenCount", count); }
QString AppLocalizations::stickerCount(std::int64_t count) const { return plural("stickerCount", count); }
// The number comes as finished text under {countText}, not {count}, so it cannot influence the
// word form.
QString AppLocalizations::addStickersCount(const QString& countText) const { return textWith("addStickersCount", {{"countText", countText}}); }
QString AppLocalizations::removeStickersCount(const QString& countText) const { return textWith("removeStickersCount", {{"countText", countText}}); }
// The slot passes through fill untouched, which lets the caller find it again in the finished
// text.
QString AppLocalizations::archiveDesktopMore(const QString& slot, std::int64_t count) const {
    return plural("archiveDesktopMore", count, {{"slot", slot}});
}
QString AppLocalizations::chatsCount(std::int64_t count) const { return plural("chatsCount", count); }
QString AppLocalizations::mutedHintChats(std::int64_t count) const { return plural("mutedHintChats", count); }
QString AppLocalizations::unmutedHintChats(std::int64_t count) const { return plural("unmutedHintChats", count); }
QString AppLocalizations::telegramFolderMissing(std::int64_t count) const { return plural("telegramFolderMissing", count); }
QString AppLocalizations::folderExceptions(std::int64_t count) const { return plural("folderExceptions", count); }
QString AppLocalizations::folderShowMore(std::int64_t count) const { return plural("folderShowMore", count); }
// The seconds travel as the count, so the pattern must call them {count}; a {seconds} placeholder
// would stay unfilled.
QString AppLocalizations::passcodeTooManyTries(std::int64_t seconds) const { return plural("passcodeTooManyTries", seconds); }
QString AppLocalizations::taskbarUnread(std::int64_t count) const { return plural("taskbarUnread", count); }
QString AppLocalizations::updateDoneChannel() const { return text("updateDoneChannel"); }
QString AppLocalizations::updateDoneText() const { return text("updateDoneText"); }
QString AppLocalizations::updateDoneTitle() const { return text("updateDoneTitle"); }
QString AppLocalizations::sendFilesFilesSelected(std::int64_t count) const { return plural("sendFilesFilesSelected", count); }
QString AppLocalizations::sendFilesImagesSelected(std::int64_t count) const { return plural("sendFilesImagesSelected", count); }
QString AppLocalizations::newMessages(std::int64_t count) const { return plural("newMessages", count); }
QString AppLocalizations::callIncomingChannel() const { return text("callIncomingChannel"); }
QString AppLocalizations::callIncomingBranding() const { return text("callIncomingBranding"); }
QString AppLocalizations::callIncomingVideoBranding() const { return text("callIncomingVideoBranding"); }
QString AppLocalizations::callAccept() const { return text("callAccept"); }
QString AppLocalizations::callDecline() const { return text("callDecline"); }
QString AppLocalizations::callMissed() const { return text("callMissed"); }
QString AppLocalizations::callMissedChannel() const { return text("callMissedChannel"); }
QString AppLocalizations::tgmDays(std::int64_t count) const { return plural("tgmDays", count); }
QString AppLocalizations::tgmHoursLong(std::int64_t count) const { return plural("tgmHoursLong", count); }
QString AppLocalizations::tgmMinutesLong(std::int64_t count) const { return plural("tgmMinutesLong", count); }
QString AppLocalizations::tgmSecondsLong(std::int64_t count) const { return plural("tgmSecondsLong", count); }
QString AppLocalizations::tgmMissedMany(std::int64_t count) const { return plural("tgmMissedMany", count); }
QString AppLocalizations::tgmSubscribersCount(std::int64_t count) const { return plural("tgmSubscribersCount", count); }
QString AppLocalizations::tgmVotes(std::int64_t count) const { return plural("tgmVotes", count); }
QString AppLocalizations::storyMinutesAgo(std::int64_t count) const { return plural("storyMinutesAgo", count); }
// The ** marks remain in the returned text, so the caller has to turn them into bold or remove
// them.
QString AppLocalizations::storySharedToChats(std::int64_t count) const { return plural("storySharedToChats", count); }
QString AppLocalizations::storyViewsCount(std::int64_t count) const { return plural("storyViewsCount", count); }
// As with passcodeTooManyTries, the pattern sees the hours under the name {count}.
QString AppLocalizations::storyKeepInfo(std::int64_t hours) const { return plural("storyKeepInfo", hours); }
QString AppLocalizations::storyPeriodHours(std::int64_t count) const { return plural("storyPeriodHours", count); }
QString AppLocalizations::storyPrivacyExceptCount(std::int64_t count) const { return plural("storyPrivacyExceptCount", count); }
QString AppLocalizations::storyPrivacyPeople(std::int64_t count) const { return plural("storyPrivacyPeople", count); }
QString AppLocalizations::commentsCount(std::int64_t count) const { return plural("commentsCount", count); }
QString AppLocalizations::newPollCanAdd(std::int64_t count) const { return plural("newPollCanAdd", count); }
QString AppLocalizations::bridgeAccounts(std::int64_t count) const { return plural("bridgeAccounts", count); }
QString AppLocalizations::notifyExceptionCount(std::int64_t count) const { return plural("notifyExceptionCount", count); }
QString AppLocalizations::notifyExceptionsAlertChannels(std::int64_t count) const { return plural("notifyExceptionsAlertChannels", count); }
QString AppLocalizations::notifyExceptionsAlertChats(std::int64_t count) const { return plural("notifyExceptionsAlertChats", count); }
QString AppLocalizations::notifyExceptionsAlertGroups(std::int64_t count) const { return plural("notifyExceptionsAlertGroups", count); }
QString AppLocalizations::telegramStickersDone(std::int64_t count) const { return plural("telegramStickersDone", count); }
QString AppLocalizations::telegramStickersEmojiLeftOut(std::int64_t count) const { return plural("telegramStickersEmojiLeftOut", count); }
QString AppLocalizations::telegramStickersInstall(std::int64_t count) const { return plural("telegramStickersInstall", count); }
QString AppLocalizations::agentQueueTitle(std::int64_t count) const { return plural("agentQueueTitle", count); }
QString AppLocalizations::adminPeopleCount(std::int64_t count) const { return plural("adminPeopleCount", count); }
QString AppLocalizations::adminSummaryPartial(std::int64_t count) const { return plural("adminSummaryPartial", count); }

// English comes first, which matters if the list goes to resolveAppLocale, since that falls back
// to the first entry. A new language must also be added to forLanguageTag, lookupAppLocalizations
// and isSupported.
QStringList appLocalizationsSupportedLocales() { return {QStringLiteral("en"), QStringLiteral("ru")}; }

// The strict counterpart of forLanguageTag: "en-GB" gives English, but "de" or an empty tag
// throws. Check isSupported first when the tag comes from outside the program.
AppLocalizations lookupAppLocalizations(QStringView localeTag) {
    const QString language = canonicalLanguageCode(localeTag);
    if (language == u"en") return AppLocalizationsEn();
    if (language == u"ru") return AppLocalizationsRu();
    // The message carries the whole canonical tag and not just the language, so "iw-IL" is
    // reported as "he_IL".
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely a fault "
                       "of the message tables; please report it with the locale that was asked for.")
            .arg(canonicalLocaleTag(localeTag))
            .toStdString());
}

// The C locale, named "C", throws here although forLocale answers English for it.
AppLocalizations lookupAppLocalizations(const QLocale& locale) { return lookupAppLocalizations(locale.name()); }

// Must accept the same languages as lookupAppLocalizations, so that a locale approved here can be
// loaded without an exception.
bool AppLocalizationsDelegate::isSupported(QStringView localeTag) {
    const QString language = canonicalLanguageCode(localeTag);
    return language == u"en" || language == u"ru";
}

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) { return isSupported(locale.name()); }

}  // namespace tolm
