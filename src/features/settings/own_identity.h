#pragma once
// The signed-in user's identity in the own directory (numeric id, username,
// badges), asked once and shared by every screen that shows it. Asked again
// on each sign-in or sign-out, when the service connects again, and when a
// screen invalidates it after a change (a new username).

#include "base/registry/registry.h"
#include "data/directory.h"

#include <optional>

namespace tolm {

// None while no service or directory is there; a failed ask keeps the value
// it had.
extern const FutureProvider<std::optional<UserIdentity>> ownIdentityProvider;

} // namespace tolm
