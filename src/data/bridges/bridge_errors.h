#pragma once
// What a bridge's refusal means, as data: each table is a list of rules read
// in order, the first that matches gives the kind; a table without a match
// hands the refusal to the next one (a route's own table, then its family's,
// then the bridge's general table, which always matches). Every kind comes
// with the text "<bridge>: HTTP <status> <errcode>" and, for the kinds that
// make the user wait, the answer's "retry_after_ms".

#include "data/bridges/bridge_http.h"
#include "data/chat_exception.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tolm {

// Telegram refused the request; code is its RPC error ("TOPIC_NOT_MODIFIED"), maybe empty.
class TelegramRefusal final : public ChatException {
public:
    TelegramRefusal(QString code, QString message);
    const QString& code() const { return code_; }

private:
    QString code_;
};

// The answers that mean "this bridge has no such route". They differ by route:
//   anyNotFound:   404 with any errcode, 405, 501;
//   unrecognised:  404 without an errcode or with M_UNRECOGNIZED, 405, 501;
//   withBadRequest: 400, 404, 501.
enum class MissingRoute { anyNotFound, unrecognised, withBadRequest };
bool isMissingRoute(const BridgeRefused& refused, MissingRoute rule = MissingRoute::unrecognised);

// How a rule reads the errcode.
enum class CodeTest {
    any,        // whatever it is
    none,       // the answer had none
    is,         // equal to text
    endsWith,   // ends with text
    contains,   // holds text
    namespaced, // starts with text and holds also
};

struct RefusalRule {
    int from = 0;  // the statuses it covers, both ends included
    int to = 999;
    CodeTest code = CodeTest::any;
    const char* text = "";
    const char* also = "";              // for namespaced
    const char* error = nullptr;        // the answer's "error" must equal this
    const char* tgError = nullptr;      // the answer's "tg_error" must equal this
    std::optional<MissingRoute> missing;  // the refusal must be a missing route of this rule
    ChatError kind = ChatError::unknown;
    // A Telegram refusal carrying the answer's "tg_error" (kind telegramRefused).
    bool telegramRefusal = false;

    bool matches(const BridgeRefused& refused) const;
};

struct RefusalTable {
    const char* name;
    std::vector<RefusalRule> rules;
    const RefusalTable* next = nullptr;  // asked when no rule matches
};

// The kind a refusal gets through the table and those after it; unknown when
// no table matches.
ChatError refusalKind(const BridgeRefused& refused, const RefusalTable& table);
// The refusal as the exception it means. bridge names the bridge in the text.
[[noreturn]] void throwRefusal(const BridgeRefused& refused, const RefusalTable& table, const QString& bridge);
// The same, for kinds that are plain ChatExceptions (a TelegramRefusal is
// returned sliced: use throwRefusal where one may come).
ChatException refusalException(const BridgeRefused& refused, const RefusalTable& table, const QString& bridge);
// "<bridge>: HTTP <status> <errcode>"
QString refusalText(const BridgeRefused& refused, const QString& bridge);
// The answer's "retry_after_ms" when it is a positive whole number (at most a week).
std::optional<std::chrono::milliseconds> retryAfterOf(const BridgeRefused& refused);

namespace refusals {
// Every Telegram operation.
extern const RefusalTable telegram;
// Who-am-I on any bridge adds: a busy bridge is rateLimited (404 and 403
// M_FORBIDDEN are read before: the empty status).
extern const RefusalTable telegramWhoami;
// The management routes of Telegram chats (and the chat mirrors' refusals).
extern const RefusalTable telegramManage;
// Scheduled messages and contacts: before the management table.
extern const RefusalTable telegramScheduled;
extern const RefusalTable whatsapp;
extern const RefusalTable instagram;
} // namespace refusals

} // namespace tolm
