/*
 * Looks up the fixed words of message rows in the message table that a language flag picks. Each
 * lookup goes through tableOf, which builds its table anew and returns it by value, so no language
 * is remembered between calls.
 */
#include "widgets/texts/bubble_text.h"

#include "l10n/app_localizations.h"

namespace tolm::bubble_text {
namespace {

// Rows are painted without a widget to ask, so the language comes as a flag.
AppLocalizations tableOf(bool russian) {
    return russian ? AppLocalizations(AppLocalizationsRu()) : AppLocalizations(AppLocalizationsEn());
}

} // namespace

QString forwardedFrom(bool russian) { return tableOf(russian).text("copiedForwardedFrom"); }
QString edited(bool russian) { return tableOf(russian).text("bubbleEdited"); }
QString editedAt(const QString& time, bool russian) { return tableOf(russian).textWith("editedAt", {{"time", time}}); }
QString file(bool russian) { return tableOf(russian).text("previewFile"); }
QString unreadMessages(bool russian) { return tableOf(russian).text("bubbleUnreadMessages"); }
QString savedEmptyTitle(bool russian) { return tableOf(russian).text("savedEmptyTitle"); }

// An index outside 0..3 gives an empty string without building a table, so a caller need not check
// the range first.
QString savedEmptyLine(int index, bool russian) {
    switch (index) {
    case 0: return tableOf(russian).text("savedEmptyForward");
    case 1: return tableOf(russian).text("savedEmptySend");
    case 2: return tableOf(russian).text("savedEmptyDevices");
    case 3: return tableOf(russian).text("savedEmptySearch");
    default: return {};
    }
}

} // namespace tolm::bubble_text
