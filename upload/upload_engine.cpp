// The engine's connection to server entry 0 (with the questions about servers over TLS that
// no trusted certificate vouches for), a stop asked by the user, and how an upload ends.
#include "upload/upload_engine.h"

#include "config/trusted_keys.h"
#include "config/uploader_config.h"
#include "platform/dialog/message_box.h"
#include "upload/trust_texts.h"
#include "upload/upload_stats.h"
#include "upload/upload_texts.h"

namespace {

constexpr int kFtpPort = 21;

// Servers over TLS that no trusted certificate vouches for: the keys the user trusted, and
// the question about a new or changed key (No, the safer answer, is the default for a
// changed one). A trusted key is recorded before the connection goes on.
platform::ServerTrust AskingTrust() {
  return {[](const std::string& server) { return TrustedKey(TrustedKeysPath(), server); },
          [](const platform::TrustRequest& request) {
            const bool changed = !request.trustedKey.empty();
            const int answer =
                changed ? platform::AfxMessageBox(ChangedKeyQuestion(request),
                                                  platform::MB_YESNO | platform::MB_ICONWARNING |
                                                      platform::MB_DEFBUTTON2)
                        : platform::AfxMessageBox(TrustServerQuestion(request),
                                                  platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer != platform::IDYES) return false;
            TrustKey(TrustedKeysPath(), request.server, request.certificate.keyPin);
            return true;
          }};
}

}  // namespace

UploadEngine::UploadEngine(UploadView& view) : m_view(view), m_errors(g_strErrorList) {}

void UploadEngine::Begin() {
  m_bStopRequested = false;
}

// The transfer under way ends (its file is cut short, or abandoned when the server stalls);
// the steps after it list what they would have sent.
void UploadEngine::Stop() {
  if (m_bStopRequested) return;
  m_bStopRequested = true;
  if (m_pFtpConnection) m_pFtpConnection->Stop();
  m_pool.Stop();
  m_view.PutStatus(StoppingText());
}

bool UploadEngine::OpenConnection() {
  const ServerEntry& server = UploaderConfig.servers[0];
  m_connectFailure.reset();
  try {
    m_pFtpConnection = m_session.GetFtpConnection(server.FTPServerAddr, server.UserName,
                                                  server.Password, kFtpPort, true,
                                                  AskingTrust());
  } catch (const platform::CInternetException& failure) {
    m_view.ShowStatus(ConnectFailedText());
    m_pFtpConnection.reset();
    m_connectFailure = failure;
  }
  if (!m_pFtpConnection) {
    m_view.ShowStatus(NoConnectionText());
    return false;
  }
  return true;
}

bool UploadEngine::EnterDefaultDirectory() {
  return m_pFtpConnection->SetCurrentDirectory(UploaderConfig.servers[0].DefaultDirectory);
}

void UploadEngine::CloseConnection() {
  FinishTransfers();
  m_pool.CloseExtras();
  if (m_pFtpConnection) m_pFtpConnection->Close();
  m_pFtpConnection.reset();
}

// A file the user stopped is not left half on the server, where the connection still allows
// it (a server that stalled has lost it, and keeps what it got).
void UploadEngine::RemovePartialFile(const std::string& name) {
  if (m_pFtpConnection && m_pFtpConnection->IsOpen()) m_pFtpConnection->DeleteFile(name);
}

// Every failure has exactly one entry in the list, at its place in the walk.
void UploadEngine::AddFailure(const std::string& entry) {
  ++UploadStats.nFailed;
  m_errors.Add(entry);
}

// Any failure offers the error list in place of the countdown.
void UploadEngine::ShowSummary(const std::string& text, int delaySeconds) {
  m_view.ShowStatus(text);
  if (UploadStats.nFailed != 0) {
    m_view.OfferErrorList();
  } else {
    m_view.UploadSucceeded(text, delaySeconds);
  }
}
