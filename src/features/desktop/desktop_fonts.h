#pragma once
// The desktop font family "Open Sans", registered before the first frame.

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

#include <vector>

namespace tolm {

inline constexpr const char* kDesktopFontFamily = "Open Sans";

// Where the family's files are looked for, in order: the assets beside the
// program, then the system's font folders (fonts-open-sans on Debian).
QStringList desktopFontFolders();

// Registers the family: Regular, Italic, SemiBold and SemiBoldItalic as they
// are, then the two semi-bold faces again with weight class 500, so text asked
// for at weight 500 finds a semi-bold face. Faces found in a system font
// folder are already known to the system and are not added again. Fails when
// a file cannot be read.
QCoro::Task<void> loadDesktopFonts();
QCoro::Task<void> loadDesktopFonts(QStringList folders);
// The same, synchronously; answers the application font ids it added.
std::vector<int> registerDesktopFonts(const QStringList& folders);

// A copy of a TrueType/OpenType file whose OS/2 weight class is 500; returned
// unchanged without an OS/2 table. Throws when the file is too short for the
// fields it reads or writes.
QByteArray withWeightClass(QByteArray font);

} // namespace tolm
