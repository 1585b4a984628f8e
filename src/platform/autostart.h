#pragma once
// Launch at login. On Linux an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/com.vantor.chat.desktop) starts the program
// with "--autostart" when the user logs in; NoAutostart does nothing.

#include "base/registry/registry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tolm {

// The only failure the settings page expects: it swallows it and reads the
// state back.
class AutostartException : public std::runtime_error {
public:
    explicit AutostartException(const QString& message);
    QString message() const { return message_; }
    // "AutostartException: " + the message.
    QString text() const;

private:
    QString message_;
};

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool isOn() = 0;
    // Throws AutostartException when the entry cannot be written.
    virtual void setOn(bool on) = 0;
};

class NoAutostart final : public Autostart {
public:
    bool isOn() override { return false; }
    void setOn(bool) override {}
};

// One argument of an Exec line by the desktop entry rules: quoted when it
// holds a reserved character (then '"', '`', '$' and '\' get a backslash),
// '%' doubled so it is not read as a field code.
QString desktopExecArgument(const QString& argument);
// The Exec value: the quoted arguments joined by spaces, then escaped as a
// desktop entry string value ('\' doubled, line breaks and tabs as escapes).
QString desktopExecLine(const QStringList& arguments);
// The whole entry text for program, ending with a line feed.
QString autostartEntry(const QString& program);

class XdgAutostart final : public Autostart {
public:
    // program: the absolute path of the running program; configHome: the
    // user's configuration folder ($XDG_CONFIG_HOME, else $HOME/.config).
    XdgAutostart(QString program, QString configHome);

    // Where the folder is when nothing is given: $XDG_CONFIG_HOME, else
    // $HOME/.config; empty when neither is set.
    static QString defaultConfigHome();

    QString entryPath() const;
    // On when the entry exists and starts this program (an entry of another
    // copy of the app counts as off).
    bool isOn() override;
    void setOn(bool on) override;

private:
    QString program_;
    QString configHome_;
};

extern const Provider<std::shared_ptr<Autostart>> autostartProvider;

} // namespace tolm
