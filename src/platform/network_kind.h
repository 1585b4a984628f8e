#pragma once
// The kind of the current network connection.

namespace tolm {

// Stored by name, never by position.
enum class NetworkKind { none, wifi, mobile };

} // namespace tolm
