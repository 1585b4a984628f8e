#pragma once
// A JSON request whose body keeps its keys in the order written, for bodies
// whose order is fixed (pushers, push rules, call events).

#include "matrix_client/api.h"

#include <QCoroTask>
#include <nlohmann/json.hpp>

namespace tolm::mx {

// As MatrixApi::request, with an ordered body.
QCoro::Task<nlohmann::json> requestOrdered(MatrixApi& api, QByteArray method, ApiPath path,
                                           Query query, nlohmann::ordered_json body,
                                           RequestOptions options = {});

// The JSON body of an answer: an empty body gives an empty object; a body
// that is not JSON throws MatrixException (malformed).
nlohmann::json parseAnswer(const HttpResponse& response);

} // namespace tolm::mx
