/*
 * Fills HttpResponse values from a status or a failure, and turns outcomes into readable text.
 */
#include "platform/http/transport.h"

#include <utility>

namespace platform {

const char* HttpOutcomeName(HttpOutcome outcome) {
  switch (outcome) {
    case HttpOutcome::Success:
      return "success";
    case HttpOutcome::ConnectionError:
      return "connection error";
    case HttpOutcome::ProtocolError:
      return "protocol error";
    case HttpOutcome::DataProcessingError:
      return "data processing error";
  }
  // Reached only by a value outside the enumerators; leaving out `default` lets the compiler warn
  // about a missing case.
  return "?";
}

HttpResponse HttpResponse::Answer(long status, std::string body) {
  HttpResponse response;
  // Status 399 gives Success with no error text, 400 gives ProtocolError with "HTTP/1.1 400"; the
  // body is kept in both cases.
  response.outcome = status >= 400 ? HttpOutcome::ProtocolError : HttpOutcome::Success;
  response.status = status;
  response.body = std::move(body);
  if (status >= 400) response.error = "HTTP/1.1 " + std::to_string(status);
  return response;
}

HttpResponse HttpResponse::Failure(HttpOutcome outcome, std::string error, long status) {
  HttpResponse response;
  response.outcome = outcome;
  response.status = status;
  response.error = std::move(error);
  return response;
}

}  // namespace platform
