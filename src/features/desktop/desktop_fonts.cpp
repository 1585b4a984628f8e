/*
 * Finds the four Open Sans faces in a list of folders and adds them to Qt's font database. Both
 * loadDesktopFonts overloads end in registerDesktopFonts, which locates every face, builds patched
 * copies of the two semi-bold ones in memory, and only then registers. A failure at any step
 * throws, and inside the coroutine that exception reaches whoever awaits the task.
 */
#include "features/desktop/desktop_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QtEndian>

#include <optional>
#include <stdexcept>

namespace tolm {

// The order is the search priority, since findFace stops at the first folder holding a face. The
// contains checks keep a folder from being listed twice.
QStringList desktopFontFolders() {
    QStringList folders;
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts/desktop");
    for (const auto& f : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                   QStringLiteral("fonts/truetype/open-sans"),
                                                   QStandardPaths::LocateDirectory))
        if (!folders.contains(f)) folders << f;
    const QString debian = QStringLiteral("/usr/share/fonts/truetype/open-sans");
    if (!folders.contains(debian)) folders << debian;
    return folders;
}

QByteArray withWeightClass(QByteArray font) {
    const auto fail = [] { throw std::runtime_error("fonts: font file too short"); };
    const auto u16 = [&](qsizetype at) {
        if (at + 2 > font.size()) fail();
        return qFromBigEndian<quint16>(font.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        if (at + 4 > font.size()) fail();
        return qFromBigEndian<quint32>(font.constData() + at);
    };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        // The table directory starts after 12 header bytes with 16 bytes per table, so record 2 is
        // at 12 + 2 * 16 = 44.
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (record + 16 > font.size()) fail();
        if (font.mid(record, 4) != QByteArrayLiteral("OS/2")) continue;
        // Byte 8 of the record holds the table's offset, and the weight class sits 4 bytes into
        // OS/2. It is big-endian: 0x01F4 is 500.
        const qsizetype at = qsizetype(u32(record + 8)) + 4;
        if (at + 2 > font.size()) fail();
        font[at] = char(0x01);
        font[at + 1] = char(0xF4);
        return font;
    }
    return font;
}

namespace {

struct FontFile {
    QString path;
    bool system = false;  // in a folder the system's font configuration reads
};

bool inSystemFontFolder(const QString& path) {
    QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    roots << QStringLiteral("/usr/share") << QStringLiteral("/usr/local/share");
    // The root must be followed by /fonts/, so /usr/share/fonts/truetype/open-sans counts and a
    // folder elsewhere under /usr/share does not.
    for (const auto& root : roots)
        if (path.startsWith(root + QStringLiteral("/fonts/"))) return true;
    return false;
}

// Finds a face by name; the system's copies spell "SemiBold" as "Semibold".
std::optional<FontFile> findFace(const QStringList& folders, const QString& name) {
    const QString wanted = name + QStringLiteral(".ttf");
    for (const auto& folder : folders) {
        const QDir dir(folder);
        // The exact name wins within a folder, but a case-insensitive match here still beats an
        // exact one in a later folder.
        if (QFile::exists(dir.filePath(wanted))) return FontFile{dir.filePath(wanted), inSystemFontFolder(dir.absolutePath())};
        for (const auto& entry : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
                return FontFile{dir.filePath(entry), inSystemFontFolder(dir.absolutePath())};
    }
    return std::nullopt;
}

QByteArray readFace(const FontFile& file, const QString& name) {
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("fonts: cannot read " + name.toStdString());
    return f.readAll();
}

} // namespace

QCoro::Task<void> loadDesktopFonts() { return loadDesktopFonts(desktopFontFolders()); }

QCoro::Task<void> loadDesktopFonts(QStringList folders) {
    registerDesktopFonts(folders);
    co_return;
}

std::vector<int> registerDesktopFonts(const QStringList& folders) {
    const QStringList faces = {QStringLiteral("OpenSans-Regular"), QStringLiteral("OpenSans-Italic"),
                               QStringLiteral("OpenSans-SemiBold"), QStringLiteral("OpenSans-SemiBoldItalic")};
    // Kept in the order of faces, so indexes 2 and 3 below are the semi-bold ones.
    std::vector<FontFile> files;
    for (const auto& name : faces) {
        auto file = findFace(folders, name);
        if (!file) throw std::runtime_error("fonts: cannot find " + name.toStdString());
        files.push_back(*file);
    }
    // Read everything first: a missing or broken face registers nothing.
    const QByteArray semiBold = withWeightClass(readFace(files[2], faces[2]));
    const QByteArray semiBoldItalic = withWeightClass(readFace(files[3], faces[3]));
    std::vector<int> ids;
    const auto added = [&ids](int id, const QString& what) {
        // Qt answers -1 for a font it cannot load.
        if (id < 0) throw std::runtime_error("fonts: cannot load " + what.toStdString());
        ids.push_back(id);
    };
    for (qsizetype i = 0; i < faces.size(); ++i)
        if (!files[i].system) added(QFontDatabase::addApplicationFont(files[i].path), faces[i]);
    // Added even when the originals lie in a system folder, because the system knows those without
    // the patched weight.
    added(QFontDatabase::addApplicationFontFromData(semiBold), faces[2]);
    added(QFontDatabase::addApplicationFontFromData(semiBoldItalic), faces[3]);
    return ids;
}

} // namespace tolm
