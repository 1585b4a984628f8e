// A file uploaded to the media store alone (a comment's or an attachment's
// file): its mxc address comes back with the progress at its end, the
// request names the file and its type and no message is sent; a cancel
// while it goes answers none without a failure; a refusal of the server
// fails with its kind.

#include "service_fixture.h"

#include "data/chat_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolm::test {
namespace {

using nlohmann::json;

// Runs uploadFile as a background task against scripted answers and watches how it ends. The
// upload helper starts the task and hands back an Outcome at once; a test then spins the event
// loop until done is set, which leaves it room to cancel in between. The three tests cover the
// three endings: an address, a cancel and a refusal.
const QString kUploadPath = QStringLiteral("/_matrix/media/v3/upload");

class MediaUploadTest : public ServiceFixture {
protected:
    void SetUp() override {
        start();
        login();
        http->onJson("GET", QStringLiteral("/_matrix/client/v1/media/config"), {{"m.upload.size", 104857600}});
    }

    QString picked(const QString& name) {
        const QString path = dir.file(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("comment file bytes");
        return path;
    }

    // On success mxc is set, on a refusal failed is set, and after a cancel both stay empty. Only
    // done tells that last case from an upload still running.
    struct Outcome {
        bool done = false;
        std::optional<QString> mxc;
        std::optional<ChatError> failed;
    };
    // Starts the upload; the outcome fills in when it ends.
    std::shared_ptr<Outcome> upload(OutgoingFile file, const QString& id, std::vector<double>* progress) {
        // Shared between the task and the test, so the task can still write its result if a failed
        // assertion has already ended the test body.
        auto out = std::make_shared<Outcome>();
        ProgressCallback report = [progress](double f) {
            // The list is borrowed, so it must outlive the upload; null drops the reports.
            if (progress) progress->push_back(f);
        };
        // The lambda captures nothing and takes everything as parameters, because a coroutine
        // keeps its parameters in its own frame. Captures would live in the temporary lambda
        // object, which is gone after this statement while the task may still be suspended.
        tasks_.spawn([](MediaOps& media, OutgoingFile f, QString uploadId, ProgressCallback r,
                        std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
            try {
                o->mxc = co_await media.uploadFile(std::move(f), std::move(uploadId), std::move(r));
            } catch (const ChatException& e) {
                // Only ChatException counts as an outcome. Another exception would skip done, and
                // the waiting test would fail on its spinUntil.
                o->failed = e.error();
            }
            o->done = true;
        }(service->media(), std::move(file), id, std::move(report), out));
        return out;
    }

    // As a member of the derived class it is destroyed before the members of ServiceFixture.
    TaskScope tasks_;
};

TEST_F(MediaUploadTest, AFileGoesUpAloneAndAnswersItsAddress) {
    http->onJson("POST", kUploadPath, {{"content_uri", "mxc://hs.test/comment1"}});
    OutgoingFile file;
    file.path = picked(QStringLiteral("notes.pdf"));
    file.name = QStringLiteral("notes.pdf");
    std::vector<double> progress;
    const auto out = upload(file, QStringLiteral("tgc-up:0"), &progress);
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    EXPECT_EQ(out->mxc, std::optional<QString>(QStringLiteral("mxc://hs.test/comment1")));
    EXPECT_FALSE(out->failed);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    const auto posts = http->requestsTo("POST", kUploadPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, QByteArray("comment file bytes"));
    // The test sets no mimeType and the bytes are plain text, so the type has to follow from the
    // .pdf ending.
    EXPECT_EQ(posts[0].header("Content-Type"), QByteArray("application/pdf"));
    EXPECT_TRUE(posts[0].url.query().contains(QStringLiteral("filename=notes.pdf")));
    // No message goes anywhere.
    EXPECT_TRUE(http->requestsTo("PUT", QStringLiteral("/_matrix/client/v3/rooms/*")).empty());
}

TEST_F(MediaUploadTest, ACancelWhileItGoesAnswersNoneWithoutAFailure) {
    http->onJson("POST", kUploadPath, {{"content_uri", "mxc://hs.test/never"}});
    // Holds the answer back; otherwise the upload could finish before the cancel arrives.
    http->hold("POST", kUploadPath);
    OutgoingFile file;
    file.path = picked(QStringLiteral("sea.png"));
    const auto out = upload(file, QStringLiteral("tgc-up:1"), nullptr);
    // The cancel has to hit a request that is under way, so wait until it has reached the server
    // side.
    ASSERT_TRUE(http->waitForRequests([&] { return http->heldCount("POST", kUploadPath) == 1; }));
    service->media().cancelUpload(QStringLiteral("tgc-up:7"));  // another id: nothing
    EXPECT_FALSE(out->done);
    service->media().cancelUpload(QStringLiteral("tgc-up:1"));
    ASSERT_TRUE(spinUntil([&] { return out->done; }));
    EXPECT_FALSE(out->mxc);
    EXPECT_FALSE(out->failed);
}

TEST_F(MediaUploadTest, ARefusalFailsWithItsKind) {
    const struct {
        int status;
        const char* errcode;
        ChatError kind;
    } cases[] = {
        {413, "M_TOO_LARGE", ChatError::fileTooLarge},
        {400, "M_UNKNOWN", ChatError::unknown},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Scripted for one request, so each case gets its own refusal. The file is far below the
        // configured limit of 104857600 bytes, so the 413 comes from the server and not from a
        // check beforehand.
        http->onceJson("POST", kUploadPath, {{"errcode", c.errcode}, {"error", "refused"}}, c.status);
        OutgoingFile file;
        file.path = picked(QStringLiteral("f%1.bin").arg(n));
        // n rises only here, after the file name has used it: f0.bin goes with tgc-up:r0, f1.bin
        // with tgc-up:r1.
        const auto out = upload(file, QStringLiteral("tgc-up:r%1").arg(n++), nullptr);
        ASSERT_TRUE(spinUntil([&] { return out->done; })) << c.errcode;
        EXPECT_FALSE(out->mxc) << c.errcode;
        EXPECT_EQ(out->failed, std::optional<ChatError>(c.kind)) << c.errcode;
    }
}

} // namespace
} // namespace tolm::test
