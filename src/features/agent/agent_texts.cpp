/*
 * Turns a role, a status or a file type into what the agent screens show, and cuts an answer's
 * Markdown into pieces. Model choice rests on one list per role: the label looks the chosen id up
 * there, and the menu entry wraps that label. The cut walks the text line by line and asks the
 * fence helper where code opens and closes. Nothing is kept between calls.
 */
#include "features/agent/agent_texts.h"

#include "content/markdown_html.h"

namespace tolm {

std::vector<AgentModel> agentModelsOf(const QString& role) {
    const AgentModel sonnet{QStringLiteral("claude-sonnet-4-6"), QStringLiteral("Claude Sonnet")};
    const AgentModel opus{QStringLiteral("claude-opus-4-7"), QStringLiteral("Claude Opus")};
    const AgentModel gpt{QStringLiteral("gpt-5.5"), QStringLiteral("GPT-5.5")};
    const AgentModel flash{QStringLiteral("deepseek-v4-flash"), QStringLiteral("DeepSeek V4 Flash")};
    const AgentModel pro{QStringLiteral("deepseek-v4-pro"), QStringLiteral("DeepSeek V4 Pro")};
    if (role == QLatin1String("pro")) return {sonnet, gpt, flash};
    if (role == QLatin1String("max") || role == QLatin1String("admin") || role == QLatin1String("superadmin"))
        return {sonnet, opus, gpt, flash, pro};
    return {};
}

QString agentModelLabel(const AppLocalizations& l10n, const QString& role, const std::optional<QString>& model) {
    // An id outside the role's own list counts as no choice: "claude-opus-4-7" under the role
    // "pro" gets the automatic label.
    if (model)
        for (const AgentModel& m : agentModelsOf(role))
            if (m.id == *model) return m.label;
    return l10n.text("agentModelAuto");
}

QString agentModelEntry(const AppLocalizations& l10n, const QString& role, const std::optional<QString>& model) {
    return l10n.textWith("agentModelEntry", {{"model", agentModelLabel(l10n, role, model)}});
}

QString agentStatusText(const AppLocalizations& l10n, const std::optional<QString>& status) {
    if (!status || *status == QLatin1String("thinking")) return l10n.text("agentThinking");
    if (*status == QLatin1String("searching") || *status == QLatin1String("search") ||
        *status == QLatin1String("web_search"))
        return l10n.text("agentSearching");
    return l10n.text("agentWorking");
}

bool agentShowsAsPicture(const std::optional<QString>& mimeType) {
    if (!mimeType) return false;
    return *mimeType == QLatin1String("image/png") || *mimeType == QLatin1String("image/jpeg") ||
           *mimeType == QLatin1String("image/gif") || *mimeType == QLatin1String("image/webp");
}

QString agentHtml(const QString& text) { return markdownToHtml(text); }

namespace {

// A fence opens with three or more backticks or tildes after at most three spaces.
std::optional<QString> agentFenceOf(QStringView line) {
    // Counting up to four tells three spaces, still a fence, from four, which make the line
    // indented code.
    int i = 0;
    while (i < line.size() && i < 4 && line[i] == u' ') ++i;
    if (i > 3 || i >= line.size()) return std::nullopt;
    const QChar mark = line[i];
    if (mark != u'`' && mark != u'~') return std::nullopt;
    int n = 0;
    while (i + n < line.size() && line[i + n] == mark) ++n;
    if (n < 3) return std::nullopt;
    // Only the marks go back, without the language name: "```cpp" gives "```", so the caller can
    // compare kind and length.
    return QString(n, mark);
}

} // namespace

// The pieces joined give back the text exactly, as blank lines stay at the end of the piece before
// them: "a\n\nb" gives "a\n\n" and "b". Empty text gives no piece.
std::vector<QString> agentMarkdownPieces(const QString& text) {
    std::vector<QString> out;
    std::optional<QString> fence;  // the open fence's marks
    qsizetype start = 0;
    qsizetype pos = 0;
    bool blankBefore = false;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) end = n;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        const bool blank = line.trimmed().isEmpty();
        const bool inFence = fence.has_value();
        // A piece ends before a line with words after a blank line, unless
        // that line lies in fenced code or continues an indented block or a
        // list item (it starts with white space).
        if (!inFence && !blank && blankBefore && pos > start && !line.startsWith(u' ') && !line.startsWith(u'\t')) {
            out.push_back(text.mid(start, pos - start));
            start = pos;
        }
        if (inFence) {
            // A fence closes on the same mark, at least as long, with nothing after it. Inside
            // "````" a line "```" is still code, and so is "```cpp" inside "```".
            if (const auto closing = agentFenceOf(line);
                closing && closing->startsWith(*fence) && line.trimmed().size() == closing->size())
                fence.reset();
        } else if (const auto opening = agentFenceOf(line)) {
            fence = opening;
        }
        blankBefore = blank && !inFence;
        pos = end + 1;
    }
    // The rest is the last piece, also when its fence is still open, as in an answer that is still
    // growing.
    if (start < n) out.push_back(text.mid(start));
    return out;
}

} // namespace tolm
