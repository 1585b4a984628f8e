#pragma once
// The one FolderChanges through which every screen changes the folder set. The
// service's own account ids come with the verified people.

#include "base/registry/registry.h"
#include "data/folder_changes.h"
#include "data/verified_people.h"
#include "data/models.h"

#include <memory>

namespace tolm {

// Over the chat service's folder operations; the shown set is the stored
// one with the presets.
extern const Provider<std::shared_ptr<FolderChanges>> folderChangesProvider;

} // namespace tolm
