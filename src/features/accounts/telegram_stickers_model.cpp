/*
 * Loads the sticker sets on offer, keeps which of them are ticked, and imports the ticked ones
 * through the panel source. The constructor starts load(), which fills the lists; install() later
 * hands a fixed list of names to run(), which enters each success in inPanel_. busy_ locks the
 * ticks for the length of a run. Visible changes are reported through changed(), so the page can
 * redraw.
 */
#include "features/accounts/telegram_stickers_model.h"

#include "data/ops/network_login_ops.h"
#include "features/accounts/telegram_stickers_source.h"
#include "l10n/app_localizations.h"

#include <QSet>
#include <QStringList>

namespace tolm {

TelegramStickersModel::TelegramStickersModel(Uses uses) : uses_(std::move(uses)) {
    tasks_.spawn(load());
}

TelegramStickersModel::~TelegramStickersModel() = default;

TelegramStickersModel::Body TelegramStickersModel::body() const {
    if (error_) return Body::failed;
    return loaded_ ? Body::loaded : Body::loading;
}

QCoro::Task<void> TelegramStickersModel::load() {
    try {
        if (!uses_.controller->view().status) {
            auto refreshing = tasks_.run(uses_.controller->refresh());
            co_await std::move(refreshing);
        }
        // A copy, because the loop below holds references into it across waits while the
        // controller's view may change. Without a status it stays empty, and the default account
        // is asked.
        std::vector<BridgeLogin> logins;
        if (const auto& status = uses_.controller->view().status) logins = status->logins;
        std::vector<TelegramStickerSets> answers;
        if (logins.size() < 2) {
            auto asking = tasks_.run(uses_.logins->telegramStickerSets(std::nullopt));
            answers.push_back(co_await std::move(asking));
        } else {
            for (const BridgeLogin& login : logins) {
                auto asking = tasks_.run(uses_.logins->telegramStickerSets(login.id));
                answers.push_back(co_await std::move(asking));
            }
        }
        const TelegramStickerSets merged = TelegramStickerSets::merged(answers);
        auto reading = tasks_.run(uses_.source->packNames());
        const std::vector<QString> packs = co_await std::move(reading);
        QSet<QString> packNames;
        for (const QString& pack : packs) packNames.insert(pack.toLower());

        // From here to loaded_ there is no wait, so the page never sees half the lists. A
        // ChatException from any one account, or from the panel, skips this whole block.
        choices_ = merged.choices();
        emojiSets_ = merged.emojiSets();
        favorites_ = std::set<QString>(merged.favorites.begin(), merged.favorites.end());
        // Sets not yet in the panel start out ticked. Names are compared in lower case but kept in
        // Telegram's spelling: with "cats" on the shelf and a set "Cats", inPanel_ gets "Cats",
        // which is what the exact lookups need.
        for (const TelegramStickerSet& set : choices_) {
            if (packNames.contains(set.name.toLower())) inPanel_.insert(set.name);
            else selected_.insert(set.name);
        }
        loaded_ = true;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const ChatException& e) {
        error_ = e.error();
    }
    changed();
}

void TelegramStickersModel::setTicked(const QString& name, bool ticked) {
    if (locked(name)) return;
    if (ticked) selected_.insert(name);
    else selected_.erase(name);
    changed();
}

std::vector<QString> TelegramStickersModel::toAdd() const {
    std::vector<QString> out;
    // Walking choices_ gives list order, which selected_, sorted by name, would lose. An added set
    // stays in selected_ but drops out here, while a failed one remains and can be tried again.
    for (const TelegramStickerSet& set : choices_)
        if (selected_.count(set.name) && !inPanel(set.name)) out.push_back(set.name);
    return out;
}

QString TelegramStickersModel::subtitle(const AppLocalizations& l10n, const TelegramStickerSet& set) const {
    QStringList parts;
    if (set.count > 0) parts << l10n.stickerCount(set.count);
    if (inPanel(set.name)) parts << l10n.text("telegramStickersInPanel");
    else if (favourite(set.name)) parts << l10n.text("telegramStickersFavourite");
    return parts.join(QStringLiteral(" · "));
}

void TelegramStickersModel::install() {
    std::vector<QString> names = toAdd();
    if (names.empty() || busy_) return;
    busy_ = true;
    done_ = false;
    added_ = 0;
    failed_ = 0;
    total_ = int(names.size());
    changed();
    tasks_.spawn(run(std::move(names)));
}

QCoro::Task<void> TelegramStickersModel::run(std::vector<QString> names) {
    std::exception_ptr other;
    for (const QString& name : names) {
        try {
            auto adding = tasks_.run(uses_.source->add(name));
            co_await std::move(adding);
            ++added_;
            inPanel_.insert(name);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const ChatException&) {
            ++failed_;
        } catch (...) {
            // Unlike a ChatException, which only counts as one failed set, this ends the run. It
            // is kept until busy_ is cleared, or the page would stay locked.
            other = std::current_exception();
            break;
        }
        changed();
    }
    busy_ = false;
    done_ = true;
    changed();
    if (other) std::rethrow_exception(other);
}

void TelegramStickersModel::changed() {
    if (onChanged) onChanged();
}

} // namespace tolm
