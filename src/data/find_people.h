#pragma once
// The people search of the app's person fields: the home server's user
// directory mixed with the service's directory of user names and numeric
// ids, as one list of people without the user.

#include "data/group_ref.h"
#include "data/models.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/profile_ops.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace tolm {

struct PeopleSources {
    GroupRef<ChatListOps> chatList;    // the home server's user directory
    GroupRef<DirectoryOps> directory;  // user names and numeric ids
    GroupRef<ProfileOps> profile;      // names and pictures of directory people
    QString ownId;                     // never listed
};

// "@name" or digits: the directory alone (its failures fail the search).
// Other text: the local search (its failure fails the search) and, for two
// or more letters, digits or "_", the directory's user names (a failure
// there counts as none); an exact user name comes first. Without a
// directory group every text is a local search.
QCoro::Task<std::vector<Person>> findPeople(PeopleSources sources, QString text);

} // namespace tolm
