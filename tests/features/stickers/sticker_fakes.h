/*
 * Keeps a sticker shelf, a sticker server and media files in memory, so a test can set them up and
 * later read what was saved, sent or asked for. FakeStickerService owns the three parts and passes
 * their addresses to its base class as the answers to sticker, catalogue and media calls. Tests
 * fill the public fields first and then let the widget read them. The shelf lists installed packs
 * by name; their stickers come from the server, and the pictures from the media part by mxc
 * address.
 */
#pragma once
// A chat service with a sticker shelf and a scripted sticker server, for the
// sticker screens' tests and pictures.

#include "data/chat_exception.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tolm::test {

inline Sticker fakeSticker(const QString& pack, const QString& id, const QString& emoji = QStringLiteral("🐱"),
                           StickerKind kind = StickerKind::static_) {
    Sticker s;
    s.pack = pack;
    s.id = id;
    s.mxc = QStringLiteral("mxc://hs/") + pack + QLatin1Char('-') + id;
    s.emoji = emoji;
    s.kind = kind;
    return s;
}

inline StickerPack fakePack(const QString& name, int stickers, const QString& title = {}) {
    StickerPack p;
    p.name = name;
    p.title = title.isEmpty() ? name : title;
    for (int i = 0; i < stickers; ++i) p.stickers.push_back(fakeSticker(name, QString::number(i)));
    // The count matches the stickers built, so fakePack("cats", 0) is an entry with a name and
    // title but nothing inside.
    p.count = stickers;
    return p;
}

class FakeStickerShelf final : public NotBuiltSticker {
public:
    StickerShelf shelf;
    int saves = 0;
    std::vector<std::pair<QString, Sticker>> sentStickers;
    std::vector<std::pair<QString, WebGif>> sentGifs;
    std::optional<ChatException> failSave;

    QCoro::Task<StickerShelf> stickerShelf() override {
        StickerShelf now = shelf;
        co_return now;
    }
    QCoro::Task<void> saveStickerShelf(StickerShelf next) override {
        // Thrown before the counter and the shelf are touched: a failed save leaves the old shelf
        // in place and is not counted in saves.
        if (failSave) throw *failSave;
        ++saves;
        shelf = std::move(next);
        co_return;
    }
    QCoro::Task<void> sendSticker(QString chatId, Sticker sticker, std::optional<QString>) override {
        sentStickers.emplace_back(chatId, sticker);
        co_return;
    }
    QCoro::Task<void> sendGif(QString chatId, WebGif gif, std::optional<QString>) override {
        sentGifs.emplace_back(chatId, gif);
        co_return;
    }
};

// Packs by lower-cased name; importing: how many more asks a pack stays importing.
class FakeStickerServer final : public NotBuiltStickerCatalog {
public:
    std::map<QString, StickerPack> packs;
    std::map<QString, int> importing;
    std::vector<StickerPack> catalog;
    std::optional<ChatException> catalogFails;
    std::set<QString> failing;
    std::vector<QString> adds;
    int packAsks = 0;

    QCoro::Task<StickerPackState> addStickerPack(QString link) override {
        adds.push_back(link);
        // Takes what follows the last slash, then what follows the last equals sign:
        // "x/addstickers/cats" and "x?set=cats" both give "cats". A link that ends in a slash
        // gives an empty name.
        QString name = link.section(QLatin1Char('/'), -1).section(QLatin1Char('='), -1);
        co_return state(name);
    }
    QCoro::Task<StickerPackState> stickerPack(QString name) override {
        ++packAsks;
        // Set: every ask waits until the test opens it.
        if (hold) co_await *hold;
        co_return state(name);
    }
    std::optional<Gate> hold;
    QCoro::Task<StickerCatalog> stickerCatalog() override {
        if (catalogFails) throw *catalogFails;
        StickerCatalog c{catalog};
        co_return c;
    }

private:
    StickerPackState state(const QString& name) {
        // Tests that fill failing or importing directly must use lower-cased names, or the lookups
        // here miss them. A failing pack is refused before its importing count is looked at.
        const QString key = name.toLower();
        if (failing.count(key)) throw ChatException(ChatError::network, QStringLiteral("test: refused"));
        // The reference lets each ask use up one count: with importing at 2, two asks answer
        // "importing" and the third goes on to the pack. A name without an entry gets 0 and passes
        // straight through.
        if (int& left = importing[key]; left > 0) {
            --left;
            return StickerPackImporting{name, 3, 10};
        }
        auto it = packs.find(key);
        if (it == packs.end()) throw ChatException(ChatError::stickerPackUnavailable);
        return StickerPackReady{it->second};
    }
};

// Sticker files by mxc address; a missing one cannot be had.
class FakeStickerMedia final : public NotBuiltMedia {
public:
    std::map<QString, QByteArray> files;
    std::vector<QString> asked;
    QCoro::Task<std::optional<QByteArray>> loadMedia(QString mxc) override {
        // Recorded before the lookup, so requests for missing files are counted too.
        asked.push_back(mxc);
        auto it = files.find(mxc);
        std::optional<QByteArray> out;
        if (it != files.end()) out = it->second;
        co_return out;
    }
};

class FakeStickerService final : public NotBuiltChatService {
public:
    FakeStickerService() {
        Answers answers;
        // These pointers name members of this very object, so the answers are good only while the
        // service lives.
        answers.stickers = &shelf;
        answers.stickerCatalogs = &server;
        answers.media = &media;
        answerWith(answers);
    }
    void addPack(StickerPack pack, bool installed) {
        // The shelf keeps the name as written and in the order of the addPack calls, while the
        // server's key is lower-cased. The name is copied here before the pack is moved on the
        // next line.
        if (installed) shelf.shelf.installed.push_back(pack.name);
        server.packs[pack.name.toLower()] = std::move(pack);
    }
    FakeStickerShelf shelf;
    FakeStickerServer server;
    FakeStickerMedia media;
};

} // namespace tolm::test
