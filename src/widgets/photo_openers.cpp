/*
 * Gives the openers' provider its default, a PhotoOpeners with both openers empty.
 */
#include "widgets/photo_openers.h"

namespace tolm {

const Provider<PhotoOpeners> photoOpenersProvider(QStringLiteral("photoOpenersProvider"),
                                                  [](Ref&) { return PhotoOpeners{}; });

} // namespace tolm
