#pragma once
// The rates bot's side of the chat service for the rates views: histories
// answered when the test opens a range's gate (or at once), refreshes
// counted, the rates feed set by the test.

#include "data/chat_exception.h"
#include "data/ops/widget_ops.h"
#include "support/gate.h"
#include "support/not_built.h"

#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "widgets/link_opener.h"

namespace tolm::test {

class FakeRatesWidgets final : public WidgetOps {
public:
    FeedPtr<std::optional<RatesWidget>> watchRatesWidget(QString) override { return rates; }
    QCoro::Task<void> refreshRatesWidget(QString) override {
        ++refreshes;
        if (refreshFails) throw ChatException(ChatError::network);
        co_return;
    }
    QCoro::Task<RateHistory> rateHistory(QString, QString coin, RateRange range) override {
        asked.emplace_back(coin, range);
        if (auto gate = gates.find(range); gate != gates.end()) co_await gate->second;
        const auto it = histories.find(range);
        if (it == histories.end()) throw ChatException(ChatError::network);
        co_return it->second;
    }
    FeedPtr<std::optional<RatesWidget>> rates = std::make_shared<Feed<std::optional<RatesWidget>>>(std::nullopt);
    std::map<RateRange, RateHistory> histories;
    std::map<RateRange, Gate> gates;
    std::vector<std::pair<QString, RateRange>> asked;
    int refreshes = 0;
    bool refreshFails = false;
};

class FakeRatesService final : public NotBuiltChatService {
public:
    FakeRatesService() {
        Answers answers;
        answers.widgets = &widgets;
        answerWith(answers);
    }
    FakeRatesWidgets widgets;
};

class FakeRatesOpener final : public LinkOpener {
public:
    bool open(const QUrl& link) override {
        opened.push_back(link);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

} // namespace tolm::test
