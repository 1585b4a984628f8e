#pragma once
// The shared media objects of the provider registry: the media policy of
// this network and battery, the byte caches, the Lottie library with its
// animation budget, and the attachment downloads.

#include "base/registry/registry.h"
#include "features/media/media_policy.h"

#include <memory>

namespace tolm {

class AnimationBudget;
class AttachmentDownloads;
class ByteCache;
class LottieLibrary;

// Recomputed when the settings it reads or the network kind change; readers
// that watch it are made again only when the value changes.
extern const Provider<MediaPolicy> mediaPolicyProvider;
extern const Provider<std::shared_ptr<ByteCache>> thumbnailCacheProvider;
extern const Provider<std::shared_ptr<ByteCache>> stickerCacheProvider;
extern const Provider<std::shared_ptr<LottieLibrary>> lottieLibraryProvider;
extern const Provider<std::shared_ptr<AnimationBudget>> animationBudgetProvider;
// Over the chat service's media group; a new service gets a new registry.
extern const Provider<std::shared_ptr<AttachmentDownloads>> attachmentDownloadsProvider;

} // namespace tolm
