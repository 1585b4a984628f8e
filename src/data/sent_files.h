#pragma once
// What the user already uploaded, per file content: sending the same photo,
// video or file again points to the earlier upload instead of uploading the
// bytes again. One JSON document (sent_files.json in the media folder) keeps
// the newest 500 entries.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolm {

struct SentMedia {
    QString msgtype;
    QString url; // mxc://...
    nlohmann::json info = nlohmann::json::object();
    qint64 at = 0; // ms since the epoch

    // None unless "url" is a string starting with mxc:// and "msgtype" a string.
    static std::optional<SentMedia> fromContent(const nlohmann::json& content, qint64 at);
    nlohmann::json toJson() const;
    // A message content pointing to the upload: msgtype, body, filename, url, info.
    nlohmann::json content(const QString& fileName) const;
    bool operator==(const SentMedia&) const = default;
};

// "<kind>::<sha-256 hex>" over the length (8 bytes, big-endian) and the whole
// file, or for files above 3 MiB three sampled mebibytes (head, middle,
// tail). Throws std::runtime_error when the file cannot be read.
QString sentFileKey(const QString& path, const QString& kind);

class SentFiles {
public:
    static constexpr std::size_t kLimit = 500;

    explicit SentFiles(QString mediaDir);

    std::optional<SentMedia> lookup(const QString& key);
    // Puts the key last (newest); beyond the limit the oldest by "at" go.
    void remember(const QString& key, SentMedia media);
    // Forgets every key of that address; writes only when one went.
    void forgetUrl(const QString& url);
    std::size_t size();
    QString path() const;
    // How many times the document was written (for tests of the write rules).
    int writes() const { return writes_; }

private:
    void load();
    void save();

    QString mediaDir_;
    bool loaded_ = false;
    std::vector<std::pair<QString, SentMedia>> entries_;
    int writes_ = 0;
};

} // namespace tolm
