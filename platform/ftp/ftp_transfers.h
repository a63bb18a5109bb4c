// The FTP operations a caller runs side by side on its own thread: uploads begun with
// CFtpConnection::BeginPutFile (one per connection at a time) and extra connections begun
// with CInternetSession::BeginExtraConnection, on as many connections as the caller holds.
// Nothing moves between two calls of Run; each Run moves every operation in flight, calls
// the progress functions while it waits (at least once a second per upload) and the
// completion of each operation that has ended.
//
//   FtpTransfers transfers;
//   first->BeginPutFile(transfers, path, "/pub/site", "a.html", progress, done);
//   session.BeginExtraConnection(*first, transfers, ready);
//   while (transfers.InFlight() > 0) transfers.Run(100);  // and repaint in between
//
// Completions may begin further operations and stop; they must not call Run. Progress
// functions may only stop. The synchronous calls of an idle connection (CreateDirectory,
// SetCurrentDirectory, PutFile, ...) run that connection alone: the uploads of the others
// wait meanwhile. A connection may be destroyed while its upload is in flight (not from a
// callback of that upload): the upload is dropped without a completion, and so are those
// still in flight when the FtpTransfers goes; a connection whose upload was dropped half-way
// has lost its control connection.
//
// Over TLS (or through a proxy, or in active mode) curl itself waits for the server's reply
// to each finished file, and over TLS for the handshake of each data connection, in blocking
// calls: the other uploads stand still meanwhile, for about a round trip per file.
#pragma once

#include <memory>

namespace platform {

namespace detail {
class MultiPump;
}

class FtpTransfers {
 public:
  FtpTransfers();
  ~FtpTransfers();
  FtpTransfers(const FtpTransfers&) = delete;
  FtpTransfers& operator=(const FtpTransfers&) = delete;

  // Runs the operations in flight until at least one has ended (its completion called, with
  // those of every other that has ended by then) or `milliseconds` have passed. Returns how
  // many ended; 0 at once when none is in flight.
  int Run(int milliseconds);
  // Operations begun whose completion has not been called yet.
  int InFlight() const;
  // Stops every upload in flight as CFtpConnection::Stop stops its connection's, and ends
  // every extra connection still logging in (its completion gets none).
  void Stop();

  // The loop itself, for the connections (internal to the platform layer).
  detail::MultiPump& Pump() { return *m_pump; }

 private:
  std::unique_ptr<detail::MultiPump> m_pump;
};

}  // namespace platform
