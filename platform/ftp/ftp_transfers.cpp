// The caller's handle on the FTP operations in flight: the operations' loop behind it.
#include "platform/ftp/ftp_transfers.h"

#include "platform/ftp/ftp_pump.h"

namespace platform {

FtpTransfers::FtpTransfers() : m_pump(std::make_unique<detail::MultiPump>()) {}

FtpTransfers::~FtpTransfers() = default;

int FtpTransfers::Run(int milliseconds) {
  return m_pump->Run(milliseconds);
}

int FtpTransfers::InFlight() const {
  return m_pump->InFlight();
}

void FtpTransfers::Stop() {
  m_pump->StopAll();
}

}  // namespace platform
