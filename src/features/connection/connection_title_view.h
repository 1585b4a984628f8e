#pragma once
// The title a header shows: its own wordmark while connected, else the
// connection state with its animated ellipsis, swapped with the title
// overlay's cross-fade. A tap asks for the connection screen.
// Element keys: "connection-title" (the view), "wordmark", and
// "connection-" + the state's name for the state titles.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/watched.h"
#include "content/model_enums.h"
#include "widgets/theme/theme_text.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tolm {

class ProviderContainer;
class TitleOverlaySwitcher;

class ConnectionTitleView : public QWidget {
    Q_OBJECT
public:
    // Makes the wordmark anew for each change (the switcher owns what it shows).
    using Wordmark = std::function<QWidget*()>;

    struct Uses {
        Watched<AsyncValue<ConnectionStatus>> status;  // the service's connection
    };

    ConnectionTitleView(Uses uses, Wordmark wordmark, TextStyle style, QWidget* parent = nullptr);
    ~ConnectionTitleView() override;

    TitleOverlaySwitcher* switcher() const { return switcher_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void show(std::optional<ConnectionStatus> status, bool known);

    Wordmark wordmark_;
    TextStyle style_;
    TitleOverlaySwitcher* switcher_ = nullptr;
    std::optional<ConnectionStatus> status_;
    bool known_ = false;
    Subscription subscription_;
};

ConnectionTitleView::Uses connectionTitleUses(ProviderContainer& container);

} // namespace tolm
