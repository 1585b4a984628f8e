// Any JSON as event content: every content reader gives a result or its
// fallback, never a crash or an exception.
#include "content/link_preview.h"
#include "content/message_content.h"
#include "content/shared_contact.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last argument turns exceptions off: bytes that are not JSON give a discarded value
    // instead of a throw.
    const auto content = nlohmann::json::parse(data, data + size, nullptr, false);
    // The same bytes as text. Invalid UTF-8 becomes replacement characters, so the text scans
    // below run on any input, JSON or not.
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes as a reply body too, for the reply-fallback scan.
    const nlohmann::json reply = {{"m.relates_to", {{"m.in_reply_to", {{"event_id", "$e"}}}}}};
    (void)tolm::withoutReplyFallback(raw, reply);
    (void)tolm::firstLinkOf(raw);
    // The readers below need a parsed value. It can still be of any JSON kind, such as a number or
    // an array, not just an object.
    if (content.is_discarded()) return 0;
    // The type does not depend on the content, so mismatched pairs are tried too. The kind found
    // with all flags on is the one passed to announcedText.
    for (const char* type : {"m.room.message", "m.sticker", "m.call.invite", "m.room.encrypted"}) {
        const QString t = QString::fromLatin1(type);
        const auto kind = tolm::messageKindOf(t, content, true, true, true);
        (void)tolm::messageKindOf(t, content, false, false, false);
        (void)tolm::messageBody(t, content);
        (void)tolm::textWithoutReply(t, content);
        (void)tolm::announcedText(t, content, kind);
    }
    (void)tolm::captionOf(content);
    (void)tolm::captionHtmlOf(content);
    (void)tolm::formattedHtmlOf(content);
    (void)tolm::sentSilently(content);
    (void)tolm::callInviteIsVideo(content);
    (void)tolm::forwardOf(content);
    (void)tolm::unforwarded(content);
    (void)tolm::forwardContent(content, QStringLiteral("@a:s"), QStringLiteral("A"));
    (void)tolm::albumOf(content);
    (void)tolm::stickerRefOf(content);
    (void)tolm::webGifOf(content);
    // Writing a contact back is tried only with one the reader accepted.
    if (auto contact = tolm::SharedContact::of(content)) (void)tolm::contactContent(*contact);
    (void)tolm::bridgedLinkPreviewOf(content);
    (void)tolm::linkPreviewOf(raw, content);
    return 0;
}
