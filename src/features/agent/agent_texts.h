#pragma once
// The agent screens' small rules: the models a plan offers, the waiting
// line of an answer, which files show as pictures, and the HTML of an
// answer's Markdown, cut into pieces so that a growing answer renders again
// only its last piece.

#include "l10n/app_localizations.h"

#include <QString>

#include <optional>
#include <vector>

namespace tolm {

struct AgentModel {
    QString id;
    QString label;
    bool operator==(const AgentModel&) const = default;
};

// In menu order; none for a role that may not choose.
std::vector<AgentModel> agentModelsOf(const QString& role);
// The label of the forced model among the role's, else "Auto".
QString agentModelLabel(const AppLocalizations& l10n, const QString& role, const std::optional<QString>& model);
// "Model: <label>".
QString agentModelEntry(const AppLocalizations& l10n, const QString& role, const std::optional<QString>& model);

// The line of an answer that has no text yet.
QString agentStatusText(const AppLocalizations& l10n, const std::optional<QString>& status);

// The four picture types only.
bool agentShowsAsPicture(const std::optional<QString>& mimeType);

// The most files one turn carries.
inline constexpr int kAgentMaxFiles = 10;

// An answer's Markdown as HTML (GitHub's extensions, no raw HTML).
QString agentHtml(const QString& text);

// The text cut at blank lines outside fenced code: each piece renders on its
// own, so the finished pieces of a growing answer keep their layout.
std::vector<QString> agentMarkdownPieces(const QString& text);

} // namespace tolm
