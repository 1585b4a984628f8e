#pragma once
// A command the agent chat sends as a message ("com.vantor.agent.command").

#include <QString>
#include <nlohmann/json.hpp>

namespace tolm {

struct AgentCommand {
    QString text;          // the message body
    nlohmann::json value;  // the command's value

    bool operator==(const AgentCommand&) const = default;
};

} // namespace tolm
