/*
 * Builds chat messages from fixed data and lays them out in a bubble list sized for a picture.
 * bubbleSheet makes the themed list, sets its width and picture source, runs one fill function on
 * it and then measures the rows. The fill functions take their messages from sampleMessage or
 * samplePhoto, change the fields that matter and add them in display order. Playback, download
 * progress and view counts are not part of the messages: callbacks supply them by message id, so
 * the ids in a fill and in its callbacks must agree.
 */
#pragma once
// Sample message rows for the screen pictures: every kind of bubble, own
// and other, grouped runs, albums of 2 to 10, in the list that paints them.

#include "features/chat/bubble_list_view.h"
#include "widgets/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <memory>

namespace tolm::screens {

// A frame filled with the chat's background, for what opens over a chat.
inline QWidget* chatBackgroundFrame(QWidget* parent) {
    // The colour comes from the parent's theme. Auto fill is what makes a plain widget paint its
    // Window colour; without it the palette change would not show. The palette is edited as a
    // copy, so it has to be set back.
    auto* frame = new QWidget(parent);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, Theme::of(parent).colors.chatBackground);
    frame->setPalette(p);
    return frame;
}

// Ids count up over the whole program, so a message's id depends on how many samples were made
// before it. A fill that must find a row again sets its own id or keeps the message at hand. The
// sender does not decide the side of the row: mine does, and "Bob" is used with both values.
inline ChatMessage sampleMessage(const QString& sender, const QString& text, bool mine, QTime time) {
    static int next = 0;
    ChatMessage m;
    m.id = QStringLiteral("$sample%1").arg(++next);
    // The same name gives the same sender id: "Ann" becomes the local part "ann" each time.
    m.senderId = QStringLiteral("@%1:vantor.chat").arg(sender.toLower());
    m.senderName = sender;
    m.text = text;
    m.isMine = mine;
    // The date is fixed so that pictures do not change with the day they are made. Day headings
    // are separate text given to addDate and are not worked out from this value.
    m.time = QDateTime(QDate(2026, 3, 5), time);
    // Read is the starting point; rows that show sending or failed overwrite it before they are
    // added.
    m.status = MessageStatus::read;
    return m;
}

// Carries only a size and a name, no pixels; those come from samplePicture. Videos and GIFs start
// from here as well and then change the kind.
inline ChatMessage samplePhoto(bool mine, int w, int h, QTime time) {
    ChatMessage m = sampleMessage(QStringLiteral("Ann"), QString(), mine, time);
    m.kind = MessageKind::image;
    // The attachment has to hold a value before its fields can be reached through the arrow below.
    m.attachment = Attachment{};
    m.attachment->name = QStringLiteral("photo.jpg");
    m.attachment->width = w;
    m.attachment->height = h;
    return m;
}

// Pictures for the samples: a gradient per message.
inline std::optional<QImage> samplePicture(const QString& id, QSize size) {
    // A size with a zero or negative side cannot hold an image to paint on, so the answer is no
    // picture.
    if (size.isEmpty())
        return std::nullopt;
    // The new image's pixels are undefined until the gradient below covers the whole of it.
    QImage image(size, QImage::Format_RGB32);
    // The remainder keeps the hue between 0 and 359, the range fromHsv takes. The same id and size
    // give the same picture on each call, so a repaint does not change its colour.
    const int hue = int(qHash(id) % 360);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    // The second hue wraps round the colour circle: 330 + 60 gives 390, which becomes 30.
    g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 140));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 90));
    p.setBrush(QColor(255, 255, 255, 60));
    // Both radii come from the height, so the shape stays a circle at any aspect ratio. For 400 by
    // 300 the centre is at 280, 105 and the radius is 45.
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), size.height() * 0.15, size.height() * 0.15);
    return image;
}

// Each message must be complete before it is added, because the braces copy it into the argument
// and later changes would not reach the row. Run flags are given by hand: the first is true on the
// row that opens a run, the second on the row that closes it.
inline void fillBubbles(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("5 March"));
    list.addMessage({sampleMessage(QStringLiteral("Ann"), QStringLiteral("Morning! Are we still on for the trip?"), false, QTime(9, 1))},
                    RunFlags{true, false, true});
    list.addMessage({sampleMessage(QStringLiteral("Ann"), QStringLiteral("I booked the train for 10:40 — the one with the window seats, so we can watch the coast for the whole ride."), false, QTime(9, 2))},
                    RunFlags{false, true, true});
    ChatMessage reply = sampleMessage(QStringLiteral("Me"), QStringLiteral("Yes! See you at the station."), true, QTime(9, 5));
    reply.replyTo = ReplyPreview{};
    // No row here has this id. The quote brings its own sender and text, so it does not depend on
    // finding the original.
    reply.replyTo->eventId = QStringLiteral("$q");
    reply.replyTo->senderName = QStringLiteral("Ann");
    reply.replyTo->text = QStringLiteral("Morning! Are we still on for the trip?");
    reply.reactions = {Reaction{QStringLiteral("👍"), 2, true, {}}, Reaction{QStringLiteral("❤️"), 1, false, {}}};
    list.addMessage({reply}, RunFlags{});
    ChatMessage sending = sampleMessage(QStringLiteral("Me"), QStringLiteral("Sending…"), true, QTime(9, 6));
    sending.status = MessageStatus::sending;
    // The sending and the failed row share one run of own messages: this one opens it and the next
    // closes it.
    list.addMessage({sending}, RunFlags{true, false, false});
    ChatMessage failed = sampleMessage(QStringLiteral("Me"), QStringLiteral("This one failed"), true, QTime(9, 6));
    failed.status = MessageStatus::failed;
    failed.isEdited = true;
    list.addMessage({failed}, RunFlags{false, true, false});
    // Placed between two finished runs, so the line does not cut through a group of bubbles.
    list.addUnreadLine();
    ChatMessage forward = sampleMessage(QStringLiteral("Bob"), QStringLiteral("The timetable changes on Monday."), false, QTime(10, 15));
    forward.forwardedFrom = ForwardedFrom{QStringLiteral("City Trains"), std::nullopt, QStringLiteral("!trains:vantor.chat")};
    list.addMessage({forward}, RunFlags{true, true, true});
    ChatMessage link = sampleMessage(QStringLiteral("Me"), QStringLiteral("https://example.org/coast-line"), true, QTime(10, 20));
    link.linkPreview = LinkPreview{};
    link.linkPreview->url = QStringLiteral("https://example.org/coast-line");
    link.linkPreview->siteName = QStringLiteral("Example Rail");
    link.linkPreview->title = QStringLiteral("The coast line");
    link.linkPreview->description = QStringLiteral("Seventy kilometres of sea views between the two old harbour towns.");
    list.addMessage({link}, RunFlags{});
    ChatMessage file = sampleMessage(QStringLiteral("Bob"), QString(), false, QTime(10, 31));
    file.kind = MessageKind::file;
    file.attachment = Attachment{};
    file.attachment->name = QStringLiteral("tickets-march.pdf");
    file.attachment->size = 482133;
    list.addMessage({file}, RunFlags{true, false, true});
    ChatMessage voice = sampleMessage(QStringLiteral("Bob"), QString(), false, QTime(10, 32));
    voice.kind = MessageKind::voice;
    voice.attachment = Attachment{};
    voice.attachment->duration = std::chrono::milliseconds(14000);
    // The product of sine and cosine stays within -1 and 1, so the samples lie between 32 and 992.
    // The first is 512 and the second is 719.
    for (int i = 0; i < 64; ++i)
        voice.attachment->waveform.push_back(int(512 + 480 * std::sin(i * 0.45) * std::cos(i * 0.13)));
    list.addMessage({voice}, RunFlags{false, true, true});
    list.addMessage({samplePhoto(true, 1600, 1067, QTime(10, 40))}, RunFlags{});
    ChatMessage sticker = sampleMessage(QStringLiteral("Ann"), QString(), false, QTime(10, 41));
    sticker.kind = MessageKind::sticker;
    sticker.attachment = Attachment{};
    sticker.attachment->width = 512;
    sticker.attachment->height = 512;
    list.addMessage({sticker}, RunFlags{true, true, true});
    // Without a bubble a reply keeps its quote on a pill beside the sticker,
    // and custom emoji alone show large.
    ChatMessage answer = sampleMessage(QStringLiteral("Me"), QString(), true, QTime(10, 42));
    answer.kind = MessageKind::sticker;
    answer.attachment = sticker.attachment;
    answer.replyTo = ReplyPreview{};
    // The sticker was copied when it was added, so its generated id is still here to point the
    // reply at the row above.
    answer.replyTo->eventId = sticker.id;
    answer.replyTo->senderName = QStringLiteral("Ann");
    answer.replyTo->kind = MessageKind::sticker;
    answer.replyTo->text = QStringLiteral("Sticker");
    list.addMessage({answer}, RunFlags{});
    // The message has two forms: the text holds three plain emoji, and the html holds three images
    // with the same emoji as their alt text.
    ChatMessage custom = sampleMessage(QStringLiteral("Ann"), QString::fromUtf8("🙂🙂🙂"), false, QTime(10, 43));
    custom.html = QStringLiteral("<img data-mx-emoticon src=\"mxc://vantor.chat/e1\" alt=\"🙂\">"
                                 "<img data-mx-emoticon src=\"mxc://vantor.chat/e2\" alt=\"🙂\">"
                                 "<img data-mx-emoticon src=\"mxc://vantor.chat/e3\" alt=\"🙂\">");
    list.addMessage({custom}, RunFlags{true, true, true});
}

// Adds nine albums, with 2 to 10 pictures. Even counts are own messages and odd counts are from
// the other side. One addMessage call with several messages makes one album.
inline void fillAlbums(bubble::BubbleListView& list) {
    // The index (i + n) % 5 starts each album at a different shape from the one before: with n = 2
    // the first two are 1200 by 1200 and 2000 by 800. From five pictures up, an album contains all
    // the shapes.
    const int sizes[][2] = {{1600, 1200}, {900, 1600}, {1200, 1200}, {2000, 800}, {1000, 1400}};
    for (int n = 2; n <= 10; ++n) {
        std::vector<ChatMessage> items;
        for (int i = 0; i < n; ++i)
            items.push_back(samplePhoto(n % 2 == 0, sizes[(i + n) % 5][0], sizes[(i + n) % 5][1], QTime(11, n)));
        list.addMessage(std::move(items), bubble::RunFlags{});
    }
}

// Media bodies: a video, GIFs waiting and playing, a picture on its way, a
// covered picture, voice notes with the transcription and speed buttons.
inline void fillMedia(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    // The rows come first, and the states set at the end then pick some of them out by id. A row
    // whose id is changed here must be changed in the callbacks too, or it falls back to having no
    // state.
    list.addDate(QStringLiteral("6 March"));
    ChatMessage video = samplePhoto(true, 1280, 720, QTime(12, 1));
    video.kind = MessageKind::video;
    video.attachment->duration = std::chrono::milliseconds(75000);
    list.addMessage({video}, RunFlags{});
    // Keeps its generated id, so the frames callback has nothing for it and it stays a waiting
    // GIF.
    ChatMessage waiting = samplePhoto(false, 480, 270, QTime(12, 2));
    waiting.kind = MessageKind::gif;
    list.addMessage({waiting}, RunFlags{true, false, true});
    ChatMessage playing = samplePhoto(false, 480, 360, QTime(12, 3));
    playing.id = QStringLiteral("$gif-playing");
    playing.kind = MessageKind::gif;
    list.addMessage({playing}, RunFlags{false, true, true});
    ChatMessage fetching = samplePhoto(true, 1200, 900, QTime(12, 4));
    fetching.id = QStringLiteral("$fetching");
    list.addMessage({fetching}, RunFlags{true, false, false});
    ChatMessage covered = samplePhoto(true, 1000, 1000, QTime(12, 5));
    covered.attachment->spoiler = true;
    covered.text = QStringLiteral("Guess where I am");
    list.addMessage({covered}, RunFlags{false, true, false});
    // An Instagram reel the bridge has not fetched: its still with the load button.
    ChatMessage reel = samplePhoto(false, 720, 1280, QTime(12, 5));
    reel.id = QStringLiteral("$reel");
    reel.unresolvedReel = true;
    list.addMessage({reel}, RunFlags{});
    ChatMessage voice = sampleMessage(QStringLiteral("Bob"), QString(), false, QTime(12, 6));
    voice.id = QStringLiteral("$voice-playing");
    voice.kind = MessageKind::voice;
    voice.attachment = Attachment{};
    voice.attachment->duration = std::chrono::milliseconds(23000);
    for (int i = 0; i < 64; ++i)
        voice.attachment->waveform.push_back(int(512 + 480 * std::sin(i * 0.3) * std::cos(i * 0.21)));
    list.addMessage({voice}, RunFlags{true, true, true});
    // Copies the playing note with its waveform and length. The new id is essential: with the old
    // one the voice callback would report this row as playing too.
    ChatMessage own = voice;
    own.id = QStringLiteral("$voice-sending");
    own.isMine = true;
    own.status = MessageStatus::sending;
    list.addMessage({own}, RunFlags{});
    std::vector<ChatMessage> album{samplePhoto(true, 1600, 1200, QTime(12, 8)), samplePhoto(true, 900, 1600, QTime(12, 8))};
    // The items are edited before the move below; after it the vector must not be relied on to
    // hold them.
    album[0].kind = MessageKind::video;
    album[0].attachment->duration = std::chrono::milliseconds(9000);
    album[1].kind = MessageKind::gif;
    list.addMessage(std::move(album), RunFlags{});

    bubble::MediaStates states;
    states.autoplayGifs = false;
    // A constant instead of a running time, so the covered picture comes out the same each time.
    states.dustTime = 1.5;
    states.progress = [](const QString& id) -> std::optional<double> {
        // The explicit optional gives both branches a common type; a bare 0.35 beside nullopt
        // would not compile.
        return id == u"$fetching" ? std::optional<double>(0.35) : std::nullopt;
    };
    states.frames = [](const QString& id, QSize size) -> std::optional<QImage> {
        if (id != u"$gif-playing")
            return std::nullopt;
        // The picture is made from a constant word instead of the row's id, so the frame gets its
        // colours from a different hash than the row's still picture.
        return samplePicture(QStringLiteral("frame"), size);
    };
    list.setMediaStates(std::move(states));
    bubble::VoiceStates voices;
    voices.of = [](const QString& id) -> std::optional<bubble::VoiceRowState> {
        if (id != u"$voice-playing") return std::nullopt;
        // Nine seconds into a note of 23, so about 39 percent has been played.
        return bubble::VoiceRowState{true, false, std::nullopt, std::chrono::milliseconds(9000), std::nullopt};
    };
    voices.voiceSpeed = 1.5;
    list.setVoiceStates(std::move(voices));
}

// Voice notes and music as they play: a note playing at 1.5X, one paused,
// one whose file is on its way, one idle; a track idle, one playing with its
// seek bar, one being fetched.
inline void fillVoice(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    using bubble::VoiceRowState;
    using std::chrono::milliseconds;
    list.addDate(QStringLiteral("7 March"));
    // The length also shifts the phase of the wave, which gives each note its own outline: the
    // first sample is 105 for 23 seconds and 435 for 41 seconds.
    auto note = [](const QString& id, bool mine, int seconds, QTime at) {
        ChatMessage m = sampleMessage(QStringLiteral("Bob"), QString(), mine, at);
        m.id = id;
        m.kind = MessageKind::voice;
        m.attachment = Attachment{};
        m.attachment->duration = milliseconds(seconds * 1000);
        for (int i = 0; i < 60; ++i)
            m.attachment->waveform.push_back(int(512 + 480 * std::sin(i * 0.37 + seconds) * std::cos(i * 0.17)));
        return m;
    };
    list.addMessage({note(QStringLiteral("$v-playing"), false, 23, QTime(9, 1))}, RunFlags{true, false, true});
    list.addMessage({note(QStringLiteral("$v-paused"), false, 41, QTime(9, 2))}, RunFlags{false, false, true});
    list.addMessage({note(QStringLiteral("$v-loading"), false, 8, QTime(9, 3))}, RunFlags{false, true, true});
    list.addMessage({note(QStringLiteral("$v-idle"), true, 12, QTime(9, 4))}, RunFlags{});
    auto track = [](const QString& id, bool mine, const QString& name, int seconds, QTime at) {
        ChatMessage m = sampleMessage(QStringLiteral("Bob"), QString(), mine, at);
        m.id = id;
        m.kind = MessageKind::audio;
        m.attachment = Attachment{};
        m.attachment->name = name;
        // Size follows length at 16000 bytes a second, so 214 seconds give 3424000 bytes. The cast
        // comes first so that the product is worked out in 64 bits.
        m.attachment->size = std::int64_t(seconds) * 16000;
        m.attachment->duration = milliseconds(seconds * 1000);
        return m;
    };
    list.addMessage({track(QStringLiteral("$m-idle"), false, QStringLiteral("Morning Walk.mp3"), 214, QTime(9, 5))},
                    RunFlags{true, false, true});
    list.addMessage({track(QStringLiteral("$m-playing"), false, QStringLiteral("Harbour Lights (live at the pier).ogg"),
                           187, QTime(9, 6))},
                    RunFlags{false, true, true});
    list.addMessage({track(QStringLiteral("$m-loading"), true, QStringLiteral("Demo take 3.flac"), 95, QTime(9, 7))},
                    RunFlags{});
    bubble::VoiceStates voices;
    // The first flag marks a row as playing and the second as loading, followed by the fetched
    // share, the position and the length. Rows not named here get no state at all, which is how
    // the idle note and track are shown.
    voices.of = [](const QString& id) -> std::optional<VoiceRowState> {
        if (id == u"$v-playing") return VoiceRowState{true, false, std::nullopt, milliseconds(9200), std::nullopt};
        // Paused differs from idle by having a state: both flags are false, but the position is
        // kept at 30.5 of 41 seconds.
        if (id == u"$v-paused") return VoiceRowState{false, false, std::nullopt, milliseconds(30500), std::nullopt};
        if (id == u"$v-loading") return VoiceRowState{false, true, std::nullopt, milliseconds(0), std::nullopt};
        // The length given here equals the 187 seconds in the track's attachment; the two need to
        // change together. The position is about 38 percent of it.
        if (id == u"$m-playing") return VoiceRowState{true, false, std::nullopt, milliseconds(71000), milliseconds(187000)};
        // A known share of 0.4, whereas the loading voice note above leaves its share empty.
        if (id == u"$m-loading") return VoiceRowState{false, true, 0.4, milliseconds(0), std::nullopt};
        return std::nullopt;
    };
    voices.voiceSpeed = 1.5;
    voices.spin = 0.2;
    list.setVoiceStates(std::move(voices));
}

// Transfers: a file fetched to be opened (the ring in its disc), a file and
// a picture on their way up (the upload rings, the bytes sent so far), and a
// GIF fetched with its ring.
inline void fillTransfers(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    list.addDate(QStringLiteral("7 March"));
    ChatMessage fetched = sampleMessage(QStringLiteral("Ann"), QString(), false, QTime(14, 1));
    fetched.id = QStringLiteral("$file-fetching");
    fetched.kind = MessageKind::file;
    fetched.attachment = Attachment{};
    fetched.attachment->name = QStringLiteral("Quarterly report.pdf");
    fetched.attachment->size = 3 * 1024 * 1024;
    list.addMessage({fetched}, RunFlags{true, true, true});
    // Keeps the kind, the time and the 3 MiB size of the fetched file. Without its own id the
    // callback below would also give this upload the download's 0.3.
    ChatMessage sending = fetched;
    sending.id = QStringLiteral("$file-sending");
    sending.isMine = true;
    sending.status = MessageStatus::sending;
    sending.attachment->name = QStringLiteral("Holiday plans.docx");
    // Uploads carry their progress in the message itself, while downloads are asked for by id
    // through states.progress. Here 0.4 of 3 MiB is about 1.2 MiB sent.
    sending.progress = UploadProgress{0.4, std::nullopt};
    list.addMessage({sending}, RunFlags{});
    ChatMessage picture = samplePhoto(true, 1200, 900, QTime(14, 2));
    picture.id = QStringLiteral("$picture-sending");
    picture.status = MessageStatus::sending;
    picture.progress = UploadProgress{0.65, std::nullopt};
    list.addMessage({picture}, RunFlags{});
    ChatMessage gif = samplePhoto(false, 480, 270, QTime(14, 3));
    gif.id = QStringLiteral("$gif-fetching");
    gif.kind = MessageKind::gif;
    list.addMessage({gif}, RunFlags{true, true, true});

    bubble::MediaStates states;
    states.progress = [](const QString& id) -> std::optional<double> {
        if (id == u"$file-fetching") return 0.3;
        if (id == u"$gif-fetching") return 0.55;
        return std::nullopt;
    };
    list.setMediaStates(std::move(states));
}

// Adds no messages. The wrapper gives the empty state the same signature as the other fills, so
// bubbleSheet can take it.
inline void fillSaved(bubble::BubbleListView& list) { list.addSavedEmpty(); }

// A sheet of rows under the theme, as tall as its rows.
// A Telegram channel's posts with their view counts and signatures; one
// edited, one with a picture, one seen a million times.
inline void fillChannel(bubble::BubbleListView& list) {
    using bubble::RunFlags;
    // The four posts form one run: the first opens it, the last closes it and the two between do
    // neither. The third flag stays false throughout, unlike in the runs of other people's
    // messages above.
    list.addDate(QStringLiteral("8 March"));
    ChatMessage first = sampleMessage(QStringLiteral("Harbour News"),
                                      QStringLiteral("The ferry to the islands runs every hour from today."), false,
                                      QTime(8, 0));
    first.id = QStringLiteral("$post-news");
    // The signature is separate from the sender, which stays the channel's name. Posts without an
    // author show the unsigned case.
    first.author = QStringLiteral("Maria Lopez");
    list.addMessage({first}, RunFlags{true, false, false});
    ChatMessage edited = sampleMessage(QStringLiteral("Harbour News"),
                                       QStringLiteral("Correction: the last ferry leaves at 21:30."), false,
                                       QTime(8, 20));
    edited.id = QStringLiteral("$post-edited");
    edited.isEdited = true;
    edited.author = QStringLiteral("Maria Lopez");
    list.addMessage({edited}, RunFlags{false, false, false});
    ChatMessage picture = samplePhoto(false, 1200, 800, QTime(9, 5));
    picture.id = QStringLiteral("$post-photo");
    picture.text = QStringLiteral("Sunrise at the pier");
    list.addMessage({picture}, RunFlags{false, false, false});
    ChatMessage popular = sampleMessage(QStringLiteral("Harbour News"), QStringLiteral("Festival tonight!"), false,
                                        QTime(10, 0));
    popular.id = QStringLiteral("$post-popular");
    list.addMessage({popular}, RunFlags{false, true, false});
    list.setPostViews([](const QString& id) -> std::optional<std::int64_t> {
        if (id == u"$post-news") return 1234;
        // Zero is a known count and differs from nullopt, which means that there is no count for
        // the row.
        if (id == u"$post-edited") return 0;
        if (id == u"$post-photo") return 58000;
        if (id == u"$post-popular") return 1250000;
        return std::nullopt;
    });
}

// The caller owns the returned widget, and the list goes with it as its child. The fill is a plain
// function pointer, so a lambda with captures cannot be passed. The height only feeds the list's
// window size; the sheet's own height comes from the rows.
inline std::unique_ptr<QWidget> bubbleSheet(const Theme& theme, int width, int height,
                                            void (*fill)(bubble::BubbleListView&)) {
    // The scope is made first because the list is created under it and so stands inside the theme.
    auto scope = std::make_unique<ThemeScope>(theme);
    auto* layout = new QHBoxLayout(scope.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new bubble::BubbleListView(scope.get());
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No frame: the sheet is exactly as tall as its rows plus a margin below the last.
    list->setFrameShape(QFrame::NoFrame);
    list->setWindowSize(QSizeF(width, height));
    list->setPictures(samplePicture);
    fill(*list);
    layout->addWidget(list);
    // Measured only after the fill, when the rows exist. Rounding up keeps a fraction of a pixel
    // from being cut off the last row.
    const int content = int(std::ceil(list->contentHeight(width)));
    // Content of 641 gives a height of 653, while content of 150 gives 162 and is raised to 200.
    scope->resize(width, std::max(content + 12, 200));
    return scope;
}

} // namespace tolm::screens
