/*
 * Builds the rows offered when forwarding a message: first the chats of a tab, then the topics of
 * a chosen forum, with a text filter over such rows. List membership and order come from the
 * folder rules, and this code adds the check that one can write there.
 */
#include "data/forward_targets.h"

#include "content/text_styles.h"

#include <algorithm>
#include <set>

namespace tolm {

// Makes a new object on each call and sets no id, so callers have to recognise it by isSaved.
ChatSummaryPtr savedPlaceholder() {
    auto s = std::make_shared<ChatSummary>();
    s->network = ChatNetwork::vantor;
    s->isSaved = true;
    s->isDirect = false;
    s->canSend = true;
    s->canReact = true;
    return s;
}

std::vector<ChatSummaryPtr> forwardTargets(const std::vector<ChatSummaryPtr>& chats, const ChatFolders& folders,
                                           const QString& tab, const ChatKindOf& kind) {
    // A forum row counts as a target when at least one of its topic rows is writable; the forum's
    // own canSend is ignored.
    std::set<QString> forums;
    for (const auto& c : chats)
        if (c && c->forumId && c->canSend) forums.insert(*c->forumId);
    auto target = [&](const ChatSummary& c) { return c.isForum ? forums.count(c.id) > 0 : c.canSend; };

    const auto folder = std::find_if(folders.folders.begin(), folders.folders.end(),
                                     [&](const ChatFolder& f) { return f.id == tab; });
    std::vector<ChatSummaryPtr> rows;
    // An unknown tab id, such as that of a deleted folder, falls back to the full list.
    if (tab == QStringLiteral("all") || folder == folders.folders.end()) {
        auto saved = std::find_if(chats.begin(), chats.end(), [](const auto& c) { return c && c->isSaved; });
        rows.push_back(saved != chats.end() ? *saved : savedPlaceholder());
        ChatFolders everyNetwork = folders;
        // Changed on a copy, so bridged chats hidden from the main list can still be picked.
        everyNetwork.showTelegramOnMain = everyNetwork.showWhatsAppOnMain = everyNetwork.showInstagramOnMain = true;
        auto take = [&](const TabChats& t) {
            // Saved messages already stand first, so they are skipped here to avoid a second row.
            for (const auto& c : t.all())
                if (c && target(*c) && !c->isSaved) rows.push_back(c);
        };
        take(mainTab(chats, everyNetwork));
        take(archiveTab(chats, true));
        return rows;
    }
    for (const auto& c : folderTab(chats, *folder, kind).all())
        if (c && target(*c)) rows.push_back(c);
    return rows;
}

std::vector<ChatSummaryPtr> forwardTopics(const std::vector<ChatSummaryPtr>& chats, const QString& forumId) {
    std::vector<ChatSummaryPtr> topics;
    // Ordinary chats have no forumId, and an empty optional never equals a string, so they drop
    // out.
    for (const auto& c : chats)
        if (c && c->forumId == forumId && c->canSend) topics.push_back(c);
    std::stable_sort(topics.begin(), topics.end(), [](const ChatSummaryPtr& a, const ChatSummaryPtr& b) {
        if (a->isPinned != b->isPinned) return a->isPinned;
        const auto ta = a->sortDate();
        const auto tb = b->sortDate();
        // Dated topics precede undated ones; two undated compare equal and keep their input order
        // through the stable sort.
        if (ta.has_value() != tb.has_value()) return ta.has_value();
        return ta && *ta > *tb;
    });
    return topics;
}

std::vector<ChatSummaryPtr> forwardSearch(const std::vector<ChatSummaryPtr>& rows, const QString& query,
                                          const std::function<QString(const ChatSummary&)>& titleOf) {
    const QString q = trimmedText(query).toLower();
    // A blank query returns the rows untouched, without calling titleOf.
    if (q.isEmpty()) return rows;
    std::vector<ChatSummaryPtr> out;
    for (const auto& r : rows)
        if (r && titleOf(*r).toLower().contains(q)) out.push_back(r);
    return out;
}

} // namespace tolm
