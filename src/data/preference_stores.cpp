/*
 * Holds the parts of the preference stores that need no template: two codecs that hand over to the
 * functions of their documents, and the fresh reading of the settings.
 */
#include "data/preference_stores.h"

#include "data/directory.h"
#include "data/hidden_pins.h"

namespace tolm {

Q_LOGGING_CATEGORY(lcPreferenceStores, "tolm.stores")

namespace detail {

std::set<QString> VerifiedCodec::decode(const std::optional<QString>& t) { return decodeVerified(t); }
std::optional<QString> VerifiedCodec::encode(const std::set<QString>& ids) { return encodeVerified(ids); }

std::map<QString, QString> HiddenPinsCodec::decode(const std::optional<QString>& t) {
    return decodeHiddenPins(t);
}
std::optional<QString> HiddenPinsCodec::encode(const std::map<QString, QString>& pins) {
    return encodeHiddenPins(pins);
}

} // namespace detail

AppSettings readFreshSettingsNow(const PreferenceSource& source) {
    try {
        auto prefs = source ? source() : nullptr;
        if (!prefs) return {};
        // Reloaded before the read; otherwise values held since an earlier read could hide what
        // another process wrote.
        prefs->reload();
        return AppSettings::decode(prefs->read(QString::fromLatin1(detail::SettingsCodec::key)));
    } catch (const std::exception& e) {
        qCWarning(lcPreferenceStores) << "fresh settings unreadable:" << e.what();
    } catch (...) {
    }
    return {};
}

// source is taken by value, so the coroutine keeps its own copy even if it starts after the
// caller's is gone.
QCoro::Task<AppSettings> readFreshSettings(PreferenceSource source) {
    co_return readFreshSettingsNow(source);
}

} // namespace tolm
