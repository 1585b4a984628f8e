#pragma once
// The send-files box: files dropped on a chat, pasted into it or picked for
// it wait here before they go. Pictures show as previews, other files (and
// every file sent as a document) as a row with its name and size; the user
// may add files, send several as one group, send pictures and videos as
// documents and write a caption. The answer is the choice, or none when the
// box was cancelled.
// Element keys: "send-files-box", "send-files-title", "send-files-rows",
// "send-files-row" (each file; its data holds the index), "send-files-grouped",
// "send-files-as-documents", "send-files-caption", "send-files-add",
// "send-files-cancel", "send-files-send", "send-files-edit" (a picture's
// pencil, which opens the photo editor on it).

#include "base/task_scope.h"
#include "widgets/dialogs.h"
#include "widgets/photo_openers.h"

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace tolm {

class AppLocalizations;
class DialogButton;
class Worker;

// A file from the desktop: dropped, pasted or picked.
struct DesktopFile {
    QString path;
    QString name;
    std::optional<qint64> size;  // none when the file does not exist
    bool isImage() const;        // an image other than a GIF
    bool isVideo() const;
    static DesktopFile of(const QString& path);
    bool operator==(const DesktopFile&) const = default;
};

// The send-files box's answer.
struct SendFilesChoice {
    std::vector<DesktopFile> files;
    bool group = false;
    bool asDocuments = false;
    QString caption;
};

// The box's title for these files.
QString sendFilesTitle(const AppLocalizations& l10n, const std::vector<DesktopFile>& files, bool asDocuments);

class SendFilesBox : public ThemedDialog {
    Q_OBJECT
public:
    using PickFiles = std::function<QCoro::Task<QStringList>()>;
    SendFilesBox(std::vector<DesktopFile> files, bool asDocuments, QString caption, PickFiles pick,
                 QWidget* parent = nullptr);
    ~SendFilesBox() override;

    static constexpr int kPreviewDecodeWidth = 640;

    const std::vector<DesktopFile>& files() const { return files_; }
    const std::optional<SendFilesChoice>& result() const { return result_; }
    // Whether file i shows as a picture preview now (else as a file row).
    bool showsPreview(std::size_t i) const;
    // The decoded preview of a file, once it came (none: not yet, or unreadable).
    std::optional<QImage> preview(const QString& path) const;
    bool previewsPending() const { return !decoding_.empty(); }
    // Blocks until the decodes given so far ran (their answers then arrive
    // on the event loop).
    void waitForDecodes();

    void add();
    void send();
    // Opens the photo editor on file i; an edited photo takes its place.
    void edit(std::size_t i);
    bool canEdit() const { return bool(editor_); }
    void setEditor(PhotoEditorOpener editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void fitCaption();
    // The file list's height: its rows up to 320, less what the box would
    // stand past the window it opens over.
    void fitToWindow();
    void decodePreviews();

    std::vector<DesktopFile> files_;
    PickFiles pick_;
    PhotoEditorOpener editor_;
    std::optional<SendFilesChoice> result_;
    std::map<QString, QImage> previews_;  // by path; a null image: unreadable
    std::map<QString, bool> decoding_;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
    int rowsHeight_ = 0;  // the rows and their gaps, window pixels
    QWidget* scroller_ = nullptr;
    QCheckBox* grouped_ = nullptr;
    QCheckBox* asDocuments_ = nullptr;
    QPlainTextEdit* caption_ = nullptr;
    std::unique_ptr<Worker> worker_;
    TaskScope tasks_;
};

// Opens the box over parent and waits; none when cancelled.
QCoro::Task<std::optional<SendFilesChoice>> showSendFilesBox(QWidget* parent, std::vector<DesktopFile> files,
                                                             bool asDocuments, QString caption,
                                                             SendFilesBox::PickFiles pick,
                                                             PhotoEditorOpener editor = {});

} // namespace tolm
