/*
 * Holds the rules for user names, user ids, device names and language names, and answers identity
 * questions in batches. The text helpers keep no state; usernameProblem expects a name already
 * cleaned by normalizeUsername. The batcher gathers asks until control returns to the event loop,
 * runs one lookup for them and resumes the waiting coroutines with its result. ChatLanguages
 * publishes a new map when the language of a chat changes.
 */
#include "data/identity.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <utility>

namespace tolm {

// " @Alice " becomes "alice". Only one "@" is cut, so "@@bob" becomes "@bob", which
// usernameProblem then rejects.
QString normalizeUsername(const QString& text) {
    QString name = text.trimmed();
    if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
    return name.toLower();
}

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// Lower case only, so a name that was not normalised, such as "Alice", is reported as having wrong
// characters.
bool isAllowedInUsername(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || isAsciiDigit(c) ||
           c == QLatin1Char('_');
}

} // namespace

bool isDirectoryQuery(const QString& text) {
    const QString q = text.trimmed();
    if (q.startsWith(QLatin1Char('@'))) return true;
    // Needed because all_of is true for an empty range, which would make blank text a query.
    if (q.isEmpty()) return false;
    return std::all_of(q.begin(), q.end(), isAsciiDigit);
}

// The order decides which problem is told when several apply: "_a" gives underscore, "1ab"
// startsWithDigit, "ab" and the empty name tooShort. Lengths 5 to 32 pass; by then the name is
// plain ASCII, so size() counts characters.
std::optional<UsernameProblem> usernameProblem(const QString& name) {
    if (name.startsWith(QLatin1Char('_')) || name.endsWith(QLatin1Char('_')) ||
        name.contains(QLatin1String("__")))
        return UsernameProblem::underscore;
    if (!name.isEmpty() && isAsciiDigit(name.front())) return UsernameProblem::startsWithDigit;
    if (!std::all_of(name.begin(), name.end(), isAllowedInUsername))
        return UsernameProblem::characters;
    if (name.size() < 5) return UsernameProblem::tooShort;
    if (name.size() > 32) return UsernameProblem::tooLong;
    return std::nullopt;
}

// "Bob" on example.org becomes "@bob:example.org". Text that starts with "@" counts as a full id
// and keeps its case.
QString toUserId(const QString& input, const QString& serverName) {
    const QString id = input.trimmed();
    if (id.startsWith(QLatin1Char('@'))) return id;
    return QLatin1Char('@') + id.toLower() + QLatin1Char(':') + serverName;
}

// None means leave the name alone. Only a blank name or one of the older defaults is replaced, so
// a name that a person chose stays.
std::optional<QString> deviceNameToSet(const std::optional<QString>& current) {
    static const std::array<QStringView, 7> olderDefaults = {
        u"Vantor Chat Android", u"Vantor Chat Windows", u"Vantor Chat Mac", u"Vantor Chat iOS",
        u"Tolm by Vantor Android", u"Tolm by Vantor Windows", u"Tolm by Vantor iOS",
    };
    const QString name = current.value_or(QString()).trimmed();
    const QString ours = QString::fromUtf16(kDeviceName);
    if (name == ours) return std::nullopt;
    if (name.isEmpty()) return ours;
    for (QStringView older : olderDefaults)
        if (name == older) return ours;
    return std::nullopt;
}

// ---- language names ----

namespace {

struct LanguageRow {
    QStringView code;
    QStringView english;
    QStringView russian;
};

// Codes are matched exactly, so aliases such as "he" and "iw" have their own rows. Keep the array
// size equal to the number of rows: too large a size compiles and adds blank rows.
constexpr std::array<LanguageRow, 54> kLanguages = {{
    {u"en", u"English", u"Английский"},
    {u"ru", u"Russian", u"Русский"},
    {u"uk", u"Ukrainian", u"Украинский"},
    {u"de", u"German", u"Немецкий"},
    {u"fr", u"French", u"Французский"},
    {u"es", u"Spanish", u"Испанский"},
    {u"it", u"Italian", u"Итальянский"},
    {u"pt", u"Portuguese", u"Португальский"},
    {u"tr", u"Turkish", u"Турецкий"},
    {u"pl", u"Polish", u"Польский"},
    {u"cs", u"Czech", u"Чешский"},
    {u"sr", u"Serbian", u"Сербский"},
    {u"kk", u"Kazakh", u"Казахский"},
    {u"uz", u"Uzbek", u"Узбекский"},
    {u"az", u"Azerbaijani", u"Азербайджанский"},
    {u"hy", u"Armenian", u"Армянский"},
    {u"ka", u"Georgian", u"Грузинский"},
    {u"he", u"Hebrew", u"Иврит"},
    {u"iw", u"Hebrew", u"Иврит"},
    {u"ar", u"Arabic", u"Арабский"},
    {u"zh-CN", u"Chinese", u"Китайский"},
    {u"zh", u"Chinese", u"Китайский"},
    {u"zh-TW", u"Chinese (Traditional)", u"Китайский (традиционный)"},
    {u"ja", u"Japanese", u"Японский"},
    {u"ko", u"Korean", u"Корейский"},
    {u"hi", u"Hindi", u"Хинди"},
    {u"vi", u"Vietnamese", u"Вьетнамский"},
    {u"th", u"Thai", u"Тайский"},
    {u"id", u"Indonesian", u"Индонезийский"},
    {u"nl", u"Dutch", u"Нидерландский"},
    {u"sv", u"Swedish", u"Шведский"},
    {u"fi", u"Finnish", u"Финский"},
    {u"el", u"Greek", u"Греческий"},
    {u"ro", u"Romanian", u"Румынский"},
    {u"hu", u"Hungarian", u"Венгерский"},
    {u"bg", u"Bulgarian", u"Болгарский"},
    {u"be", u"Belarusian", u"Белорусский"},
    {u"da", u"Danish", u"Датский"},
    {u"no", u"Norwegian", u"Норвежский"},
    {u"lt", u"Lithuanian", u"Литовский"},
    {u"lv", u"Latvian", u"Латышский"},
    {u"et", u"Estonian", u"Эстонский"},
    {u"sk", u"Slovak", u"Словацкий"},
    {u"sl", u"Slovenian", u"Словенский"},
    {u"hr", u"Croatian", u"Хорватский"},
    {u"ky", u"Kyrgyz", u"Киргизский"},
    {u"tg", u"Tajik", u"Таджикский"},
    {u"tk", u"Turkmen", u"Туркменский"},
    {u"mn", u"Mongolian", u"Монгольский"},
    {u"fa", u"Persian", u"Персидский"},
    {u"ms", u"Malay", u"Малайский"},
    {u"tl", u"Filipino", u"Тагальский"},
    {u"ca", u"Catalan", u"Каталанский"},
    {u"la", u"Latin", u"Латынь"},
}};

const LanguageRow* languageRow(QStringView code) {
    for (const auto& row : kLanguages)
        if (row.code == code) return &row;
    return nullptr;
}

// Tries the whole code, then the part before the dash, then falls back to the code itself: "zh-TW"
// has its own row, "pt-BR" gives Portuguese, "xx-yy" gives "XX-YY".
QString nameIn(bool russian, const QString& code) {
    const LanguageRow* row = languageRow(code);
    if (!row) {
        const qsizetype dash = code.indexOf(QLatin1Char('-'));
        if (dash >= 0) row = languageRow(QStringView(code).left(dash));
    }
    if (!row) return code.toUpper();
    return (russian ? row->russian : row->english).toString();
}

} // namespace

QString languageName(const QLocale& uiLocale, const QString& code) {
    return nameIn(uiLocale.language() == QLocale::Russian, code);
}

QString languageName(const QString& uiLanguage, const QString& code) {
    // QLocale resolves deprecated codes ("iw" is Hebrew).
    return languageName(QLocale(uiLanguage), code);
}

// ---- identity batcher ----

namespace {

// One id's answer, shared by every ask of that id in a batch.
struct Slot {
    bool done = false;
    std::optional<UserIdentity> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // resume() runs the waiting code at once, so done is set first and the list is moved out,
    // which keeps it from changing during the loop.
    void complete() {
        done = true;
        auto waiting = std::exchange(waiters, {});
        for (auto h : waiting) h.resume();
    }
};

struct SlotAwaiter {
    std::shared_ptr<Slot> slot;
    bool await_ready() const noexcept { return slot->done; }
    void await_suspend(std::coroutine_handle<> h) { slot->waiters.push_back(h); }
    // Without an error, an empty value means that the lookup did not return this id.
    std::optional<UserIdentity> await_resume() const {
        if (slot->error) std::rethrow_exception(slot->error);
        return slot->value;
    }
};

} // namespace

struct IdentityBatcher::State {
    Lookup lookup;
    // Insertion-ordered: the lookup gets the ids in the order they were asked.
    std::vector<std::pair<QString, std::shared_ptr<Slot>>> pending;

    // Asks for "a", "b" and "a" again give two slots and one lookup of "a", "b". Only the first
    // entry of a batch starts the timer, so a batch is flushed once. There is no lock: asks and
    // flush belong on one thread, and that thread needs an event loop.
    std::shared_ptr<Slot> slotFor(const QString& userId, const std::shared_ptr<State>& self) {
        for (const auto& [id, slot] : pending)
            if (id == userId) return slot;
        auto slot = std::make_shared<Slot>();
        pending.emplace_back(userId, slot);
        if (pending.size() == 1) {
            // Flush once the current synchronous work is done. The state is
            // held until then, so no ask is left without an answer.
            QTimer::singleShot(0, [self] { (void)flush(self); });
        }
        return slot;
    }

    static QCoro::Task<> flush(std::shared_ptr<State> self) {
        // Taken out before the lookup starts, so asks made while it runs form a new batch with its
        // own timer. Answers are not cached: an id asked again then is looked up again.
        auto batch = std::exchange(self->pending, {});
        if (batch.empty()) co_return;
        QStringList ids;
        ids.reserve(qsizetype(batch.size()));
        for (const auto& entry : batch) ids.append(entry.first);

        std::exception_ptr error;
        Identities answer;
        try {
            // Thrown inside the try so that it reaches the waiting asks like a failed lookup.
            if (!self->lookup) throw std::logic_error("identity batcher without a lookup");
            answer = co_await self->lookup(ids);
        } catch (...) {
            error = std::current_exception();
        }
        for (auto& [id, slot] : batch) {
            if (error) {
                slot->error = error;
            } else if (auto it = answer.find(id); it != answer.end()) {
                slot->value = it->second;
            }
        }
        // A separate loop, so that all slots are filled before the first waiter resumes and runs
        // its own code.
        for (auto& entry : batch) entry.second->complete();
    }
};

IdentityBatcher::IdentityBatcher(Lookup lookup) : state_(std::make_shared<State>()) {
    state_->lookup = std::move(lookup);
}

IdentityBatcher::~IdentityBatcher() = default;

// The batcher's members are used only before the suspension, and the timer holds the state, so an
// ask that is waiting still gets its answer after the batcher is destroyed.
QCoro::Task<std::optional<UserIdentity>> IdentityBatcher::get(QString userId) {
    // Runs up to the first suspension at once, so the ask joins this batch.
    auto slot = state_->slotFor(userId, state_);
    // Named first: GCC 12 destroys what a temporary in a co_await expression holds twice.
    SlotAwaiter awaiter{std::move(slot)};
    co_return co_await awaiter;
}

// ---- chat languages ----

void ChatLanguages::found(const QString& chatId, const QString& language) {
    const Languages& now = state();
    // Finding the same language again emits nothing, which spares listeners a needless update.
    if (auto it = now.find(chatId); it != now.end() && it->second == language) return;
    // Changes a copy, because now refers to the current state; listeners get the whole new map.
    Languages next = now;
    next[chatId] = language;
    feed_.emit(next);
}

} // namespace tolm
