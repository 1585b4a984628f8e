/*
 * Lists a chat's rates calls in one macro: a feed to watch whose widget may be none, a refresh
 * that returns no data itself, and a coin's history over a range.
 */
#pragma once
// The rates widget of a chat.

#include "data/chat_service_core.h"
#include "data/rates.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolm {

#define TOLM_WIDGET_OPS(OP) \
    OP(empty, watchRatesWidget, (QString chatId), FeedPtr<std::optional<RatesWidget>>) \
    OP(fails, refreshRatesWidget, (QString chatId), QCoro::Task<void>) \
    OP(fails, rateHistory, (QString chatId, QString coin, RateRange range), QCoro::Task<RateHistory>)

TOLM_CHAT_GROUP_INTERFACE(Widget, TOLM_WIDGET_OPS)

} // namespace tolm
