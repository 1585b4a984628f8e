/*
 * Fetches an account's Telegram folders and asks the bridge to pull in a folder's chats. Both
 * coroutines read refusals through throwFolderFailure, the first by catching the refusal itself,
 * the second by handing the function to postReading. Answers that cannot be read end in
 * notAnObject.
 */
#include "data/bridges/telegram_folder_routes.h"

#include "data/telegram/telegram_folders_reader.h"

namespace tolm {

using Json = nlohmann::json;

namespace {

const QString kBridge = QStringLiteral("telegram");

// Must not return: both callers dereference their optional right after the check that calls it.
[[noreturn]] void notAnObject() {
    throw ChatException(ChatError::unknown, QStringLiteral("telegram: not an object"));
}

} // namespace

namespace refusals {

const RefusalTable& telegramFolders() {
    // Made on first use: the management table it hands on to is made with
    // the other tables, in another file.
    static const RefusalTable table{
        "telegram folders",
        {RefusalRule{.from = 404, .to = 404, .kind = ChatError::telegramNoAccount}},
        &telegramManage,
    };
    return table;
}

} // namespace refusals

void throwFolderFailure(const BridgeRefused& refused) {
    throwRefusal(refused, refusals::telegramFolders(), kBridge);
}

QCoro::Task<TelegramFolders> fetchTelegramFolders(const TelegramBridgeClient& client, std::optional<QString> loginId) {
    std::optional<BridgeRefused> refused;
    Json answer;
    try {
        auto call = client.get({QStringLiteral("folders")}, std::move(loginId));
        answer = co_await std::move(call);
    } catch (const BridgeRefused& e) {
        refused = e;
    }
    if (refused) throwFolderFailure(*refused);
    auto folders = readTelegramFolders(answer);
    if (!folders) notAnObject();
    co_return std::move(*folders);
}

QCoro::Task<TelegramFolderPull> pullTelegramFolder(const TelegramBridgeClient& client, QString folderId,
                                                   std::optional<QString> loginId) {
    // The number, not the caller's text, goes into the path: "tg-7" becomes folders/7/pull. The
    // check comes first, so a bad id sends no request; its exception reaches the caller when the
    // task is awaited.
    const auto number = telegramFolderNumber(folderId);
    if (!number) throw ChatException(ChatError::unknown, QStringLiteral("telegram: not a folder id"));
    auto call = client.postReading({QStringLiteral("folders"), QString::number(*number), QStringLiteral("pull")},
                                   std::move(loginId), Json::object(), throwFolderFailure);
    const Json answer = co_await std::move(call);
    const auto pull = readTelegramFolderPull(answer);
    if (!pull) notAnObject();
    co_return *pull;
}

} // namespace tolm
