#include "data/telegram/telegram_chat_info.h"

namespace tolm {

QString telegramSpacedNumber(std::int64_t n) {
    // Through the unsigned magnitude, so the smallest value keeps its digits.
    const bool negative = n < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const QString digits = QString::number(magnitude);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(QLatin1Char(' '));
        out.append(digits[i]);
    }
    if (negative) out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace tolm
