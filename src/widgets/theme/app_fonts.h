#pragma once
// The app's font families come from the system's font packages (Roboto,
// Open Sans, Noto Color Emoji). Scanning the font database is slow, so it is
// warmed on a pool thread after start-up, never before the first frame.

#include <QString>
#include <QStringList>

namespace tolm {

// The families the themes ask for.
QStringList appFontFamilies();

// Starts the scan on the global thread pool and returns at once. Safe to
// call more than once; only the first call scans.
void warmAppFontsInBackground();

// Which of appFontFamilies() the font database lacks (scans on the calling
// thread; for diagnostics and tests).
QStringList missingAppFontFamilies();

} // namespace tolm
