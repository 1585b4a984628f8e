#pragma once
// Launch at login. The desktop implementation (a launch entry in the user's
// home folder) comes with the desktop settings; NoAutostart does nothing.

#include "base/registry/registry.h"

#include <memory>

namespace tolm {

class Autostart {
public:
    virtual ~Autostart() = default;
};

class NoAutostart final : public Autostart {};

extern const Provider<std::shared_ptr<Autostart>> autostartProvider;

} // namespace tolm
