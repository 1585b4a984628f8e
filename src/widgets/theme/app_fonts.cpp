/*
 * Names the app's font families and checks them against the system's font database; the same
 * check, run on a pool thread, loads that database ahead of use.
 */
#include "widgets/theme/app_fonts.h"

#include "widgets/theme/theme_text.h"

#include <QFontDatabase>
#include <QThreadPool>

#include <atomic>

namespace tolm {

QStringList appFontFamilies() {
    return {QString::fromLatin1(kPhoneFamily), QString::fromLatin1(kDesktopFamily), QString::fromLatin1(kEmojiFamily)};
}

QStringList missingAppFontFamilies() {
    QStringList missing;
    for (const QString& family : appFontFamilies()) {
        if (!QFontDatabase::hasFamily(family)) missing << family;
    }
    return missing;
}

void warmAppFontsInBackground() {
    static std::atomic<bool> started{false};
    // exchange sets the flag and returns its old value in one step, so two threads calling
    // together still start one scan.
    if (started.exchange(true)) return;
    // The font database is thread-safe; the first query populates it.
    QThreadPool::globalInstance()->start([] { (void)missingAppFontFamilies(); });
}

} // namespace tolm
