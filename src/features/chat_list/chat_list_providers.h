#pragma once
// What the chat list screens read beside the chat service: the one
// FolderChanges through which every screen changes the folder set, and the
// service's own account ids of this deployment.

#include "base/registry/registry.h"
#include "data/folder_changes.h"
#include "data/models.h"

#include <memory>

namespace tolm {

// Over the chat service's folder operations; the shown set is the stored
// one with the presets.
extern const Provider<std::shared_ptr<FolderChanges>> folderChangesProvider;
extern const Provider<ServiceAccountIds> serviceAccountIdsProvider;

} // namespace tolm
