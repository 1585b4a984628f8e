/*
 * Turns chat alerts into JSON and back, and carries each change to the store. A setter takes the
 * chat's present alert, replaces one part and hands a new ChatAlerts value to set, which drops a
 * change that changes nothing, publishes the value and starts a save in the background. The
 * standard alert is never an entry: withChat leaves it out, and decode builds its result through
 * withChat. alertChannelId derives a channel id from sound and vibration, so equal alerts share
 * one.
 */
#include "features/notifications/chat_alert_store.h"

#include "base/json_read.h"
#include "content/text_cut.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tolm {
namespace {
Q_LOGGING_CATEGORY(lcChatAlerts, "tolm.alerts")
}

bool sameSound(const ChatSound& a, const ChatSound& b) { return a.silent == b.silent && a.address == b.address; }

ChatAlert ChatAlerts::of(const QString& chatId) const {
    for (const auto& [id, alert] : entries_)
        if (id == chatId) return alert;
    return ChatAlert{};
}

// Leaves this value as it is. The old entry is dropped first, so a chat has at most one, and a
// changed chat moves to the end: a, b, c with a changed gives b, c, a.
ChatAlerts ChatAlerts::withChat(const QString& chatId, const ChatAlert& alert) const {
    ChatAlerts next;
    for (const auto& entry : entries_)
        if (entry.first != chatId) next.entries_.push_back(entry);
    const bool standard = !alert.sound.silent && !alert.sound.address && alert.vibration == ChatVibration::standard;
    if (!standard) next.entries_.emplace_back(chatId, alert);
    return next;
}

// The base is built before store_, so store can still be read for its initial alerts and is moved
// from only afterwards. A null store starts with no alerts.
ChatAlertsController::ChatAlertsController(std::shared_ptr<ChatAlertStore> store)
    : Notifier(store ? store->initial() : ChatAlerts{}), store_(std::move(store)) {}

// Starts from the present alert, so a chat with a long vibration keeps it when its sound becomes
// silent; with both parts back at standard the entry goes.
void ChatAlertsController::setSound(const QString& chatId, const ChatSound& sound) {
    ChatAlert alert = state().of(chatId);
    alert.sound = sound;
    set(state().withChat(chatId, alert));
}

void ChatAlertsController::setVibration(const QString& chatId, ChatVibration vibration) {
    ChatAlert alert = state().of(chatId);
    alert.vibration = vibration;
    set(state().withChat(chatId, alert));
}

void ChatAlertsController::set(ChatAlerts next) {
    // Equal by sound (address and silence) and vibration: a new title alone is no change.
    const auto same = [](const ChatAlerts& a, const ChatAlerts& b) {
        return std::equal(a.entries().begin(), a.entries().end(), b.entries().begin(), b.entries().end(),
                          [](const auto& x, const auto& y) {
                              return x.first == y.first && sameSound(x.second.sound, y.second.sound) &&
                                     x.second.vibration == y.second.vibration;
                          });
    };
    if (same(next, state())) return;
    setState(next);
    ++saves_;
    if (!store_) return;
    // The store and the alerts are parameters, not captures: parameters live in the coroutine's
    // frame, while captures would go with the temporary lambda at the end of this statement,
    // before a save that suspends is over.
    tasks_.spawn([](std::shared_ptr<ChatAlertStore> store, ChatAlerts alerts) -> QCoro::Task<void> {
        try {
            auto saving = store->save(std::move(alerts));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            qCWarning(lcChatAlerts) << "chat alerts not saved:" << e.what();
        }
    }(store_, std::move(next)));
}

namespace {

// These words are both saved in the JSON and hashed into the channel id, so changing one makes
// choices stored under the old word fall back to standard and moves chats to other channels.
const char* vibrationName(ChatVibration v) {
    switch (v) {
    case ChatVibration::standard: return "standard";
    case ChatVibration::shortBuzz: return "short";
    case ChatVibration::longBuzz: return "long";
    case ChatVibration::off: return "off";
    }
    return "standard";
}

std::optional<ChatVibration> vibrationByName(const std::string& name) {
    for (auto v : {ChatVibration::standard, ChatVibration::shortBuzz, ChatVibration::longBuzz, ChatVibration::off})
        if (name == vibrationName(v)) return v;
    return std::nullopt;
}

nlohmann::ordered_json soundJson(const ChatSound& sound) {
    if (sound.silent) return "none";
    if (!sound.address) return nullptr;
    // A missing title is written as empty text, because chatSoundFromJson takes an address only
    // when a title is there too.
    return nlohmann::ordered_json{{"uri", sound.address->toStdString()}, {"title", sound.title.value_or(QString()).toStdString()}};
}

} // namespace

ChatSound chatSoundFromJson(const nlohmann::json& value) {
    if (value.is_string() && value.get_ref<const std::string&>() == "none") return ChatSound::none();
    if (value.is_object()) {
        const auto uri = json::text(value, "uri");
        const auto title = json::text(value, "title");
        if (uri && title && uri->startsWith(QLatin1String("content://")) && uri->size() <= 512)
            return ChatSound::chosen(*uri, cutText(*title, 80));
    }
    return ChatSound::standard();
}

QString ChatAlerts::encode() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [id, alert] : entries_)
        out[id.toStdString()] = {{"sound", soundJson(alert.sound)}, {"vibration", vibrationName(alert.vibration)}};
    return QString::fromStdString(out.dump());
}

ChatAlerts ChatAlerts::decode(const std::optional<QString>& text) {
    ChatAlerts alerts;
    if (!text || text->isEmpty()) return alerts;
    const QByteArray bytes = text->toUtf8();
    if (!json::withinDepth(std::string_view(bytes.constData(), std::size_t(bytes.size())))) return alerts;
    // The last argument turns exceptions off, so broken text comes back as a discarded value. The
    // ordered type keeps the entries as they were saved, where the plain one would sort them by
    // key.
    const auto parsed = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return alerts;
    std::size_t taken = 0;
    for (const auto& [key, value] : parsed.items()) {
        // Counts entries read, not entries kept: with 2001 chats in the text the last is ignored
        // even if an earlier one was malformed and dropped.
        if (taken >= kMaxEntries) break;
        ++taken;
        ChatAlert alert;
        if (value.is_object()) {
            const nlohmann::json plain = value;
            alert.sound = chatSoundFromJson(plain.contains("sound") ? plain["sound"] : nlohmann::json());
            if (plain.contains("vibration") && plain["vibration"].is_string())
                alert.vibration = vibrationByName(plain["vibration"].get<std::string>()).value_or(ChatVibration::standard);
        }
        alerts = alerts.withChat(QString::fromStdString(key), alert);
    }
    return alerts;
}

std::optional<QString> alertChannelId(const ChatAlert& alert) {
    if (alert.isStandard() || (!alert.sound.silent && !alert.sound.address && alert.vibration == ChatVibration::standard))
        return std::nullopt;
    // The title is left out, so a renamed sound keeps its channel. Silence with vibration off
    // gives "none|off", the standard sound with a long vibration "|long".
    const QString key = (alert.sound.silent ? QStringLiteral("none") : alert.sound.address.value_or(QString())) +
                        QLatin1Char('|') + QString::fromLatin1(vibrationName(alert.vibration));
    quint32 h = 0x811C9DC5u;
    for (const char byte : key.toUtf8()) {
        h ^= quint32(static_cast<unsigned char>(byte));
        h *= 0x01000193u;
    }
    // Padded to eight hex digits: a hash of 0x1a2b becomes messages_own_00001a2b.
    return QStringLiteral("messages_own_") + QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
}

std::set<QString> alertChannelsInUse(const ChatAlerts& alerts) {
    std::set<QString> ids;
    for (const auto& [id, alert] : alerts.entries())
        if (auto channel = alertChannelId(alert)) ids.insert(*channel);
    return ids;
}

QCoro::Task<std::shared_ptr<ChatAlertStore>> SharedPrefsChatAlertStore::open(PreferenceSource source) {
    try {
        auto prefs = source ? source() : nullptr;
        if (!prefs) throw PreferenceError("no preference store");
        ChatAlerts initial = ChatAlerts::decode(prefs->read(QString::fromLatin1(kKey)));
        co_return std::make_shared<SharedPrefsChatAlertStore>(std::move(prefs), std::move(initial));
    } catch (const std::exception& e) {
        qCWarning(lcChatAlerts) << "chat alerts kept in memory only:" << e.what();
    }
    co_return std::make_shared<MemoryChatAlertStore>();
}

QCoro::Task<ChatAlerts> SharedPrefsChatAlertStore::readFresh(PreferenceSource source) {
    try {
        auto prefs = source ? source() : nullptr;
        if (!prefs) co_return ChatAlerts{};
        prefs->reload();
        co_return ChatAlerts::decode(prefs->read(QString::fromLatin1(kKey)));
    } catch (const std::exception&) {
    }
    co_return ChatAlerts{};
}

QCoro::Task<void> SharedPrefsChatAlertStore::save(ChatAlerts alerts) {
    // Copied into the coroutine's frame, so the preferences stay alive if this store is destroyed
    // while the write is pending.
    auto prefs = prefs_;
    auto writing = prefs->write(QString::fromLatin1(kKey), alerts.encode());
    co_await std::move(writing);
}

const NotifierProvider<ChatAlertsController> chatAlertsProvider(QStringLiteral("chatAlertsProvider"), [](Ref& ref) {
    return std::make_shared<ChatAlertsController>(ref.watch(chatAlertStoreProvider));
});

const Provider<std::shared_ptr<SystemSounds>> systemSoundsProvider(
    QStringLiteral("systemSoundsProvider"),
    [](Ref&) -> std::shared_ptr<SystemSounds> { return std::make_shared<NoSystemSounds>(); });

} // namespace tolm
