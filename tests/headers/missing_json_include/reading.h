#pragma once
// Reaches the JSON library through a header of its own folder: accepted.
#include "wire_fwd.h"

inline bool isMessage(const nlohmann::json& event) { return event.value("type", std::string()) == "m.room.message"; }
