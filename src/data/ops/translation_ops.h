/*
 * Declares one coroutine call that turns a text into a Translation, as a macro list handed to the
 * group macro.
 */
#pragma once
// Translating message text.

#include "data/chat_service_core.h"
#include "data/directory.h"

#include <QCoroTask>
#include <QString>

namespace tolm {

#define TOLM_TRANSLATION_OPS(OP) \
    OP(fails, translate, (QString text, QString to), QCoro::Task<Translation>)

TOLM_CHAT_GROUP_INTERFACE(Translation, TOLM_TRANSLATION_OPS)

} // namespace tolm
