#pragma once
// Small rules about people and names: user names typed by the user, directory
// queries, batched directory identities, the client's device name, language
// names and the detected language of each chat.

#include "base/feed.h"
#include "data/directory.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLocale;

namespace tolm {

enum class UsernameProblem { tooShort, tooLong, startsWithDigit, underscore, characters };

// Trimmed, one leading "@" removed, lower-cased.
QString normalizeUsername(const QString& text);
// True when the trimmed text starts with "@" or is ASCII digits only: such a
// query goes to the directory instead of the local people search.
bool isDirectoryQuery(const QString& text);
// The first problem of a normalised name, none when it is acceptable.
std::optional<UsernameProblem> usernameProblem(const QString& name);

// The Matrix id for a typed user name: an input starting with "@" is kept as
// it is (trimmed); anything else becomes "@" + lower case + ":" + serverName.
QString toUserId(const QString& input, const QString& serverName);

// The name the client gives its own device.
inline constexpr const char16_t* kDeviceName = u"Tolm by Vantor Mac";
// The name to give the own device, or none to keep the current one: only an
// empty name or one of the older default names is replaced.
std::optional<QString> deviceNameToSet(const std::optional<QString>& current);

// The shown name of a language code ("pt-BR", "zh-TW", ...) in the interface
// language (Russian for a Russian interface, else English); an unknown code
// is shown upper-cased.
QString languageName(const QLocale& uiLocale, const QString& code);
// As above, for an interface language code such as "ru" or "iw".
QString languageName(const QString& uiLanguage, const QString& code);

// Turns the identity asks of one synchronous run into a single lookup.
class IdentityBatcher {
public:
    using Identities = std::map<QString, std::optional<UserIdentity>>;
    using Lookup = std::function<QCoro::Task<Identities>(QStringList userIds)>;

    explicit IdentityBatcher(Lookup lookup);
    ~IdentityBatcher();
    IdentityBatcher(const IdentityBatcher&) = delete;
    IdentityBatcher& operator=(const IdentityBatcher&) = delete;

    // The identity of userId, none when the directory has none. Asks made
    // before the next turn of the event loop share one lookup; two asks for
    // one id share one answer. A failed lookup fails every ask of its batch.
    QCoro::Task<std::optional<UserIdentity>> get(QString userId);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The detected language of each chat (chat id -> language code).
class ChatLanguages {
public:
    using Languages = std::map<QString, QString>;

    ChatLanguages() : feed_(Languages{}) {}

    const Languages& state() const { return *feed_.value(); }
    // The current map first, then every change.
    [[nodiscard]] Subscription listen(std::function<void(const Languages&)> onValue) {
        return feed_.listen(std::move(onValue));
    }
    // Records the language of a chat; listeners hear only of a real change.
    void found(const QString& chatId, const QString& language);

private:
    Feed<Languages> feed_;
};

} // namespace tolm
