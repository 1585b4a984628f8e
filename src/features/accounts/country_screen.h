#pragma once
// The country picker of the phone logins: a page with a search field over
// the list of countries (name and "+code" per row), searched by name or by
// calling code as the user types. It closes with the chosen country, or
// with none when the user goes back.

#include "base/feed.h"
#include "base/registry/async_value.h"
#include "base/registry/registry.h"
#include "base/registry/watched.h"
#include "data/countries.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace tolm {
class SearchPill;
}

namespace tolm::accounts {

// The painted list of countries: 50-px rows keyed "country-" + iso.
class CountryList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CountryList(QWidget* parent = nullptr);

    void setCountries(Countries countries, QString languageCode);
    const Countries& countries() const { return countries_; }
    void setOnChoose(std::function<void(const Country&)> onChoose) { onChoose_ = std::move(onChoose); }

    // The row's key ("country-RU"), and its box in the viewport (none when
    // the country is not listed).
    static QString keyOf(const Country& country);
    std::optional<QRect> rowRect(const QString& key) const;
    // The key of the row at a viewport point; empty when none is there.
    QString keyAt(const QPoint& point) const;
    // The row chosen by the arrow keys (-1: none).
    int current() const { return current_; }
    void setCurrent(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int indexAt(const QPoint& point) const;
    void updateScrollRange();
    Countries countries_;
    QString languageCode_;
    int current_ = -1;
    int pressed_ = -1;
    std::function<void(const Country&)> onChoose_;
};

class TelegramCountryScreen : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        // The countries' table as it loads.
        Watched<AsyncValue<Countries>> countries;
    };

    explicit TelegramCountryScreen(Uses uses, QWidget* parent = nullptr);
    ~TelegramCountryScreen() override;

    // Called once, with the chosen country or with none (back).
    void setOnClosed(std::function<void(std::optional<Country>)> onClosed) { onClosed_ = std::move(onClosed); }
    const QString& query() const { return query_; }
    // Fills the search field as if typed.
    void setQuery(const QString& query);
    CountryList* list() const { return list_; }
    SearchPill* search() const { return search_; }
    QToolButton* backButton() const { return back_; }
    // Whether "Nothing found" is shown in place of the list.
    bool showsNothingFound() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void close(std::optional<Country> country);
    QString languageCode() const;
    Countries all_;
    QString query_;
    CountryList* list_;
    QWidget* nothing_;
    SearchPill* search_;
    QToolButton* back_;
    Subscription watch_;
    bool closed_ = false;
    std::function<void(std::optional<Country>)> onClosed_;
};

// The screen's uses as the container holds them.
TelegramCountryScreen::Uses countryScreenUses(ProviderContainer& container);

} // namespace tolm::accounts
