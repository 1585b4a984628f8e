#include "matrix_client/ordered_request.h"

#include "base/json_read.h"
#include "matrix_client/matrix_error.h"

namespace tolm::mx {

nlohmann::json parseAnswer(const HttpResponse& response) {
    if (response.body.trimmed().isEmpty())
        return nlohmann::json::object();
    auto parsed = json::parse(response.body);
    if (!parsed)
        throw MatrixException::malformed(QStringLiteral("The server's answer is not JSON"),
                                         response.status);
    return std::move(*parsed);
}

QCoro::Task<nlohmann::json> requestOrdered(MatrixApi& api, QByteArray method, ApiPath path,
                                           Query query, nlohmann::ordered_json body,
                                           RequestOptions options) {
    const HttpResponse response =
        co_await api.requestRaw(std::move(method), std::move(path), std::move(query),
                                QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)),
                                QByteArrayLiteral("application/json"), std::move(options));
    co_return parseAnswer(response);
}

} // namespace tolm::mx
