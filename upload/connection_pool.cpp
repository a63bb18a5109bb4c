// The connections of an upload that sends several files at once.
#include "upload/connection_pool.h"

#include <utility>

#include "upload/window_service.h"

namespace {

bool IsIdle(const platform::CFtpConnection* connection) {
  return connection != nullptr && connection->IsOpen() && !connection->IsBusy();
}

}  // namespace

ConnectionPool::ConnectionPool(platform::CInternetSession& session,
                               std::unique_ptr<platform::CFtpConnection>& main, UploadView& view)
    : m_session(session), m_main(main), m_view(view) {}

platform::CFtpConnection* ConnectionPool::IdleConnection() {
  for (;;) {
    for (const auto& extra : m_extras) {
      if (IsIdle(extra.get())) return extra.get();
    }
    if (IsIdle(m_main.get())) return m_main.get();
    if (!AnyOpen() && m_loginsPending == 0) return nullptr;
    if (MayOpenMore()) BeginExtraConnection();
    RunOnce();
  }
}

bool ConnectionPool::MainReady(const std::string& folder) {
  while (m_main && m_main->IsBusy()) RunOnce();
  if (m_main && m_main->IsOpen()) return true;
  for (;;) {
    for (auto& extra : m_extras) {
      if (!IsIdle(extra.get())) continue;
      std::swap(m_main, extra);  // the lost one stays with the extras until the end
      if (!folder.empty()) m_main->SetCurrentDirectory(folder);
      return true;
    }
    if (!AnyOpen() && m_loginsPending == 0) return false;
    RunOnce();
  }
}

bool ConnectionPool::AnyOpen() const {
  if (m_main && m_main->IsOpen()) return true;
  for (const auto& extra : m_extras) {
    if (extra->IsOpen()) return true;
  }
  return false;
}

void ConnectionPool::WaitForAll() {
  while (m_transfers.InFlight() > 0) RunOnce();
}

void ConnectionPool::Stop() {
  m_transfers.Stop();
}

void ConnectionPool::CloseExtras() {
  WaitForAll();
  for (auto& extra : m_extras) extra->Close();
  m_extras.clear();
  m_extraRefused = false;
}

void ConnectionPool::RunOnce() {
  m_transfers.Run(WindowService::kIntervalMs);
  WindowService(m_view).Tick();
}

// Only while the main connection is open: an extra one logs in as it did.
bool ConnectionPool::MayOpenMore() const {
  int open = 0;
  for (const auto& extra : m_extras) open += extra->IsOpen() ? 1 : 0;
  return !m_extraRefused && m_loginsPending == 0 && m_main && m_main->IsOpen() &&
         1 + open < kMaxConnections;
}

void ConnectionPool::BeginExtraConnection() {
  ++m_loginsPending;
  m_session.BeginExtraConnection(
      *m_main, m_transfers, [this](std::unique_ptr<platform::CFtpConnection> connection) {
        --m_loginsPending;
        if (connection) {
          m_extras.push_back(std::move(connection));
        } else {
          m_extraRefused = true;
        }
      });
}
