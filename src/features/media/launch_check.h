#pragma once
// Whether a received file may be opened at once, needs the open-with path
// (no extension), or calls for a question first. A pure function of the file
// name and the user's two settings.

#include <QSet>
#include <QString>

namespace tolm {

// Warnings come after openWith; callers tell a warning by that order.
enum class LaunchCheck { open, openWith, warnExecutable, warnIpReveal, warnOther };

inline bool isWarning(LaunchCheck check) { return check > LaunchCheck::openWith; }

// The lower-case extension of the last path part, or empty.
QString fileExtension(QStringView name);

// senderVerified quiets the warnings about unknown kinds and revealed
// addresses, never the one about files that run code: an account can be
// taken over, and a bridge can forge who sent a file.
LaunchCheck launchCheck(QStringView fileName, bool senderVerified, bool ipRevealWarning,
                        const QSet<QString>& noWarningExtensions);

} // namespace tolm
