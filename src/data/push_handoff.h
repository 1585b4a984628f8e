#pragma once
// The folder through which the background push reader learns the session,
// the rooms and the names (session.json, rooms.json, names.json). Only its
// place exists so far; nothing is written yet.

#include <QString>

#include <utility>

namespace tolm {

class FilePushHandoff {
public:
    explicit FilePushHandoff(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }

private:
    QString folder_;
};

} // namespace tolm
