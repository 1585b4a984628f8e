// Own-group invite links: the web form written, and tokens read from either
// form only when every part of the link is as it must be.

#include "data/own_group_links.h"

#include <gtest/gtest.h>

namespace tolm::test {
namespace {

// The host that web links must name. The app form of the link has no such host and is read without
// comparing it.
const QString kHost = QStringLiteral("chat.example.org");
// A well-formed token: 22 characters, among them "_" and "-". The cases vary it by one more
// character, by a dot in place of "_" and by a much shorter text.
const char* kToken = "AbCdEfGhIjKlMnOpQrSt_-";

// Near misses matter as much as the good links. Case in the scheme and the host is ignored, and
// port 443 is the default of https, so those links are read. Another port, a user, a query, a
// fragment or a trailing slash each makes the web form fail, even with a good token. The app form
// takes exactly one query item, so a repeated token is refused as well.
TEST(OwnGroupLinks, TokensAreReadOnlyFromWellFormedLinks) {
    struct Case {
        const char* url;
        // Says whether a token is expected; where it is, it has to be kToken.
        bool token;
    };
    const std::vector<Case> cases = {
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-", true},
        {"HTTPS://Chat.Example.ORG/j/AbCdEfGhIjKlMnOpQrSt_-", true},
        {"https://chat.example.org:443/j/AbCdEfGhIjKlMnOpQrSt_-", true},
        {"https://chat.example.org:8443/j/AbCdEfGhIjKlMnOpQrSt_-", false},
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-?x=1", false},
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-#f", false},
        {"https://user@chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-", false},
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-/", false},
        {"https://chat.example.org/x/AbCdEfGhIjKlMnOpQrSt_-", false},
        {"https://evil.example.org/j/AbCdEfGhIjKlMnOpQrSt_-", false},
        {"http://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-", false},
        {"https://chat.example.org/j/short", false},
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-x", false},
        {"https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt.-", false},
        {"com.vantor.chat://join?token=AbCdEfGhIjKlMnOpQrSt_-", true},
        {"com.vantor.chat://join/?token=AbCdEfGhIjKlMnOpQrSt_-", true},
        {"com.vantor.chat://join?token=AbCdEfGhIjKlMnOpQrSt_-&token=AbCdEfGhIjKlMnOpQrSt_-", false},
        {"com.vantor.chat://join?token=AbCdEfGhIjKlMnOpQrSt_-&x=1", false},
        {"com.vantor.chat://join/more?token=AbCdEfGhIjKlMnOpQrSt_-", false},
        {"com.vantor.chat://other?token=AbCdEfGhIjKlMnOpQrSt_-", false},
        {"not a link", false},
    };
    for (const auto& c : cases) {
        const auto token = groupLinkToken(QUrl(QString::fromLatin1(c.url)), kHost);
        EXPECT_EQ(token.has_value(), c.token) << c.url;
        // Guards the dereference, since a refused link gives an empty optional.
        if (token) {
            EXPECT_EQ(*token, QString::fromLatin1(kToken)) << c.url;
        }
    }
}

TEST(OwnGroupLinks, TheWebFormReadsBackToItsToken) {
    const QString link = groupLinkOf(kHost, QString::fromLatin1(kToken));
    EXPECT_EQ(link, QStringLiteral("https://chat.example.org/j/AbCdEfGhIjKlMnOpQrSt_-"));
    EXPECT_EQ(groupLinkToken(QUrl(link), kHost), std::optional<QString>(QString::fromLatin1(kToken)));
    // Characters that have a meaning in a URL must not come back as part of a token, whatever link
    // was written from them.
    EXPECT_FALSE(groupLinkToken(QUrl(groupLinkOf(kHost, QStringLiteral("a/b?c=AbCdEfGhIjKlMnOpQr"))), kHost).has_value());
    EXPECT_FALSE(groupLinkToken(QUrl(link), QString()).has_value()) << "no chat host, no web links";
}

} // namespace
} // namespace tolm::test
