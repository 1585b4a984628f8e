#pragma once
// Local copies of the pictures the Telegram bridge serves for bots: the
// thumbnails of inline results (<cache>/inline/<b64url query id>_<b64url
// result id>, GET vantor/bots/inline/<query id>/<result id>/thumb) and the
// description photos of bots (<cache>/bots/<peer>_start, GET
// vantor/bots/<peer>/description_photo). File names are made from checked
// ids only. A file present is reused and its use time renewed; askers of a
// file while its download runs share that download; any failure gives
// nothing (and leaves no file).

#include "base/completion.h"
#include "base/task_scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace tolm {

class TelegramBridgeClient;

class TelegramBotFiles {
public:
    // The bytes of GET vantor/<route> under the login; failures throw.
    using Fetch = std::function<QCoro::Task<QByteArray>(QStringList route, std::optional<QString> loginId)>;
    // The longest name a file may have.
    static constexpr qsizetype kMaxName = 200;
    // The largest picture taken.
    static constexpr qint64 kMaxBytes = qint64(8) << 20;

    // Fetch through the client's bytes request (the client outlives the files).
    static Fetch through(const TelegramBridgeClient& client);

    TelegramBotFiles(QString cacheDir, Fetch fetch, std::function<QDateTime()> now = {});
    ~TelegramBotFiles();
    TelegramBotFiles(const TelegramBotFiles&) = delete;
    TelegramBotFiles& operator=(const TelegramBotFiles&) = delete;

    // Nothing at once, and nothing asked, when either id is empty or the
    // file's name would pass kMaxName.
    QCoro::Task<std::optional<QByteArray>> inlineThumb(QString queryId, QString resultId, std::optional<QString> loginId);
    // Nothing at once, and nothing asked, unless the peer is 1 to 20 digits.
    QCoro::Task<std::optional<QByteArray>> botPhoto(QString peer, std::optional<QString> loginId);

    // The names of the two kinds of files, or none as above.
    static std::optional<QString> inlineThumbName(const QString& queryId, const QString& resultId);
    static std::optional<QString> botPhotoName(const QString& peer);

    // Downloads under way (for tests and the shutdown).
    std::size_t running() const { return running_.size(); }

private:
    using Outcome = std::optional<QByteArray>;
    QCoro::Task<Outcome> file(QString folder, QString name, QStringList route, std::optional<QString> loginId);
    QCoro::Task<> download(QString path, QStringList route, std::optional<QString> loginId, Completion<Outcome> done);

    QString cacheDir_;
    Fetch fetch_;
    std::function<QDateTime()> now_;
    std::map<QString, Completion<Outcome>> running_;  // by file path
    TaskScope tasks_;  // last: cancelled first
};

} // namespace tolm
