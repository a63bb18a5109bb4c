// The operations of the FTP client in flight and the loop that runs them together on the
// caller's thread. Each operation is one transfer of a connection's easy handle on the multi
// handle that keeps that connection; several connections are run side by side by waiting on
// the sockets of all their multi handles at once.
//
// With a fast server, curl_easy_perform (7.88) sleeps a whole second before most transfers:
// when the passive-mode reply is read together with the command, curl has no socket to wait
// on until it starts the data connection, and waits for its one-second tick. Here that wait
// is cut to a millisecond. Internal to the platform layer.
#pragma once

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <vector>

namespace platform::detail {

// One transfer: an easy handle run on the multi handle of its connection. The pump owns it
// from its start until its end has been reported.
class Operation {
 public:
  Operation(CURLM* multi, CURL* easy) : m_multi(multi), m_easy(easy) {}
  virtual ~Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  CURLM* Multi() const { return m_multi; }
  CURL* Easy() const { return m_easy; }

  // Called once, on the pump's Run, after the transfer has ended and its easy handle is off
  // the multi handle again. May start further operations on the same pump.
  virtual void Finish(CURLcode result) = 0;
  // A stop was asked for. True: the operation is to end at once (result
  // CURLE_ABORTED_BY_CALLBACK); false: it ends on its own.
  virtual bool Stop() { return false; }
  // Called before each step of the transfer, outside curl's callbacks.
  virtual void BeforeStep() {}
  // A socket the operation waits on for reading itself (curl then waits on none of this
  // transfer's), or CURL_SOCKET_BAD.
  virtual curl_socket_t OwnSocket() const { return CURL_SOCKET_BAD; }

 private:
  friend class MultiPump;
  CURLM* m_multi;
  CURL* m_easy;
  int m_idleRounds = 0;  // waits in a row without a socket to wait on
};

class MultiPump {
 public:
  MultiPump() = default;
  // Operations still in flight are dropped without their Finish.
  ~MultiPump();
  MultiPump(const MultiPump&) = delete;
  MultiPump& operator=(const MultiPump&) = delete;

  // Adds the operation's easy handle to its multi handle; it runs from the next Run on.
  void Start(std::unique_ptr<Operation> operation);
  // Takes an operation that ends before it starts: its Finish comes on the next Run.
  void StartEnded(std::unique_ptr<Operation> operation, CURLcode result);
  // Drops an operation of this pump that has not been finished, without its Finish.
  void Cancel(Operation* operation);
  // Asks one running operation, or every one, to stop (Operation::Stop).
  void Stop(Operation* operation);
  void StopAll();

  // Runs the operations until at least one has ended, then calls Finish of every one that
  // has, in the order they ended; or returns after `milliseconds` without any. Returns how
  // many were finished; 0 at once when nothing is in flight. Finish must not call Run.
  int Run(int milliseconds);
  // Runs until every operation has been finished.
  void RunAll();
  // Operations started and not yet finished.
  int InFlight() const { return static_cast<int>(m_running.size() + m_ended.size()); }

 private:
  struct Ended {
    std::unique_ptr<Operation> operation;
    CURLcode result;
  };

  void PerformAll();
  void End(Operation* operation, CURLcode result);
  int FinishEnded();
  void Wait(int milliseconds);

  std::vector<std::unique_ptr<Operation>> m_running;
  std::deque<Ended> m_ended;
};

}  // namespace platform::detail
