// Checks of the message table as a whole: what a new row must get right.

#include "l10n/message_table.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tolm::TextLanguage;
using tolm::l10n::allMessages;
using tolm::l10n::Forms;
using tolm::l10n::Message;

namespace {

// QChar and char16_t are both 16 bits wide, which lets the view be read as QChar. The length is
// passed because a view need not end in a null, and the QString takes its own copy.
QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString keyOf(const Message& m) { return QString::fromUtf8(m.key.data(), static_cast<qsizetype>(m.key.size())); }

// Pairs a form with the label used for it in problem reports. The text is only a view, so it must
// not outlive the message it came from.
struct NamedForm {
    const char* name;
    std::u16string_view text;
};

// Lists every form, empty ones included, and leaves it to the caller to skip those. A form added
// to Forms has to be added here too, or its placeholders go unchecked.
std::vector<NamedForm> formsOf(const Forms& f) {
    return {{"=0", f.zero}, {"=1", f.exactOne}, {"=2", f.two}, {"one", f.one},
            {"few", f.few}, {"many", f.many},   {"other", f.other}};
}

// The placeholder names of a text; a brace that is not part of a {name}
// placeholder is reported as a problem.
QSet<QString> placeholders(const QString& text, QStringList& problems, const QString& where) {
    // A name starts with a letter or an underscore, so "{0}" and "{a b}" do not match and end up
    // as stray braces.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> names;
    QString rest = text;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        names.insert(match.captured(1));
        // Matching runs on text while the removal happens in rest, so the iterator is not
        // disturbed. "{count} of {total}}" shrinks to " of }", and the brace left over is
        // reported. A repeated placeholder is already gone after its first match.
        rest.replace(match.captured(0), QString());
    }
    if (rest.contains(u'{') || rest.contains(u'}')) problems << where + ": stray brace in \"" + text + "\"";
    return names;
}

// Joins the names of all forms, so one form may omit a placeholder that another uses. A singular
// text without {count} is therefore accepted.
QSet<QString> placeholdersOf(const Forms& forms, QStringList& problems, const QString& where) {
    QSet<QString> names;
    for (const NamedForm& f : formsOf(forms))
        if (!f.text.empty()) names += placeholders(toQString(f.text), problems, where + " " + f.name);
    return names;
}

TEST(MessageTableTest, EveryMessageIsCompleteInBothLanguages) {
    // Only the first part must begin with a small letter. "language.iw" passes, while "Language"
    // and "my_key" do not.
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z][A-Za-z0-9]*(\\.[A-Za-z0-9-]+)*$"));
    // Problems are collected instead of asserted one by one, so a single run lists every faulty
    // row.
    QStringList problems;
    QSet<QString> seen;
    for (const Message& m : allMessages()) {
        const QString key = keyOf(m);
        if (!keyPattern.match(key).hasMatch()) problems << key + ": key is not camelCase (with .parts)";
        if (seen.contains(key)) problems << key + ": key appears twice";
        seen.insert(key);

        if (m.english.counted != m.russian.counted) {
            problems << key + ": counted in one language only";
            // The forms a row needs depend on this flag, so further checks on a mismatched row
            // would only add misleading reports.
            continue;
        }
        // A message without a count keeps its text in other, which is reported under the name
        // "text". Whole numbers in Russian never reach other, yet a counted row must still fill
        // it, since pick falls back to it. The references and views point into the current message
        // and are used only within this pass of the loop.
        const struct {
            const char* language;
            const Forms& forms;
            std::vector<NamedForm> needed;
        } languages[] = {
            {"English", m.english,
             m.english.counted ? std::vector<NamedForm>{{"one", m.english.one}, {"other", m.english.other}}
                               : std::vector<NamedForm>{{"text", m.english.other}}},
            {"Russian", m.russian,
             m.russian.counted ? std::vector<NamedForm>{{"one", m.russian.one},
                                                        {"few", m.russian.few},
                                                        {"many", m.russian.many},
                                                        {"other", m.russian.other}}
                               : std::vector<NamedForm>{{"text", m.russian.other}}},
        };
        for (const auto& lang : languages)
            for (const NamedForm& f : lang.needed)
                if (f.text.empty()) problems << key + ": " + lang.language + " has no " + f.name + " form";

        const QSet<QString> englishNames = placeholdersOf(m.english, problems, key + " English");
        const QSet<QString> russianNames = placeholdersOf(m.russian, problems, key + " Russian");
        // Sets are compared, so each language may place the values in its own order.
        if (englishNames != russianNames) {
            QStringList en(englishNames.begin(), englishNames.end());
            QStringList ru(russianNames.begin(), russianNames.end());
            // QSet has no fixed order; sorting keeps the report the same from run to run.
            en.sort();
            ru.sort();
            problems << key + ": placeholders differ: English {" + en.join(", ") + "}, Russian {" + ru.join(", ") +
                            "}";
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// A key read in code but missing from the table would show the key itself
// on screen; catch it here instead.
TEST(MessageTableTest, EveryKeyReadInTheSourcesExists) {
    // Finds calls whose first argument is a plain string literal; a key built at run time is not
    // seen. The lookbehind keeps "context(" from matching as "text(". Whitespace may include line
    // breaks, so a call split over two lines is found as well.
    static const QRegularExpression call(
        QStringLiteral("(?<![A-Za-z0-9_])(text|textWith|plural|optionalText)\\s*\\(\\s*\"([^\"\\\\]*)\""));
    QSet<QString> known;
    for (const Message& m : allMessages()) known.insert(keyOf(m));

    QStringList problems;
    QSet<QString> used;
    // TOLM_SOURCE_DIR must be defined as a string literal by the build, because QStringLiteral
    // joins a prefix to it at compile time.
    QDirIterator files(QStringLiteral(TOLM_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // A file that cannot be read ends the test, since skipping it would hide the keys it uses.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = call.globalMatch(source); it.hasNext();) {
            const auto match = it.next();
            // On the first line lastIndexOf gives -1, and adding 1 turns that into the start of
            // the file.
            const qsizetype lineStart = source.lastIndexOf(u'\n', match.capturedStart()) + 1;
            if (source.mid(lineStart, match.capturedStart() - lineStart).contains(QLatin1String("//")))
                continue;  // an example in a comment
            const QString key = match.captured(2);
            used.insert(key);
            if (!known.contains(key)) {
                // The newlines before the match plus one give a line number that starts at 1.
                const qsizetype line = source.left(match.capturedStart()).count(u'\n') + 1;
                problems << QStringLiteral("%1:%2: no message \"%3\"").arg(path).arg(line).arg(key);
            }
        }
    }
    // The scan must see the typed accessors, or it is not looking at all.
    EXPECT_TRUE(used.contains("chatsCount") && used.contains("updateDoneChannel") && used.contains("editedAt"));
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// A screen that picks between an English and a Russian text of its own
// bypasses the table: the text is missed by these checks and by anyone
// looking for it here. Feature code reads every text by key.
TEST(MessageTableTest, NoFeatureSourceHoldsAnInlineLanguagePair) {
    // These match source text, not meaning, so a variable named ru or russian is enough. "ru ? 1 :
    // 2" passes because no string follows, and "guru ?" is kept out by the lookbehind. The last
    // pattern needs the multiline option so that its ^ fits every line and not just the start of
    // the file.
    static const QRegularExpression pairs[] = {
        // l10n.isRussian() ? "…" : "…"
        QRegularExpression(QStringLiteral("isRussian\\(\\)\\s*\\?")),
        // if (l10n.isRussian()) return "…";
        QRegularExpression(QStringLiteral("if\\s*\\(\\s*[\\w.>-]*isRussian\\(\\)\\s*\\)")),
        // ru ? QStringLiteral("…") : …
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])(ru|russian)\\s*\\?\\s*(QStringLiteral|QString|QLatin1String|u?\")")),
        // a helper or a table row that takes both texts
        QRegularExpression(
            QStringLiteral("const char(16_t)?\\*\\s*\\w+\\s*,\\s*const char(16_t)?\\*\\s*(ru|rus|russian)\\b")),
        QRegularExpression(QStringLiteral("^\\s*const char\\*\\s*(ru|russian)\\s*;"),
                           QRegularExpression::MultilineOption),
    };
    QStringList problems;
    // The shared widgets' texts reach the screens too.
    std::map<QString, int> files;
    // The two trees are counted apart, so that a large number of files in one cannot cover for an
    // empty scan of the other.
    for (const char* root : {"/features", "/widgets"}) {
        QDirIterator it(QStringLiteral(TOLM_SOURCE_DIR) + QLatin1String(root), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            // The map creates a missing entry as zero, so the first file of a tree needs no
            // special case.
            ++files[QLatin1String(root)];
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpression& pair : pairs)
                for (auto found = pair.globalMatch(source); found.hasNext();) {
                    const auto match = found.next();
                    const qsizetype lineStart = source.lastIndexOf(u'\n', match.capturedStart()) + 1;
                    // A match with "//" before it on its own line is taken as a comment, as in the
                    // key scan.
                    if (source.mid(lineStart, match.capturedStart() - lineStart).contains(QLatin1String("//"))) continue;
                    const qsizetype line = source.left(match.capturedStart()).count(u'\n') + 1;
                    problems << QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(match.captured(0));
                }
        }
    }
    // A wrong path would yield no files, hence no problems, and the test would pass without having
    // looked. Reading a tree that was never counted gives 0 here and fails. The bounds are strict:
    // 101 and 51 files are the least that pass.
    EXPECT_GT(files[QStringLiteral("/features")], 100) << "the scan must see the feature sources";
    EXPECT_GT(files[QStringLiteral("/widgets")], 50) << "the scan must see the widget sources";
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}
}  // namespace
