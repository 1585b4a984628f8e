#include "data/matrix/profile.h"

#include "data/matrix/core.h"
#include "data/matrix/names.h"
#include "matrix_client/client.h"
#include "matrix_client/profile.h"

namespace tolm {

namespace {

QString localpartOf(const QString& userId) {
    QString part = userId.startsWith(QLatin1Char('@')) ? userId.mid(1) : userId;
    const auto colon = part.indexOf(QLatin1Char(':'));
    if (colon >= 0) part.truncate(colon);
    return part;
}

} // namespace

UserProfile shownProfile(const QString& userId, const std::optional<QString>& savedName,
                         const std::optional<QString>& displayName, const std::optional<QString>& avatarUrl,
                         const nlohmann::json& about) {
    UserProfile profile;
    profile.userId = userId;
    if (savedName && !savedName->isEmpty())
        profile.name = *savedName;
    else if (displayName && !displayName->trimmed().isEmpty())
        profile.name = *displayName;
    else
        profile.name = localpartOf(userId);
    if (avatarUrl && avatarUrl->startsWith(QLatin1String("mxc://"))) profile.avatar = *avatarUrl;
    if (about.is_string()) profile.about = QString::fromStdString(about.get<std::string>());
    return profile;
}

} // namespace tolm

namespace tolm::matrix_service {

QCoro::Task<UserProfile> Profile::getProfile(QString userId) {
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    auto action = [this, userId]() { return fetchProfile(userId); };
    auto guarded = core.guard<UserProfile>(std::move(action));
    UserProfile profile = co_await std::move(guarded);
    co_return profile;
}

QCoro::Task<UserProfile> Profile::fetchProfile(QString userId) {
    core.me();
    auto client = core.client;
    auto fetch = mx::getProfile(client->api(), userId);
    const mx::Profile fetched = co_await core.tasks().run(std::move(fetch));
    std::optional<QString> saved = names_.savedName(userId);
    const nlohmann::json* about = fetched.field(QString::fromLatin1(kAboutField));
    co_return shownProfile(userId, saved, fetched.displayName, fetched.avatarUrl, about ? *about : nlohmann::json());
}

} // namespace tolm::matrix_service
