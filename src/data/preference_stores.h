#pragma once
// The small preference documents, one JSON text under one preference key each.
// Every document has a store interface (initial + save), an implementation over
// the preference store and an in-memory twin. open() never fails: without a
// usable preference store it hands back the twin, whose save keeps nothing.
// The Telegram documents' stores are made the same way beside their records
// (data/telegram/telegram_documents.h).

#include "data/composer_memory.h"
#include "data/preferences.h"
#include "data/settings.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tolm {

Q_DECLARE_LOGGING_CATEGORY(lcPreferenceStores)

template <class Initial, class Saved = Initial>
class DocumentStore {
public:
    using InitialType = Initial;
    using SavedType = Saved;

    virtual ~DocumentStore() = default;
    // The document as read when the store was opened; never refreshed.
    virtual const Initial& initial() const = 0;
    // Completes once the preference store has written the key; fails with the
    // preference store's error.
    virtual QCoro::Task<void> save(Saved document) = 0;
};

class SettingsStore : public DocumentStore<AppSettings> {};
class ComposerStore : public DocumentStore<ComposerMemory> {};
class VerifiedStore : public DocumentStore<std::set<QString>> {};
// Raw text; saving none removes the key.
class AdminStore : public DocumentStore<std::optional<QString>> {};
class DraftStore : public DocumentStore<std::optional<QString>, QString> {};
class HiddenPinsStore : public DocumentStore<std::map<QString, QString>> {};
class BotChatStore : public DocumentStore<std::optional<QString>, QString> {};

namespace detail {

// The key and codec of each document. encode gives none to remove the key.
struct SettingsCodec {
    using Interface = SettingsStore;
    static constexpr const char* key = "settings";
    static AppSettings decode(const std::optional<QString>& text) { return AppSettings::decode(text); }
    static std::optional<QString> encode(const AppSettings& s) { return s.encode(); }
    static AppSettings twin() { return {}; }
};
struct ComposerCodec {
    using Interface = ComposerStore;
    static constexpr const char* key = "composer";
    static ComposerMemory decode(const std::optional<QString>& t) { return ComposerMemory::decode(t); }
    static std::optional<QString> encode(const ComposerMemory& m) { return m.encode(); }
    static ComposerMemory twin() { return ComposerMemory::decode(std::nullopt); }
};
struct VerifiedCodec {
    using Interface = VerifiedStore;
    static constexpr const char* key = "verified";
    static std::set<QString> decode(const std::optional<QString>& t);
    static std::optional<QString> encode(const std::set<QString>& ids);
    static std::set<QString> twin() { return {}; }
};
struct RawTextCodec {
    static std::optional<QString> decode(const std::optional<QString>& t) { return t; }
    static std::optional<QString> encode(const std::optional<QString>& t) { return t; }
    static std::optional<QString> twin() { return std::nullopt; }
};
struct AdminCodec : RawTextCodec {
    using Interface = AdminStore;
    static constexpr const char* key = "admin_account";
};
struct DraftCodec : RawTextCodec {
    using Interface = DraftStore;
    static constexpr const char* key = "chat_drafts";
};
struct BotChatCodec : RawTextCodec {
    using Interface = BotChatStore;
    static constexpr const char* key = "telegram_bot_chats";
};
struct HiddenPinsCodec {
    using Interface = HiddenPinsStore;
    static constexpr const char* key = "hidden_pins";
    static std::map<QString, QString> decode(const std::optional<QString>& t);
    static std::optional<QString> encode(const std::map<QString, QString>& pins);
    static std::map<QString, QString> twin() { return {}; }
};

template <class Codec>
class MemoryStore : public Codec::Interface {
public:
    using Initial = typename Codec::Interface::InitialType;
    using Saved = typename Codec::Interface::SavedType;

    explicit MemoryStore(Initial initial = Codec::twin()) : initial_(std::move(initial)) {}
    const Initial& initial() const override { return initial_; }
    QCoro::Task<void> save(Saved) override { co_return; }

private:
    Initial initial_;
};

template <class Codec>
class PrefsStore : public Codec::Interface {
public:
    using Initial = typename Codec::Interface::InitialType;
    using Saved = typename Codec::Interface::SavedType;

    PrefsStore(std::shared_ptr<PreferenceStore> prefs, Initial initial)
        : prefs_(std::move(prefs)), initial_(std::move(initial)) {}

    const Initial& initial() const override { return initial_; }

    QCoro::Task<void> save(Saved document) override {
        const auto text = Codec::encode(document);
        const QString key = QString::fromLatin1(Codec::key);
        if (text) co_await prefs_->write(key, *text);
        else co_await prefs_->remove(key);
    }

private:
    std::shared_ptr<PreferenceStore> prefs_;
    Initial initial_;
};

// Obtains the preference store and reads the document; the twin on any failure.
template <class Impl, class Twin, class Codec>
std::shared_ptr<typename Codec::Interface> openStore(const PreferenceSource& source) {
    try {
        auto prefs = source ? source() : nullptr;
        if (!prefs) throw PreferenceError("no preference store");
        auto initial = Codec::decode(prefs->read(QString::fromLatin1(Codec::key)));
        return std::make_shared<Impl>(std::move(prefs), std::move(initial));
    } catch (const std::exception& e) {
        qCWarning(lcPreferenceStores) << Codec::key << "kept in memory only:" << e.what();
    } catch (...) {
        qCWarning(lcPreferenceStores) << Codec::key << "kept in memory only";
    }
    return std::make_shared<Twin>();
}

} // namespace detail

#define TOLM_PREFERENCE_STORE(Name, Codec, ...)                                                     \
    class Memory##Name final : public detail::MemoryStore<detail::Codec> {                       \
    public:                                                                                      \
        using detail::MemoryStore<detail::Codec>::MemoryStore;                                   \
    };                                                                                           \
    class SharedPrefs##Name : public detail::PrefsStore<detail::Codec> {                         \
    public:                                                                                      \
        using detail::PrefsStore<detail::Codec>::PrefsStore;                                     \
        /* Never fails: the in-memory twin when the preference store is unusable. */             \
        static QCoro::Task<std::shared_ptr<Name>> open(PreferenceSource source = defaultPreferences()) { \
            co_return openNow(source);                                                           \
        }                                                                                        \
        static std::shared_ptr<Name> openNow(const PreferenceSource& source = defaultPreferences()) { \
            return detail::openStore<SharedPrefs##Name, Memory##Name, detail::Codec>(source);    \
        }                                                                                        \
        __VA_ARGS__                                                                              \
    };

// Re-reads "settings" from disk (values another process wrote since this one
// read them), apart from any installed store; the defaults on any failure.
// The background push reader uses it.
QCoro::Task<AppSettings> readFreshSettings(PreferenceSource source = defaultPreferences());
AppSettings readFreshSettingsNow(const PreferenceSource& source = defaultPreferences());

TOLM_PREFERENCE_STORE(SettingsStore, SettingsCodec,
    static QCoro::Task<AppSettings> readFresh(PreferenceSource source = defaultPreferences()) {
        return readFreshSettings(std::move(source));
    })
TOLM_PREFERENCE_STORE(ComposerStore, ComposerCodec)
TOLM_PREFERENCE_STORE(VerifiedStore, VerifiedCodec)
TOLM_PREFERENCE_STORE(AdminStore, AdminCodec)
TOLM_PREFERENCE_STORE(DraftStore, DraftCodec)
TOLM_PREFERENCE_STORE(HiddenPinsStore, HiddenPinsCodec)
TOLM_PREFERENCE_STORE(BotChatStore, BotChatCodec)
// Kept defined: data/telegram/telegram_documents.h makes its stores with it.

} // namespace tolm
