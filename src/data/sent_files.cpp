/*
 * Remembers uploaded media by a fingerprint of the file, so that a file sent before can be sent
 * again from its existing address. sentFileKey makes the key, lookup finds the record, and
 * SentMedia::content builds the message fields from it under the current file name; remember
 * stores a record after an upload. The records live in entries_, loaded from sent_files.json on
 * first use, and each change writes the whole document again.
 */
#include "data/sent_files.h"

#include "base/json_read.h"
#include "platform/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

namespace tolm {

namespace {

constexpr qint64 kMiB = 1048576;
// Above this size the three samples of 1 MiB taken in sentFileKey cannot overlap; up to it the
// whole file is hashed.
constexpr qint64 kWholeUpTo = 3 * kMiB;

} // namespace

// Reads both message contents and the records that toJson wrote. The url must be an mxc address
// and msgtype a text; an "info" that is not an object is ignored, leaving the member at its
// default. The time comes from the caller, not from the content.
std::optional<SentMedia> SentMedia::fromContent(const nlohmann::json& content, qint64 at) {
    if (!content.is_object()) return std::nullopt;
    const auto url = json::text(content, "url");
    const auto msgtype = json::text(content, "msgtype");
    if (!url || !url->startsWith(QLatin1String("mxc://")) || !msgtype) return std::nullopt;
    SentMedia m;
    m.msgtype = *msgtype;
    m.url = *url;
    if (const auto* info = json::member(content, "info"); info && info->is_object()) m.info = *info;
    m.at = at;
    return m;
}

nlohmann::json SentMedia::toJson() const {
    return {{"msgtype", msgtype.toStdString()}, {"url", url.toStdString()}, {"info", info}, {"at", at}};
}

// The time is left out, as it serves the stored list and not the message.
nlohmann::json SentMedia::content(const QString& fileName) const {
    const std::string name = fileName.toStdString();
    return {{"msgtype", msgtype.toStdString()}, {"body", name}, {"filename", name},
            {"url", url.toStdString()}, {"info", info}};
}

// The key is the kind, "::" and 64 hex digits, so one file sent as two kinds has two records. It
// does not depend on the path or name. Throws when the file cannot be opened or read.
QString sentFileKey(const QString& path, const QString& kind) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the file cannot be opened");
    const qint64 length = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char be[8];
    // The length goes in first, so files with equal samples but different lengths get different
    // keys. The fixed byte order keeps the stored keys the same on any machine.
    qToBigEndian<qint64>(length, be);
    hash.addData(QByteArrayView(be, 8));
    const auto add = [&](qint64 offset, qint64 count) {
        if (!file.seek(offset)) throw std::runtime_error("the file cannot be read");
        const QByteArray bytes = file.read(count);
        // A failed read returns whatever bytes it got, so without this check a key would be made
        // from partial data.
        if (file.error() != QFileDevice::NoError) throw std::runtime_error("the file cannot be read");
        hash.addData(bytes);
    };
    // For a file of 10 MiB the samples start at 0, 4.5 and 9 MiB. Together with the length they
    // alone decide the key.
    if (length > kWholeUpTo) {
        add(0, kMiB);
        add(length / 2 - kMiB / 2, kMiB);
        add(length - kMiB, kMiB);
    } else {
        add(0, length);
    }
    return kind + QStringLiteral("::") + QString::fromLatin1(hash.result().toHex());
}

SentFiles::SentFiles(QString mediaDir) : mediaDir_(std::move(mediaDir)) {}

QString SentFiles::path() const { return QDir(mediaDir_).filePath(QStringLiteral("sent_files.json")); }

void SentFiles::load() {
    if (loaded_) return;
    // Set before reading, so a missing or unreadable document is tried once and then counts as
    // empty.
    loaded_ = true;
    const auto text = readWholeFile(path());
    if (!text) return;
    const auto doc = json::parse(*text);
    if (!doc || !doc->is_object()) return;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        // A record without a time gets 0 and sorts as the oldest, which makes it the first to go
        // at the limit.
        const qint64 at = json::integer(it.value(), "at").value_or(0);
        if (auto media = SentMedia::fromContent(it.value(), at))
            entries_.emplace_back(QString::fromStdString(it.key()), std::move(*media));
    }
    // The document's members come back sorted by name; the newest go last.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
}

std::optional<SentMedia> SentFiles::lookup(const QString& key) {
    load();
    for (const auto& [k, media] : entries_)
        if (k == key) return media;
    return std::nullopt;
}

void SentFiles::remember(const QString& key, SentMedia media) {
    load();
    // Removing the old record keeps each key unique and moves a repeated one to the end of the
    // list.
    std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
    entries_.emplace_back(key, std::move(media));
    if (entries_.size() > kLimit) {
        // The oldest by time go; among equal times the earlier remembered.
        std::vector<std::size_t> order(entries_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entries_[a].second.at < entries_[b].second.at; });
        std::vector<bool> gone(entries_.size(), false);
        // Entries are marked by index, not removed in sorted order, so the survivors keep their
        // places. With times 5, 1, 9 and one entry too many, index 1 goes and 5, 9 remain. The
        // record just added can itself go if its time is the oldest.
        for (std::size_t i = 0; i < entries_.size() - kLimit; ++i) gone[order[i]] = true;
        std::vector<std::pair<QString, SentMedia>> kept;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!gone[i]) kept.push_back(std::move(entries_[i]));
        entries_ = std::move(kept);
    }
    save();
}

// Removes the records of all keys that share the address, and writes nothing when none matched.
void SentFiles::forgetUrl(const QString& url) {
    load();
    if (std::erase_if(entries_, [&](const auto& e) { return e.second.url == url; }) > 0) save();
}

std::size_t SentFiles::size() {
    load();
    return entries_.size();
}

void SentFiles::save() {
    // An ordered object writes the keys in list order instead of sorting them by name.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [key, media] : entries_) doc[key.toStdString()] = media.toJson();
    // Counts attempts: it rises even when the folder cannot be made or the write fails.
    ++writes_;
    // A failed write leaves the previous document in place.
    if (makeFolder(mediaDir_))
        writeFileAtomically(path(), QByteArray::fromStdString(doc.dump()), FileAccess::owner, QStringLiteral(".tmp"));
}

} // namespace tolm
