// Running the FTP client's operations: curl_multi_perform on each multi handle in flight, and
// one poll() over the sockets of all of them in between.
#include "platform/ftp/ftp_pump.h"

#include <poll.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform::detail {
namespace {

// Long enough not to spin, short enough for the progress functions and the time limits,
// which curl checks each time it runs a transfer.
constexpr int kTickMilliseconds = 1000;

// Adds the sockets `multi` waits on to `sockets`; false when it waits on none.
bool AddSockets(CURLM* multi, std::vector<pollfd>& sockets) {
  fd_set read, write, error;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&error);
  int maxFd = -1;
  if (curl_multi_fdset(multi, &read, &write, &error, &maxFd) != CURLM_OK || maxFd < 0) {
    return false;
  }
  for (int fd = 0; fd <= maxFd; ++fd) {
    short events = 0;
    if (FD_ISSET(fd, &read)) events |= POLLIN;
    if (FD_ISSET(fd, &write)) events |= POLLOUT;
    if (FD_ISSET(fd, &error)) events |= POLLPRI;
    if (events != 0) sockets.push_back({fd, events, 0});
  }
  return true;
}

// One step of `operation`'s transfer; its result once it has ended.
std::optional<CURLcode> Perform(const Operation& operation) {
  int running = 0;
  if (curl_multi_perform(operation.Multi(), &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(operation.Multi(), &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == operation.Easy()) {
      return message->data.result;
    }
  }
  if (running == 0) return CURLE_FAILED_INIT;  // ended without a result: should not happen
  return std::nullopt;
}

template <typename List, typename Predicate>
auto FindIn(List& list, Predicate isIt) {
  return std::find_if(list.begin(), list.end(), isIt);
}

}  // namespace

MultiPump::~MultiPump() {
  for (const auto& operation : m_running) {
    curl_multi_remove_handle(operation->Multi(), operation->Easy());
  }
}

void MultiPump::Start(std::unique_ptr<Operation> operation) {
  if (curl_multi_add_handle(operation->Multi(), operation->Easy()) != CURLM_OK) {
    StartEnded(std::move(operation), CURLE_OUT_OF_MEMORY);
    return;
  }
  m_running.push_back(std::move(operation));
}

void MultiPump::StartEnded(std::unique_ptr<Operation> operation, CURLcode result) {
  m_ended.push_back({std::move(operation), result});
}

void MultiPump::Cancel(Operation* operation) {
  const auto running = FindIn(m_running, [&](const auto& o) { return o.get() == operation; });
  if (running != m_running.end()) {
    curl_multi_remove_handle(operation->Multi(), operation->Easy());
    m_running.erase(running);
    return;
  }
  const auto ended = FindIn(m_ended, [&](const Ended& e) { return e.operation.get() == operation; });
  if (ended != m_ended.end()) m_ended.erase(ended);
}

void MultiPump::Stop(Operation* operation) {
  const auto running = FindIn(m_running, [&](const auto& o) { return o.get() == operation; });
  if (running != m_running.end() && operation->Stop()) End(operation, CURLE_ABORTED_BY_CALLBACK);
}

void MultiPump::StopAll() {
  std::vector<Operation*> running;
  for (const auto& operation : m_running) running.push_back(operation.get());
  for (Operation* operation : running) Stop(operation);
}

int MultiPump::Run(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!m_ended.empty()) return FinishEnded();
    PerformAll();
    if (!m_ended.empty()) return FinishEnded();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (m_running.empty() || left.count() <= 0) return 0;
    Wait(static_cast<int>(left.count()));
  }
}

void MultiPump::RunAll() {
  while (InFlight() > 0) Run(kTickMilliseconds);
}

// Each operation is looked up again before it runs: a progress function may stop (and so
// end) another one.
void MultiPump::PerformAll() {
  std::vector<Operation*> running;
  for (const auto& operation : m_running) running.push_back(operation.get());
  for (Operation* operation : running) {
    if (FindIn(m_running, [&](const auto& o) { return o.get() == operation; }) ==
        m_running.end()) {
      continue;
    }
    operation->BeforeStep();
    if (const std::optional<CURLcode> result = Perform(*operation)) End(operation, *result);
  }
}

void MultiPump::End(Operation* operation, CURLcode result) {
  const auto running = FindIn(m_running, [&](const auto& o) { return o.get() == operation; });
  curl_multi_remove_handle(operation->Multi(), operation->Easy());
  m_ended.push_back({std::move(*running), result});
  m_running.erase(running);
}

// Each one leaves the list before its Finish, which may start, stop or cancel others.
int MultiPump::FinishEnded() {
  int finished = 0;
  while (!m_ended.empty()) {
    Ended ended = std::move(m_ended.front());
    m_ended.pop_front();
    ++finished;
    ended.operation->Finish(ended.result);
  }
  return finished;
}

// Without a socket to wait on, curl opens one as soon as it runs again: run it at once, and
// should that not help (a timer of its own), a millisecond later, so that nothing spins.
void MultiPump::Wait(int milliseconds) {
  std::vector<pollfd> sockets;
  long timeout = std::min(milliseconds, kTickMilliseconds);
  for (const auto& operation : m_running) {
    const curl_socket_t own = operation->OwnSocket();
    if (own != CURL_SOCKET_BAD) sockets.push_back({own, POLLIN, 0});
    if (AddSockets(operation->Multi(), sockets) || own != CURL_SOCKET_BAD) {
      operation->m_idleRounds = 0;
    } else {
      timeout = std::min(timeout, operation->m_idleRounds++ == 0 ? 0L : 1L);
    }
    long curlTimeout = -1;  // curl's own timers: time limits, the next step of a connect
    curl_multi_timeout(operation->Multi(), &curlTimeout);
    if (curlTimeout >= 0) timeout = std::min(timeout, curlTimeout);
  }
  if (timeout > 0) ::poll(sockets.data(), sockets.size(), static_cast<int>(timeout));
}

}  // namespace platform::detail
