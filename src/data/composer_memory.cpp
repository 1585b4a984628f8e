#include "data/composer_memory.h"

#include "content/json_read.h"

namespace tolm {

ComposerMemory ComposerMemory::decode(const std::optional<QString>& text) {
    ComposerMemory memory;
    if (!text) return memory;
    if (auto doc = json::parse(*text); doc && doc->is_object()) memory.document = std::move(*doc);
    return memory;
}

QString ComposerMemory::encode() const { return QString::fromStdString(document.dump()); }

} // namespace tolm
