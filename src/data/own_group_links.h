#pragma once
// The invite link of an own-network group: the web form the app writes and
// shows ("https://" + chat host + "/j/" + token) and the app form the system
// hands over ("com.vantor.chat://join?token=..."). A token is 22 letters,
// digits, "_" or "-".

#include <QString>
#include <QUrl>

#include <optional>

namespace tolm {

QString groupLinkOf(const QString& chatHost, const QString& token);
// The token of a link in either form, or none.
std::optional<QString> groupLinkToken(const QUrl& url, const QString& chatHost);

} // namespace tolm
