// The connections of an upload that sends several files at once: the main connection, which
// also carries the folder commands, and up to kMaxConnections - 1 extra ones, opened one at a
// time while a file waits and every connection is busy, with the same credentials and the
// key trusted for the main one. A server that refuses an extra connection is not asked for
// another during the upload, and the refusal is no failure of the upload. Everything runs on
// the window's thread: waiting runs the transfers in flight and lets the window paint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ftp/ftp_session.h"
#include "platform/ftp/ftp_transfers.h"
#include "upload/upload_view.h"

class ConnectionPool {
 public:
  static constexpr int kMaxConnections = 4;

  // `main` is the upload's connection, which the pool may replace (see MainReady).
  ConnectionPool(platform::CInternetSession& session,
                 std::unique_ptr<platform::CFtpConnection>& main, UploadView& view);
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  platform::FtpTransfers& Transfers() { return m_transfers; }

  // An open connection with no upload in flight, extra ones first (the main one stays free
  // for the folder commands when it can); waits for one, opening an extra connection when
  // every one is busy. Null when no connection is open any more.
  platform::CFtpConnection* IdleConnection();
  // Waits until the main connection has no upload in flight. A main connection that was lost
  // is replaced by an open extra one, moved to the absolute remote `folder` (when not empty).
  // False when no connection is open.
  bool MainReady(const std::string& folder);
  // True while the main connection or an extra one is open.
  bool AnyOpen() const;
  // Runs the transfers until none is in flight.
  void WaitForAll();
  // Asks every upload in flight to stop.
  void Stop();
  // Ends the extra connections (the main one is the caller's), after WaitForAll.
  void CloseExtras();

 private:
  // One round of the transfers, then one of the window's painting.
  void RunOnce();
  void BeginExtraConnection();
  bool MayOpenMore() const;

  platform::CInternetSession& m_session;
  std::unique_ptr<platform::CFtpConnection>& m_main;
  UploadView& m_view;
  platform::FtpTransfers m_transfers;
  // Extra connections, and lost ones kept until the end: an upload's completion may still
  // refer to its connection.
  std::vector<std::unique_ptr<platform::CFtpConnection>> m_extras;
  int m_loginsPending = 0;
  bool m_extraRefused = false;  // the server refused an extra connection
};
