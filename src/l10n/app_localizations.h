#pragma once
// The message table of one language. Screens take it with
// AppLocalizations::of(widget); code outside the widget tree builds one with
// lookupAppLocalizations(locale). Texts live in messages.cpp; plain ones are
// read by key, counted and filled-in ones by key or by their typed names.

#include "l10n/plural_rules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

class QLocale;
class QWidget;

namespace tolm {

// A value filled into a message: {name} in the text becomes value.
struct MessageArg {
    std::string_view name;
    QString value;
};
using MessageArgs = std::initializer_list<MessageArg>;

class AppLocalizations {
public:
    // The table of the locale in effect at the widget (QWidget::locale(),
    // inherited from its parents, else the default locale): Russian when its
    // language is Russian, else English.
    static AppLocalizations of(const QWidget* widget);
    // The same choice for a locale: Russian for "ru" in any country, English
    // for every other language.
    static AppLocalizations forLocale(const QLocale& locale);
    static AppLocalizations forLanguageTag(QStringView tag);
    // The Russian table when russian, else the English one.
    static AppLocalizations forRussian(bool russian);

    // "en" or "ru": the locale that plural rules and locale-aware formats use.
    QString localeName() const;
    TextLanguage language() const { return language_; }
    bool isRussian() const { return language_ == TextLanguage::russian; }

    // A plain text. An unknown key answers the key itself and logs a warning.
    QString text(std::string_view key) const;
    // A plain text, or none when the table has no such key (for keys built at
    // run time, such as "language." + code).
    std::optional<QString> optionalText(std::string_view key) const;
    // A text with values filled in, no plural choice.
    QString textWith(std::string_view key, MessageArgs args) const;
    // A counted text: the count chooses the form and fills {count} in plain
    // digits; args fill the other placeholders.
    QString plural(std::string_view key, std::int64_t count, MessageArgs args = {}) const;

    // ---- Messages with values, by name

    // Shared texts and message rows
    QString members(std::int64_t count) const;
    QString membersSpaced(std::int64_t count, const QString& shown) const;
    QString subscribersSpaced(std::int64_t count, const QString& shown) const;
    QString callHours(std::int64_t count) const;
    QString callMinutes(std::int64_t count) const;
    QString callSeconds(std::int64_t count) const;
    QString durationDays(std::int64_t count) const;
    QString durationWeeks(std::int64_t count) const;
    QString durationMonths(std::int64_t count) const;
    QString durationYears(std::int64_t count) const;
    QString forwardStripMessages(std::int64_t count) const;
    QString forwardStripFiles(std::int64_t count) const;
    QString forwardStripLocations(std::int64_t count) const;
    QString forwardStripMusic(std::int64_t count) const;
    QString forwardStripRounds(std::int64_t count) const;
    QString forwardStripStickers(std::int64_t count) const;
    QString forwardStripVoices(std::int64_t count) const;
    QString forwardNameAndOthers(const QString& name, std::int64_t count) const;
    QString forwardedMessagesCount(std::int64_t count) const;
    QString forwardedOneToChats(std::int64_t count) const;
    QString forwardedSeveralToChats(std::int64_t count) const;
    QString forwardedToTwoChats(std::int64_t count, const QString& first, const QString& second) const;
    QString pollAnswers(std::int64_t count) const;
    QString pollVotes(std::int64_t count) const;
    QString serviceBoostCount(std::int64_t count, const QString& name) const;
    QString serviceBoostCountYou(std::int64_t count) const;
    QString editedAt(const QString& time) const;

    // Conversation screen and tools
    QString messagesUnpinned(std::int64_t count) const;
    QString forwardRecipients(std::int64_t count) const;
    QString deleteMessagesTitle(std::int64_t count) const;
    QString pinnedMessagesCount(std::int64_t count) const;
    QString searchResultCount(std::int64_t count) const;
    QString seenCount(std::int64_t count) const;

    // Composer panels
    QString stickerCount(std::int64_t count) const;
    QString addStickersCount(const QString& countText) const;
    QString removeStickersCount(const QString& countText) const;

    // Chat list and folders; the slot is one U+FFFC that the row replaces with names
    QString archiveDesktopMore(const QString& slot, std::int64_t count) const;
    QString chatsCount(std::int64_t count) const;
    QString mutedHintChats(std::int64_t count) const;
    QString unmutedHintChats(std::int64_t count) const;
    QString telegramFolderMissing(std::int64_t count) const;
    QString folderExceptions(std::int64_t count) const;
    QString folderShowMore(std::int64_t count) const;

    // Passcode
    QString passcodeTooManyTries(std::int64_t seconds) const;

    // Desktop shell and panels
    QString taskbarUnread(std::int64_t count) const;
    QString updateDoneChannel() const;
    QString updateDoneText() const;
    QString updateDoneTitle() const;
    QString sendFilesFilesSelected(std::int64_t count) const;
    QString sendFilesImagesSelected(std::int64_t count) const;

    // Notifications and calls
    QString newMessages(std::int64_t count) const;
    QString callIncomingChannel() const;
    QString callIncomingBranding() const;
    QString callIncomingVideoBranding() const;
    QString callAccept() const;
    QString callDecline() const;
    QString callMissed() const;
    QString callMissedChannel() const;

    // Telegram chat management
    QString tgmDays(std::int64_t count) const;
    QString tgmHoursLong(std::int64_t count) const;
    QString tgmMinutesLong(std::int64_t count) const;
    QString tgmSecondsLong(std::int64_t count) const;
    QString tgmMissedMany(std::int64_t count) const;
    QString tgmSubscribersCount(std::int64_t count) const;
    QString tgmVotes(std::int64_t count) const;

    // Stories; ** marks a bold stretch in storySharedToChats
    QString storyMinutesAgo(std::int64_t count) const;
    QString storySharedToChats(std::int64_t count) const;
    QString storyViewsCount(std::int64_t count) const;
    QString storyKeepInfo(std::int64_t hours) const;
    QString storyPeriodHours(std::int64_t count) const;
    QString storyPrivacyExceptCount(std::int64_t count) const;
    QString storyPrivacyPeople(std::int64_t count) const;

    // Comments and polls
    QString commentsCount(std::int64_t count) const;
    QString newPollCanAdd(std::int64_t count) const;

    // Settings and network accounts
    QString bridgeAccounts(std::int64_t count) const;
    QString notifyExceptionCount(std::int64_t count) const;
    QString notifyExceptionsAlertChannels(std::int64_t count) const;
    QString notifyExceptionsAlertChats(std::int64_t count) const;
    QString notifyExceptionsAlertGroups(std::int64_t count) const;
    QString telegramStickersDone(std::int64_t count) const;
    QString telegramStickersEmojiLeftOut(std::int64_t count) const;
    QString telegramStickersInstall(std::int64_t count) const;

    // Assistant and admin console
    QString agentQueueTitle(std::int64_t count) const;
    QString adminPeopleCount(std::int64_t count) const;
    QString adminSummaryPartial(std::int64_t count) const;
    // platform: "android", "windows", "ios", "macos", "linux" (or a dotted
    // value ending in one of them); anything else reads "—".
    QString adminAppLine(const std::optional<QString>& platform, const QString& versionText) const;

    bool operator==(const AppLocalizations&) const = default;

protected:
    explicit AppLocalizations(TextLanguage language) : language_(language) {}

private:
    TextLanguage language_;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(TextLanguage::english) {}
};

class AppLocalizationsRu final : public AppLocalizations {
public:
    AppLocalizationsRu() : AppLocalizations(TextLanguage::russian) {}
};

// Raised by lookupAppLocalizations for a language the tables do not have.
class UnsupportedLocaleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The languages of the tables, by language code only: "en", "ru".
QStringList appLocalizationsSupportedLocales();

// The table of a locale tag ("ru", "ru_RU", "en-GB"); only the language code
// counts, after replacing deprecated codes. Any language but English and
// Russian is a programming error and throws UnsupportedLocaleError.
AppLocalizations lookupAppLocalizations(QStringView localeTag);
AppLocalizations lookupAppLocalizations(const QLocale& locale);

// What the app root registers to get tables: which locales it serves and the
// table of a locale. Tables are never reloaded for the same locale.
struct AppLocalizationsDelegate {
    static bool isSupported(QStringView localeTag);
    static bool isSupported(const QLocale& locale);
    static AppLocalizations load(const QLocale& locale) { return lookupAppLocalizations(locale); }
    static bool shouldReload() { return false; }
};

}  // namespace tolm
