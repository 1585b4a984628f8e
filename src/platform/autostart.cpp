/*
 * Switches start at login on or off by writing or removing a desktop entry in the user's autostart
 * folder. The entry file is the only state: isOn rebuilds the Exec line that setOn would write and
 * looks for it there. Both go through desktopExecLine, which quotes each argument first and then
 * escapes the joined line as a string value.
 */
#include "platform/autostart.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolm {

namespace {

constexpr auto kEntryName = "com.vantor.chat.desktop";

bool execReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

AutostartException::AutostartException(const QString& message)
    : std::runtime_error(("AutostartException: " + message).toStdString()), message_(message) {}

QString AutostartException::text() const { return QStringLiteral("AutostartException: ") + message_; }

QString desktopExecArgument(const QString& argument) {
    // An empty argument needs quotes, or it would vanish from the joined line.
    bool quote = argument.isEmpty();
    for (QChar c : argument) quote = quote || execReserved(c);
    QString out;
    if (quote) out += u'"';
    for (QChar c : argument) {
        // A lone percent sign starts a field code in an Exec line, so it is doubled, quoted or
        // not: "50%" becomes "50%%".
        if (c == u'%') {
            out += QStringLiteral("%%");
            continue;
        }
        // Only these four need a backslash inside quotes; the other reserved characters are
        // covered by the quotes alone.
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) out += u'\\';
        out += c;
    }
    if (quote) out += u'"';
    return out;
}

QString desktopExecLine(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& a : arguments) quoted << desktopExecArgument(a);
    const QString line = quoted.join(u' ');
    // The string-value escapes come on top of the quoting rule.
    QString out;
    // Must run after the quoting, since a reader undoes the two layers in reverse. The argument
    // a\b is first quoted as "a\\b" and ends as "a\\\\b", one backslash having become four. A
    // newline turns into two plain characters, which keeps Exec on a single line.
    for (QChar c : line) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

QString autostartEntry(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tolm by Vantor\n"
                          "Exec=") +
           desktopExecLine({program, QStringLiteral("--autostart")}) +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

XdgAutostart::XdgAutostart(QString program, QString configHome)
    : program_(std::move(program)), configHome_(std::move(configHome)) {}

QString XdgAutostart::defaultConfigHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
}

QString XdgAutostart::entryPath() const {
    return configHome_ + QStringLiteral("/autostart/") + QLatin1String(kEntryName);
}

bool XdgAutostart::isOn() {
    if (program_.isEmpty() || configHome_.isEmpty()) return false;
    const auto text = readWholeFile(entryPath());
    if (!text) return false;
    // The arguments must stay the same as in autostartEntry, or an entry just written would read
    // as off. The whole line is compared, so an entry for a program at another path counts as off
    // too.
    const QString want = QStringLiteral("Exec=") + desktopExecLine({program_, QStringLiteral("--autostart")});
    return QString::fromUtf8(*text).split(u'\n').contains(want);
}

void XdgAutostart::setOn(bool on) {
    // Switching off comes before the checks, so it works without a program path.
    if (!on) {
        QFile::remove(entryPath());
        return;
    }
    // These checks throw before anything is written. A relative path would depend on the working
    // folder at login.
    if (program_.isEmpty() || !QDir::isAbsolutePath(program_)) throw AutostartException(QStringLiteral("no program path"));
    if (configHome_.isEmpty()) throw AutostartException(QStringLiteral("no configuration folder"));
    const QString folder = configHome_ + QStringLiteral("/autostart");
    if (!makeFolder(folder, FileAccess::shared))
        throw AutostartException(QStringLiteral("autostart entry: cannot create ") + folder);
    if (!writeFileAtomically(entryPath(), autostartEntry(program_).toUtf8(), FileAccess::shared))
        throw AutostartException(QStringLiteral("autostart entry: cannot write ") + entryPath());
}

// Builds NoAutostart, since XdgAutostart needs a program path and a configuration folder that this
// factory does not have.
const Provider<std::shared_ptr<Autostart>> autostartProvider(
    QStringLiteral("autostartProvider"), [](Ref&) -> std::shared_ptr<Autostart> { return std::make_shared<NoAutostart>(); });

} // namespace tolm
