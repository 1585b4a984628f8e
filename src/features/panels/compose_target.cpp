/*
 * Holds the one current compose target, replacing it only when a compared field differs and
 * emptying it only for the matching room.
 */
#include "features/panels/compose_target.h"

namespace tolm::panels {

bool ComposeTarget::sameAs(const ComposeTarget& other) const {
    // A std::function cannot be compared for equality, so the callbacks are left out and owner
    // stands in for them.
    return roomId == other.roomId && owner == other.owner && customEmojiUse == other.customEmojiUse &&
           receiver == other.receiver;
}

void ComposeTargetController::set(ComposeTarget target) {
    if (state() && state()->sameAs(target)) return;
    setState(std::move(target));
}

void ComposeTargetController::clear(const QString& roomId) {
    if (!state() || state()->roomId != roomId) return;
    setState(std::nullopt);
}

const NotifierProvider<ComposeTargetController> composeTargetProvider(
    QStringLiteral("composeTargetProvider"), [](Ref&) { return std::make_shared<ComposeTargetController>(); });

} // namespace tolm::panels
