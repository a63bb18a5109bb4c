// One operation run to its end on a pump of its own.
#include "platform/ftp/ftp_runner.h"

#include <optional>

#include "platform/ftp/ftp_pump.h"

namespace platform::detail {
namespace {

// Keeps the result where the caller waits for it.
class WholeTransfer final : public Operation {
 public:
  WholeTransfer(CURLM* multi, CURL* easy, std::optional<CURLcode>& result)
      : Operation(multi, easy), m_result(result) {}
  void Finish(CURLcode result) override { m_result = result; }

 private:
  std::optional<CURLcode>& m_result;
};

}  // namespace

CURLcode RunTransfer(CURLM* multi, CURL* easy) {
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  std::optional<CURLcode> result;
  MultiPump pump;
  pump.Start(std::make_unique<WholeTransfer>(multi, easy, result));
  pump.RunAll();
  return *result;
}

}  // namespace platform::detail
