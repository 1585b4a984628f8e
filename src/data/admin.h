#pragma once
// Values of the admin API. The admin console reads the answers' fields; until
// it does, each answer is kept as delivered.

#include <QString>
#include <nlohmann/json.hpp>

namespace tolm {

enum class AdminAction { verify, unverify, logout, block, unblock, disconnect, hide, unhide, journal, email };
enum class AdminSort { lastActive, registered, name };

struct AdminSummary {
    nlohmann::json raw;
    bool operator==(const AdminSummary&) const = default;
};
struct AdminPeoplePage {
    nlohmann::json raw;
    bool operator==(const AdminPeoplePage&) const = default;
};
struct AdminPerson {
    nlohmann::json raw;
    bool operator==(const AdminPerson&) const = default;
};
struct AdminJournal {
    nlohmann::json raw;
    bool operator==(const AdminJournal&) const = default;
};
struct AdminLogPage {
    nlohmann::json raw;
    bool operator==(const AdminLogPage&) const = default;
};
struct AdminServiceAccount {
    nlohmann::json raw;
    bool operator==(const AdminServiceAccount&) const = default;
};

} // namespace tolm
