// The pieces of media sending that need no server: the caption and album
// keys of a media content, and the wrapping HTTP client that counts whole
// uploads and stops them when their message was deleted.
#include "data/matrix/media_sending.h"

#include "content/message_content.h"
#include "data/models.h"
#include "matrix_client/matrix_error.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tolm;
using tolm::matrix_service::MediaSending;
using tolm::matrix_service::UploadProgressClient;

namespace {

// Checks two pieces of media sending on their own: the content built from a caption and album
// mark, and the HTTP wrapper around uploads. The caption test is mostly a table of inputs and
// exact results. For the wrapper, each case builds a client around a recording Inner, sends one
// request and compares the answer, the progress passed to the hooks and, unless it was stopped,
// the buffer that reached Inner.
TEST(MediaCaptionTest, CaptionAndAlbumKeysOrNone) {
    struct Case {
        const char* caption;
        std::optional<AlbumMark> album;
        std::optional<nlohmann::json> expected;
    };
    const Case cases[] = {
        {"", std::nullopt, std::nullopt},
        {"   \n ", std::nullopt, std::nullopt},
        {"  plain words ", std::nullopt, nlohmann::json{{"body", "plain words"}}},
        {"", AlbumMark{QStringLiteral("al"), 1, 3},
         nlohmann::json{{"com.vantor.album", {{"id", "al"}, {"index", 1}, {"count", 3}}}}},
    };
    for (const auto& c : cases) {
        OutgoingFile f;
        f.caption = QString::fromUtf8(c.caption);
        f.album = c.album;
        EXPECT_EQ(MediaSending::captionContent(f), c.expected) << c.caption;
    }
    // Kept out of the table because the exact HTML is not fixed: searching for ">bold</" accepts
    // whichever tag wraps the word.
    OutgoingFile marked;
    marked.caption = QStringLiteral("a **bold** word");
    const auto content = MediaSending::captionContent(marked);
    ASSERT_TRUE(content);
    EXPECT_EQ((*content)["format"], "org.matrix.custom.html");
    EXPECT_NE((*content)["formatted_body"].get<std::string>().find(">bold</"), std::string::npos);
    EXPECT_FALSE((*content)["body"].get<std::string>().empty());
}

// Answers every request at once; reports the upload of the body in two steps.
class Inner final : public mx::HttpClient {
public:
    QCoro::Task<mx::HttpResponse> send(mx::HttpRequest request) override {
        seen.push_back(request);
        if (request.uploadProgress) {
            // The first step assumes a body longer than 65536 bytes. With the 100000-byte bodies
            // used here the reports are 65536 of 100000, then 100000 of 100000.
            request.uploadProgress(65536, request.body.size());
            // Looked at between the two steps, so an abort raised during the first report ends the
            // request before the second one.
            if (request.abort && request.abort->aborted()) throw mx::MatrixException::network(QStringLiteral("Request cancelled"));
            request.uploadProgress(request.body.size(), request.body.size());
        }
        co_return mx::HttpResponse{200, R"({"content_uri":"mxc://s/m"})", {}};
    }
    std::vector<mx::HttpRequest> seen;
};

template <class T>
T done(QCoro::Task<T> task) {
    // An empty result means the task did not finish. The test is then marked failed and goes on
    // with a default T, so T must be default constructible.
    std::optional<T> out = test::runGuarded(std::move(task));
    EXPECT_TRUE(out.has_value()) << "the task never ended";
    return out ? std::move(*out) : T{};
}

TEST(UploadProgressClientTest, OnlyRegisteredMediaUploadsAreCountedOrStopped) {
    // Both bodies have the same length, so size alone cannot tell the registered one from the
    // other.
    const QByteArray registered(100000, 'r');
    const QByteArray other(100000, 'o');
    struct Case {
        const char* name;
        QByteArray method;
        const char* path;
        // A pointer, so that a case names one of the two buffers above and its address can be
        // compared later.
        const QByteArray* body;
        bool cancelled;
        int status;
        std::vector<std::pair<qint64, qint64>> progress;
    };
    const Case cases[] = {
        {"a registered upload reports its chunks", "POST", "/_matrix/media/v3/upload", &registered, false, 200,
         {{65536, 100000}, {100000, 100000}}},
        {"bytes nobody registered pass unchanged", "POST", "/_matrix/media/v3/upload", &other, false, 200, {}},
        {"a PUT passes unchanged", "PUT", "/_matrix/media/v3/upload", &registered, false, 200, {}},
        {"another path passes unchanged", "POST", "/_matrix/client/v3/rooms/x/send", &registered, false, 200, {}},
        {"a deleted message's upload stops with 499", "POST", "/_matrix/media/v3/upload", &registered, true, 499, {}},
    };
    for (const auto& c : cases) {
        // A new Inner and an empty progress list for each case keep the counts from adding up
        // across the table.
        auto inner = std::make_shared<Inner>();
        std::vector<std::pair<qint64, qint64>> progress;
        UploadProgressClient::Hooks hooks;
        hooks.txidOf = [&](const QByteArray& body) -> std::optional<QString> {
            // Recognises the body by the address of its data, not by its content. This works
            // because copies of a QByteArray share one buffer until one is modified; a step that
            // detached the body on the way would make the lookup miss.
            if (body.constData() == registered.constData()) return QStringLiteral("t1");
            return std::nullopt;
        };
        hooks.onProgress = [&](const QString& txid, qint64 sent, qint64 total) {
            EXPECT_EQ(txid, QStringLiteral("t1"));
            progress.emplace_back(sent, total);
        };
        hooks.isCancelled = [&](const QString&) { return c.cancelled; };
        UploadProgressClient client(inner, hooks);
        mx::HttpRequest request;
        request.method = c.method;
        request.url = QUrl(QStringLiteral("https://hs.test") + QString::fromLatin1(c.path));
        request.body = *c.body;
        const mx::HttpResponse answer = done(client.send(request));
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(progress, c.progress) << c.name;
        // A stopped upload is judged by its answer alone; whether the request reached Inner before
        // the stop is left open.
        if (c.status == 499) {
            EXPECT_NE(answer.body.indexOf("M_UNKNOWN"), -1) << c.name;
        } else {
            ASSERT_EQ(inner->seen.size(), 1u) << c.name;
            // On two const char* values EXPECT_EQ compares the pointers, so an equal copy of the
            // bytes would not pass.
            EXPECT_EQ(inner->seen[0].body.constData(), c.body->constData()) << c.name << ": the very buffer goes on";
        }
    }
}

} // namespace
