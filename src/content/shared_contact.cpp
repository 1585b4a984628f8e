/*
 * Reads a contact card from message JSON, normalises and checks its fields, and writes a card back
 * as JSON with a readable body. A card passes only with a well-formed Matrix id or a phone of at
 * least three digits, and it leaves the reader with a non-empty first name.
 */
#include "content/shared_contact.h"

#include "base/json_read.h"
#include "content/text_cut.h"
#include "content/text_styles.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace tolm {

namespace {

// A missing key reads as empty text. Whitespace runs, line feeds included, fold to one space
// before the cut, so padding does not use up the limit: "a \n b" becomes "a b".
QString cleaned(const nlohmann::json& card, const char* key, int limit) {
    const QString raw = json::text(card, key).value_or(QString());
    QString folded;
    folded.reserve(raw.size());
    bool inSpace = false;
    for (QChar c : raw) {
        if (isJsSpace(c)) {
            if (!inSpace) folded += QLatin1Char(' ');
            inSpace = true;
        } else {
            folded += c;
            inSpace = false;
        }
    }
    return cutText(trimmedText(folded), limit);
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// "^@[^:\s]+:[^:\s]+(:[0-9]+)?$"
bool isMatrixUserId(const QString& t) {
    if (!t.startsWith(QLatin1Char('@'))) return false;
    for (QChar c : t)
        if (isJsSpace(c)) return false;
    const QStringList parts = t.mid(1).split(QLatin1Char(':'));
    // A third part is a port: "@ann:host:8448" splits into "ann", "host" and "8448".
    if (parts.size() != 2 && parts.size() != 3) return false;
    if (parts[0].isEmpty() || parts[1].isEmpty()) return false;
    if (parts.size() == 3) {
        if (parts[2].isEmpty()) return false;
        for (QChar c : parts[2])
            if (!isDigit(c)) return false;
    }
    return true;
}

} // namespace

std::optional<SharedContact> SharedContact::of(const nlohmann::json& content) {
    const nlohmann::json* card = json::member(content, "com.vantor.contact");
    if (!card || !card->is_object()) return std::nullopt;
    SharedContact c;
    c.firstName = cleaned(*card, "first_name", 64);
    c.lastName = cleaned(*card, "last_name", 64);
    c.phone = cleaned(*card, "phone", 32);
    const QString mxid = cleaned(*card, "mxid", 255);
    const QString peer = cleaned(*card, "peer", 20);
    // A lone last name moves to the first name, the one field that toJson writes unconditionally.
    if (c.firstName.isEmpty()) {
        c.firstName = c.lastName;
        c.lastName.clear();
    }
    int digits = 0;
    for (QChar ch : c.phone)
        if (isDigit(ch)) ++digits;
    const bool mxidOk = isMatrixUserId(mxid);
    if (!mxidOk && digits < 3) return std::nullopt;
    // Without any name the shown phone stands in. With no phone either, a valid Matrix id alone is
    // not enough to show a card.
    if (c.firstName.isEmpty()) {
        if (c.phone.isEmpty()) return std::nullopt;
        c.firstName = shownPhone(c.phone);
    }
    // A malformed peer is left out, but unlike a bad phone and id together it does not reject the
    // card.
    bool peerOk = !peer.isEmpty();
    for (QChar ch : peer)
        if (!isDigit(ch)) peerOk = false;
    if (peerOk) c.peer = peer;
    if (mxidOk) c.mxid = mxid;
    return c;
}

nlohmann::json SharedContact::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["first_name"] = firstName.toStdString();
    if (!lastName.isEmpty()) j["last_name"] = lastName.toStdString();
    if (!phone.isEmpty()) j["phone"] = phone.toStdString();
    if (peer) j["peer"] = peer->toStdString();
    if (mxid) j["mxid"] = mxid->toStdString();
    return j;
}

QString contactBody(const SharedContact& contact) {
    QString name = contact.firstName;
    if (!contact.lastName.isEmpty()) name += QLatin1Char(' ') + contact.lastName;
    if (contact.phone.isEmpty()) return name;
    return name + QLatin1Char('\n') + shownPhone(contact.phone);
}

nlohmann::json contactContent(const SharedContact& contact) {
    return {{"msgtype", "m.text"},
            {"body", contactBody(contact).toStdString()},
            {"com.vantor.contact", contact.toJson()}};
}

QString shownPhone(const QString& phone) {
    // The length test comes first, so phone[0] is not read on an empty text. "1234567890" becomes
    // "+1234567890", while "0123456789" stays as it is.
    if (phone.size() < 10 || phone.size() > 15 || phone[0] < QLatin1Char('1') || phone[0] > QLatin1Char('9'))
        return phone;
    for (QChar c : phone)
        if (!isDigit(c)) return phone;
    return QLatin1Char('+') + phone;
}

} // namespace tolm
