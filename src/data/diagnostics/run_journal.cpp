/*
 * Records in a folder how each run went, so that the next start can tell whether the last one quit
 * properly. beat() replaces the heartbeat file during a run and markCleanExit() leaves a mark
 * beside it; begin() takes a heartbeat without that mark for a run that ended badly and adds it to
 * the list of bad runs. It has to come before the run's first beat, or it would read that beat as
 * the previous run's. The freeze log is folded into one record per freeze, and desktopRunReport
 * joins all of it into text. Missing or mistyped optional fields are read as absent or as
 * defaults.
 */
#include "data/diagnostics/run_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tolm {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// The keys copied from a log line into its process numbers; a number under another key, such as
// "start", does not get in.
constexpr const char* kNumberKeys[] = {"ws", "peak_ws", "private", "handles", "gdi", "user", "threads"};
// The log's freezes are sorted newest first, so the report's limit keeps the 20 latest.
constexpr std::size_t kReportedFreezes = 20;

std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// An integer, or a real rounded to the nearest one; anything else is missing.
std::optional<std::int64_t> journalInt(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            const auto v = it->get<std::uint64_t>();
            // The JSON library stores non-negative integers as unsigned. One above the signed
            // maximum, such as 9223372036854775808, would turn negative in the cast, so it counts
            // as missing.
            if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return std::int64_t(v);
        }
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        const double v = std::round(it->get<double>());
        // Converting a double outside the 64-bit range is undefined behaviour, so the bounds stay
        // just inside it, at about 9.22e18. In range, 12.6 gives 13.
        if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18) return std::nullopt;
        return std::int64_t(v);
    }
    return std::nullopt;
}

// Unlike journalInt this does not tell a missing value from zero: both give 0.
double journalDouble(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return 0;
    return it->get<double>();
}

std::optional<QString> journalString(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return fromUtf8(it->get<std::string>());
}

QDateTime fromEpochMs(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// Rounds to one decimal: 16.6667 becomes 166.667, then 167, then 16.7.
double tenth(double x) { return std::round(x * 10) / 10; }

QString fixed1(double x) { return QString::number(x, 'f', 1); }
QString mb(std::int64_t bytes) { return fixed1(double(bytes) / 1048576.0); }
QString isoTime(const QDateTime& t) { return t.toString(Qt::ISODateWithMs); }

// Seconds are dropped from one hour on: 3725000 ms gives "1h2m", while 59000 ms gives "0m59s". A
// negative span, as after the clock was set back, counts as zero.
QString journalDuration(std::int64_t ms) {
    const std::int64_t total = std::max<std::int64_t>(ms, 0) / 1000;
    const std::int64_t hours = total / 3600;
    if (hours >= 1) return QStringLiteral("%1h%2m").arg(hours).arg((total % 3600) / 60);
    return QStringLiteral("%1m%2s").arg(total / 60).arg(total % 60);
}

ProcessNumbers lineNumbers(const Json& json) {
    ProcessNumbers numbers;
    // A key the line lacks stays out of the map, so "not measured" remains distinct from a
    // measured 0.
    for (const char* key : kNumberKeys)
        if (auto v = journalInt(json, key)) numbers[QString::fromLatin1(key)] = *v;
    return numbers;
}

// The parts follow the order of the keys passed in, not the map's own order, and absent keys leave
// no part.
void appendCounts(QStringList& parts, const ProcessNumbers& numbers, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = numbers.find(QString::fromLatin1(key));
        if (it != numbers.end()) parts << QString::fromLatin1(key) + QLatin1Char(' ') + QString::number(it->second);
    }
}

std::optional<std::int64_t> numberOf(const ProcessNumbers& numbers, const char* key) {
    auto it = numbers.find(QString::fromLatin1(key));
    if (it == numbers.end()) return std::nullopt;
    return it->second;
}

// Writes bytes to path, flushed to disk; false on any error.
bool writeSynced(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as a failure. flush() has to come before the sync, because it hands
    // Qt's buffer to the system and fsync only covers what the system already holds.
    if (file.write(bytes) != bytes.size() || !file.flush()) return false;
    ::fsync(file.handle());
    file.close();
    return file.error() == QFileDevice::NoError;
}

// The last line gets its newline too, so a line the watchdog appends to a trimmed log starts on a
// line of its own.
QByteArray joinedLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace

// The times are stored to one decimal, so a heartbeat read back can differ slightly from the one
// written.
OJson FrameStats::toJson() const {
    OJson out;
    out["count"] = count;
    out["slow"] = slow;
    out["build_avg"] = tenth(buildAvg);
    out["build_max"] = tenth(buildMax);
    out["raster_avg"] = tenth(rasterAvg);
    out["raster_max"] = tenth(rasterMax);
    return out;
}

FrameStats FrameStats::of(const Json& json) {
    if (!json.is_object()) return {};
    FrameStats f;
    f.count = journalInt(json, "count").value_or(0);
    f.slow = journalInt(json, "slow").value_or(0);
    f.buildAvg = journalDouble(json, "build_avg");
    f.buildMax = journalDouble(json, "build_max");
    f.rasterAvg = journalDouble(json, "raster_avg");
    f.rasterMax = journalDouble(json, "raster_max");
    return f;
}

QString FrameStats::describe() const {
    if (count == 0) return QStringLiteral("frames 0");
    return QStringLiteral("frames %1, slow %2, build %3/%4 ms, raster %5/%6 ms")
        .arg(count)
        .arg(slow)
        .arg(fixed1(buildAvg), fixed1(buildMax), fixed1(rasterAvg), fixed1(rasterMax));
}

// Used for the entries of a trend. Without dropping their own trend and memory text, a heartbeat
// that holds earlier ones would nest their histories as well and grow with every level.
Heartbeat Heartbeat::compact() const {
    Heartbeat copy = *this;
    copy.memory.clear();
    copy.trend.clear();
    return copy;
}

OJson Heartbeat::toJson() const {
    OJson out;
    out["time"] = time.toMSecsSinceEpoch();
    out["started"] = started.toMSecsSinceEpoch();
    out["version"] = utf8(version);
    out["build"] = utf8(build);
    // Unknown values are left out rather than written as null or 0, and of() reads the missing key
    // back as no value.
    if (rss) out["rss"] = *rss;
    if (maxRss) out["max_rss"] = *maxRss;
    if (!process.empty()) {
        OJson numbers = OJson::object();
        for (const auto& [key, value] : process) numbers[utf8(key)] = value;
        out["process"] = std::move(numbers);
    }
    out["frames"] = frames.toJson();
    if (!memory.isEmpty()) out["memory"] = utf8(memory);
    if (!trend.empty()) {
        OJson list = OJson::array();
        for (const Heartbeat& h : trend) list.push_back(h.compact().toJson());
        out["trend"] = std::move(list);
    }
    return out;
}

std::optional<Heartbeat> Heartbeat::of(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto time = journalInt(json, "time");
    const auto started = journalInt(json, "started");
    // The two times are the only required fields. Without either there is no heartbeat, whereas a
    // missing version or build reads as "?" and missing frames as zero counts.
    if (!time || !started) return std::nullopt;
    Heartbeat h;
    h.time = fromEpochMs(*time);
    h.started = fromEpochMs(*started);
    h.version = journalString(json, "version").value_or(QStringLiteral("?"));
    h.build = journalString(json, "build").value_or(QStringLiteral("?"));
    h.rss = journalInt(json, "rss");
    h.maxRss = journalInt(json, "max_rss");
    if (auto it = json.find("process"); it != json.end() && it->is_object())
        for (auto entry = it->begin(); entry != it->end(); ++entry)
            if (auto v = journalInt(*it, entry.key().c_str())) h.process[fromUtf8(entry.key())] = *v;
    if (auto it = json.find("frames"); it != json.end()) h.frames = FrameStats::of(*it);
    h.memory = journalString(json, "memory").value_or(QString());
    // Earlier heartbeats are read by this same function, so one that lacks its times is skipped
    // while the rest of the trend is kept.
    if (auto it = json.find("trend"); it != json.end() && it->is_array())
        for (const Json& element : *it)
            if (auto earlier = of(element)) h.trend.push_back(std::move(*earlier));
    return h;
}

std::optional<Heartbeat> Heartbeat::parse(const QByteArray& text) {
    // The last argument turns exceptions off: broken text, such as a file cut off halfway, gives a
    // discarded value and so no heartbeat.
    Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return of(json);
}

QString Heartbeat::describe() const {
    QStringList parts;
    parts << isoTime(time);
    parts << QStringLiteral("up ") + journalDuration(uptimeMs());
    if (rss) parts << QStringLiteral("rss ") + mb(*rss) + QStringLiteral(" MB");
    if (maxRss) parts << QStringLiteral("max rss ") + mb(*maxRss) + QStringLiteral(" MB");
    if (auto v = numberOf(process, "private")) parts << QStringLiteral("private ") + mb(*v) + QStringLiteral(" MB");
    appendCounts(parts, process, {"handles", "gdi", "user", "threads"});
    parts << frames.describe();
    return parts.join(QStringLiteral(", "));
}

QString FreezeRecord::describe() const {
    QStringList parts;
    // For a freeze that has not ended, the seconds are the longest span noted while it lasted, not
    // its full length.
    parts << isoTime(start) + QLatin1Char(' ') + fixed1(seconds) + QStringLiteral(" s ") +
                 (ended ? QStringLiteral("ended") : QStringLiteral("NOT ended (the app was closed during it)"));
    if (auto v = numberOf(numbers, "ws")) parts << QStringLiteral("ws ") + mb(*v) + QStringLiteral(" MB");
    if (auto v = numberOf(numbers, "private")) parts << QStringLiteral("private ") + mb(*v) + QStringLiteral(" MB");
    appendCounts(parts, numbers, {"handles", "gdi", "user", "threads"});
    if (dump) parts << QStringLiteral("dump ") + *dump;
    if (noDump) parts << QStringLiteral("no dump: ") + *noDump;
    return parts.join(QStringLiteral(", "));
}

QString CrashRecord::describe() const {
    QStringList parts;
    parts << isoTime(time) + QLatin1Char(' ') + code;
    if (module) parts << QStringLiteral("at ") + *module;
    if (ending) parts << QStringLiteral("while quitting");
    if (auto v = numberOf(numbers, "private")) parts << QStringLiteral("private ") + mb(*v) + QStringLiteral(" MB");
    appendCounts(parts, numbers, {"handles"});
    if (dump) parts << QStringLiteral("dump ") + *dump;
    return parts.join(QStringLiteral(", "));
}

WatchdogLog WatchdogLog::parse(const QStringList& lines) {
    // Keyed by the start in milliseconds, which the lines of one freeze share. A "freeze" after
    // 5.2, another after 60.1 and an "end" of 75.4 seconds with the same start become one ended
    // record of 75.4 seconds. The map's order by start also gives the sorting below.
    std::map<std::int64_t, FreezeRecord> freezes;
    std::vector<CrashRecord> crashes;
    for (const QString& line : lines) {
        const std::string text = utf8(line);
        Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) continue;
        const ProcessNumbers numbers = lineNumbers(json);
        const std::optional<QString> event = journalString(json, "event");
        // A line without an event compares unequal to each name here, so it is skipped further
        // down like an unknown event.
        if (event == u"crash") {
            const auto time = journalInt(json, "time");
            if (!time) continue;
            CrashRecord crash;
            crash.time = fromEpochMs(*time);
            crash.code = journalString(json, "code").value_or(QStringLiteral("?"));
            crash.module = journalString(json, "module");
            crash.dump = journalString(json, "dump");
            auto ending = json.find("ending");
            // Only a real boolean true counts; a missing "ending" or one of another type means the
            // crash was not during quitting.
            crash.ending = ending != json.end() && ending->is_boolean() && ending->get<bool>();
            crash.numbers = numbers;
            crashes.push_back(std::move(crash));
            continue;
        }
        const auto start = journalInt(json, "start");
        if (!start || (event != u"freeze" && event != u"end")) continue;
        const bool isEnd = event == u"end";
        auto old = freezes.find(*start);
        const FreezeRecord* previous = old == freezes.end() ? nullptr : &old->second;
        // The first "end" settles a freeze; later lines with the same start change nothing.
        if (previous && previous->ended) continue;
        double seconds = journalDouble(json, isEnd ? "seconds" : "after");
        // A repeated "freeze" line can only lengthen the span, whatever order the lines are in. An
        // "end" line's own length is taken as it is.
        if (!isEnd && previous) seconds = std::max(seconds, previous->seconds);
        FreezeRecord record;
        record.start = fromEpochMs(*start);
        record.seconds = seconds;
        record.ended = isEnd;
        // Numbers are replaced as a whole, not merged key by key: the newer line's set wins if it
        // has any, else the earlier one stays.
        record.numbers = !numbers.empty() ? numbers : previous ? previous->numbers : ProcessNumbers{};
        record.dump = journalString(json, "dump");
        // The dump's name, or the reason there is none, may stand on just one of the freeze's
        // lines, so it is carried over to the new record.
        if (!record.dump && previous) record.dump = previous->dump;
        record.noDump = journalString(json, "no_dump");
        if (!record.noDump && previous) record.noDump = previous->noDump;
        freezes[*start] = std::move(record);
    }
    WatchdogLog log;
    // Walking the map backwards puts the latest freeze first.
    for (auto it = freezes.rbegin(); it != freezes.rend(); ++it) log.freezes.push_back(it->second);
    // Newest first; a stable sort leaves crashes of the same millisecond in the log's order.
    std::stable_sort(crashes.begin(), crashes.end(),
                     [](const CrashRecord& a, const CrashRecord& b) { return a.time > b.time; });
    log.crashes = std::move(crashes);
    return log;
}

RunJournal::RunJournal(QString folder, Clock clock) : folder_(std::move(folder)), clock_(std::move(clock)) {}

QString RunJournal::heartbeatFile() const { return folder_ + QStringLiteral("/heartbeat.json"); }
QString RunJournal::cleanExitFile() const { return folder_ + QStringLiteral("/clean_exit"); }
QString RunJournal::badRunsFile() const { return folder_ + QStringLiteral("/bad_runs.jsonl"); }
QString RunJournal::freezesFile() const { return folder_ + QStringLiteral("/freezes.log"); }

// A file that is missing or cannot be opened gives an empty list, so callers need no check of
// their own. Both other line endings are turned into "\n", the pair first so that it does not
// become two breaks, and blank lines are dropped.
QStringList RunJournal::lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) out << line;
    return out;
}

// Returns the last run's heartbeat when that run ended without the clean mark. No value means a
// clean end, no readable heartbeat or a failure here, and the caller cannot tell these apart.
std::optional<Heartbeat> RunJournal::begin() {
    try {
        if (!QDir().mkpath(folder_)) return std::nullopt;
        // The journal may hold memory figures of the run: the user's own.
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Read before anything is removed, since the decision about the heartbeat below depends on
        // it.
        const bool clean = QFileInfo::exists(cleanExitFile());
        std::optional<Heartbeat> bad;
        if (QFileInfo::exists(heartbeatFile())) {
            QFile file(heartbeatFile());
            if (file.open(QIODevice::ReadOnly)) {
                std::optional<Heartbeat> last = Heartbeat::parse(file.readAll());
                if (!clean) bad = std::move(last);
            }
            file.close();
            // Removed whether or not it could be parsed, so that the same run is not reported
            // twice. If this run ends before its first beat, the next start finds no heartbeat and
            // reports nothing.
            QFile::remove(heartbeatFile());
        }
        // The mark speaks for the previous run only; left in place, it would make a bad end of
        // this run look clean. It goes after the heartbeat, so a stop between the two removals
        // leaves a lone mark and not a heartbeat that seems to lack one.
        if (clean) QFile::remove(cleanExitFile());
        if (bad) keepBadRun(*bad);
        trimFreezes();
        return bad;
    } catch (...) {
        return std::nullopt;
    }
}

void RunJournal::keepBadRun(const Heartbeat& heartbeat) {
    // The newest run is appended last, so dropping from the front discards the oldest ones.
    QStringList kept = lines(badRunsFile());
    kept << QString::fromStdString(heartbeat.toJson().dump());
    while (kept.size() > kKeptBadRuns) kept.removeFirst();
    writeSynced(badRunsFile(), joinedLines(kept));
}

void RunJournal::trimFreezes() {
    QStringList kept = lines(freezesFile());
    // A log within the limit is not rewritten. A longer one is read, cut to its last lines and
    // written back whole, so nothing else should append to it meanwhile.
    if (kept.size() <= kKeptFreezeLines) return;
    kept = kept.mid(kept.size() - kKeptFreezeLines);
    writeSynced(freezesFile(), joinedLines(kept));
}

void RunJournal::beat(const Heartbeat& heartbeat) {
    try {
        // Written beside the real file first: if the write fails or the process dies during it,
        // the previous heartbeat is still complete for the next start to read.
        const QString fresh = heartbeatFile() + QStringLiteral(".new");
        if (!writeSynced(fresh, QByteArray::fromStdString(heartbeat.toJson().dump()))) return;
        // rename(2) replaces the old file in one step.
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(heartbeatFile()).constData());
    } catch (...) {
    }
}

// begin() looks only at whether this file exists; the time and the word inside do not affect its
// decision.
void RunJournal::markCleanExit() {
    try {
        OJson mark;
        mark["time"] = clock_().toMSecsSinceEpoch();
        mark["how"] = "quit";
        writeSynced(cleanExitFile(), QByteArray::fromStdString(mark.dump()));
    } catch (...) {
    }
}

std::vector<Heartbeat> RunJournal::badRuns() const {
    std::vector<Heartbeat> out;
    const QStringList all = lines(badRunsFile());
    // The file holds the oldest run first, so reading it backwards returns the newest first. Lines
    // that do not parse as heartbeats are passed over.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto h = Heartbeat::parse(it->toUtf8())) out.push_back(std::move(*h));
    return out;
}

WatchdogLog RunJournal::watchdog() const { return WatchdogLog::parse(lines(freezesFile())); }

std::vector<DumpFile> RunJournal::dumps() const {
    std::vector<DumpFile> out;
    const QFileInfoList entries = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : entries)
        if (info.isFile() && info.fileName().endsWith(QStringLiteral(".dmp")))
            out.push_back(DumpFile{info.fileName(), info.size(), info.lastModified()});
    // Newest first; files with the same time keep the name order in which the folder listing
    // returns them.
    std::stable_sort(out.begin(), out.end(), [](const DumpFile& a, const DumpFile& b) { return a.modified > b.modified; });
    return out;
}

// dump() without an indent writes a single line and escapes line breaks inside strings, which the
// line-by-line reader of the log depends on.
QByteArray watchdogLine(const OJson& line) { return QByteArray::fromStdString(line.dump()) + '\n'; }

// Bad runs come first, then freezes, crashes, dumps and the current run. Only the freezes get a
// line of their own when there are none; the other parts are simply left out.
QString desktopRunReport(const std::vector<Heartbeat>& badRuns, const std::vector<DumpFile>& dumps,
                         const QString& folder, const std::optional<Heartbeat>& current, const WatchdogLog& log) {
    QStringList out;
    out << QStringLiteral("folder ") + folder;
    for (const Heartbeat& h : badRuns) {
        out << QStringLiteral("ended without exit (last heartbeat): ") + h.version + QStringLiteral(" (") + h.build +
                   QStringLiteral(") ") + h.describe();
        // The memory text may span several lines; each is indented by two spaces to show that it
        // belongs to the run above it.
        for (const QString& line : h.memory.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) out << QStringLiteral("  ") + line;
        for (const Heartbeat& before : h.trend) out << QStringLiteral("  before: ") + before.describe();
    }
    if (log.freezes.empty()) out << QStringLiteral("freezes none");
    for (std::size_t i = 0; i < log.freezes.size() && i < kReportedFreezes; ++i)
        out << QStringLiteral("freeze ") + log.freezes[i].describe();
    for (const CrashRecord& crash : log.crashes) out << QStringLiteral("crash ") + crash.describe();
    if (!dumps.empty()) {
        QStringList files;
        for (const DumpFile& d : dumps) files << d.name + QLatin1Char(' ') + mb(d.size) + QStringLiteral(" MB");
        out << QStringLiteral("dumps (send these files with the report): ") + files.join(QStringLiteral(", "));
    }
    if (current) {
        out << QStringLiteral("this run: ") + current->describe();
        for (const Heartbeat& before : current->trend) out << QStringLiteral("  before: ") + before.describe();
    }
    // A described part may end in blanks or line breaks, so white space is cut from the end of the
    // finished text.
    QString text = out.join(QLatin1Char('\n'));
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

} // namespace tolm
