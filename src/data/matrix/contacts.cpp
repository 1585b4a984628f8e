#include "data/matrix/contacts.h"

namespace tolm {

using nlohmann::json;

namespace {

std::optional<QString> trimmedText(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace

ContactNames ContactNames::fromJson(const json& content) {
    ContactNames out;
    if (!content.is_object()) return out;
    out.source_ = content;
    const auto contacts = content.find("contacts");
    if (contacts == content.end() || !contacts->is_object()) return out;
    for (const auto& [userId, entry] : contacts->items()) {
        if (!entry.is_object()) continue;
        const auto first = trimmedText(entry, "first_name");
        if (!first || first->isEmpty()) continue;
        out.names_[QString::fromStdString(userId)] =
            ContactName{*first, trimmedText(entry, "last_name").value_or(QString())};
    }
    return out;
}

json ContactNames::toJson() const {
    json out = source_.is_object() ? source_ : json::object();
    json before = json::object();
    if (const auto it = out.find("contacts"); it != out.end() && it->is_object()) before = *it;
    json contacts = json::object();
    for (const auto& [userId, name] : names_) {
        const std::string key = userId.toStdString();
        json entry = json::object();
        if (const auto it = before.find(key); it != before.end() && it->is_object()) entry = *it;
        entry["first_name"] = name.firstName.toStdString();
        entry["last_name"] = name.lastName.toStdString();
        contacts[key] = std::move(entry);
    }
    out["v"] = 1;
    out["contacts"] = std::move(contacts);
    return out;
}

bool ContactNames::writable() const {
    const auto it = source_.find("v");
    if (it == source_.end()) return true;
    return it->is_number_integer() && (it->is_number_unsigned() ? it->get<std::uint64_t>() < 2 : it->get<std::int64_t>() < 2);
}

ContactNames ContactNames::withName(const QString& userId, const std::optional<ContactName>& name) const {
    ContactNames out = *this;
    out.names_.erase(userId);
    if (name) out.names_[userId] = *name;
    return out;
}

std::optional<ContactName> ContactNames::nameOf(const QString& userId) const {
    const auto it = names_.find(userId);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

ContactName splitName(const QString& full) {
    const QString text = full.trimmed();
    const auto blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) return ContactName{text, {}};
    return ContactName{text.left(blank), text.mid(blank + 1).trimmed()};
}

} // namespace tolm
