// TLS on the FTP client against vsftpd with certificates the tests make: a server a trusted CA
// vouches for is used without a question, over TLS for the login and the data; one that
// cannot be verified is used only when the user trusts its key, and then only with that key;
// a server without TLS is used as before, unless its key was trusted (no silent downgrade).
#include "platform/ftp/ftp_tls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ftp/ftp_session.h"
#include "tests/support/ftp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tls_certificates.h"

namespace {

using platform::CFtpConnection;
using platform::CInternetException;
using platform::CInternetSession;
using platform::ServerTrust;
using platform::TrustRequest;

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// A user who answers every question alike and remembers what was asked.
struct User {
  bool answer = false;
  std::string trusted = "";  // the pin the program holds for the test server
  std::vector<TrustRequest> asked = {};
  ServerTrust Trust() {
    return {[this](const std::string&) { return trusted; },
            [this](const TrustRequest& request) {
              asked.push_back(request);
              if (answer) trusted = request.certificate.keyPin;
              return answer;
            }};
  }
};

std::unique_ptr<CFtpConnection> Connect(const FtpServer& server, const ServerTrust& trust) {
  return CInternetSession().GetFtpConnection(FtpServer::kHost, server.User(), server.Password(),
                                              21, true, trust);
}

// Sends one file into the writable folder and reads it back on the server (vsftpd lets an
// anonymous user write a name only once).
void ExpectUploadWorks(CFtpConnection& ftp, const FtpServer& server,
                       const std::string& name = "f") {
  TempDir local;
  ASSERT_TRUE(ftp.SetCurrentDirectory(FtpServer::kWritable));
  EXPECT_EQ(ftp.PutFile(local.Write("f", "over tls"), name), 1);
  EXPECT_EQ(server.Read("pub/" + name), "over tls");
}

// --- Verified servers ---

TEST(FtpTlsVerified, ServerOfAPrivateCaIsUsedOverTlsWithoutAQuestion) {
  TlsCertificates certificates;
  const TlsFiles files = certificates.SignedByCa("server");
  const ScopedEnv caFile("SSL_CERT_FILE", certificates.CaFile());
  for (const bool required : {false, true}) {
    SCOPED_TRACE(required ? "TLS required" : "TLS offered");
    FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = files.cert,
                      .tlsKey = files.key, .tlsRequired = required, .protocolLog = true});
    User user;
    std::unique_ptr<CFtpConnection> ftp;
    ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
    ExpectUploadWorks(*ftp, server);
    EXPECT_TRUE(user.asked.empty());
    const std::string log = server.ProtocolLog();
    EXPECT_NE(log.find("\"AUTH TLS\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"PROT P\""), std::string::npos) << log;
    // AUTH TLS comes before the login.
    EXPECT_LT(log.find("\"AUTH TLS\""), log.find("\"USER "));
  }
}

// The OpenSSL convention's folder form: certificates under their hash names.
TEST(FtpTlsVerified, PrivateCaIsAlsoFoundThroughAFolderOfCertificates) {
  TlsCertificates certificates;
  const TlsFiles files = certificates.SignedByCa("server");
  const ScopedEnv noCaFile("SSL_CERT_FILE", "");
  const ScopedEnv caFolder("SSL_CERT_DIR", certificates.CaFolder());
  FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = files.cert,
                    .tlsKey = files.key, .tlsRequired = true});
  User user;
  std::unique_ptr<CFtpConnection> ftp;
  ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
  ExpectUploadWorks(*ftp, server);
  EXPECT_TRUE(user.asked.empty());
}

TEST(FtpTlsVerified, ServerNoTrustedCertificateVouchesForIsRefusedWithoutTrustFunctions) {
  TlsCertificates certificates;
  const TlsFiles signedFiles = certificates.SignedByCa("server");
  const TlsFiles selfSigned = certificates.SelfSigned("self");
  for (const TlsFiles& files : {signedFiles, selfSigned}) {
    FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = files.cert,
                      .tlsKey = files.key, .tlsRequired = false});
    try {
      Connect(server, {});
      ADD_FAILURE() << "connected to " << files.cert;
    } catch (const CInternetException& e) {
      EXPECT_EQ(e.m_dwError, CURLE_PEER_FAILED_VERIFICATION) << e.m_strMessage;
    }
  }
}

// --- Trust on first use ---

class FtpTlsTrust : public ::testing::Test {
 protected:
  FtpServer StartSelfSigned(const std::string& name) {
    m_files = m_certificates.SelfSigned(name);
    return FtpServer({.kind = FtpServer::Kind::kVsftpd, .tlsCert = m_files.cert,
                      .tlsKey = m_files.key, .tlsRequired = true});
  }
  TlsCertificates m_certificates;
  TlsFiles m_files;
};

TEST_F(FtpTlsTrust, FirstConnectAsksWithTheCertificateFactsAndNoRefuses) {
  FtpServer server = StartSelfSigned("first");
  User user{.answer = false};
  EXPECT_THROW(Connect(server, user.Trust()), CInternetException);
  ASSERT_EQ(user.asked.size(), 1u);
  const TrustRequest& request = user.asked[0];
  EXPECT_EQ(request.server, "127.0.0.1:21");
  EXPECT_EQ(request.trustedKey, "");
  EXPECT_EQ(request.certificate.keyPin, m_certificates.KeyPin(m_files));
  EXPECT_NE(request.certificate.subject.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(request.certificate.subject, request.certificate.issuer);  // self-signed
  EXPECT_FALSE(request.certificate.validFrom.empty());
  EXPECT_FALSE(request.certificate.validUntil.empty());
  EXPECT_EQ(request.certificate.keyFingerprint.size(), 32u * 3 - 1);
  EXPECT_EQ(user.trusted, "");
}

TEST_F(FtpTlsTrust, YesTrustsTheKeyAndLaterConnectsAskNothing) {
  FtpServer server = StartSelfSigned("first");
  User user{.answer = true};
  std::unique_ptr<CFtpConnection> ftp;
  ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
  ExpectUploadWorks(*ftp, server);
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.trusted, m_certificates.KeyPin(m_files));
  ftp.reset();
  ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
  ExpectUploadWorks(*ftp, server, "g");
  EXPECT_EQ(user.asked.size(), 1u);
}

// The certificate is read over a connection that carries none of the user's credentials (the
// client library's anonymous login): a server that refuses that login still has its
// certificate shown, and the user's own login goes on once its key is trusted.
TEST_F(FtpTlsTrust, CertificateIsShownWhenTheServerRefusesTheReadingLogin) {
  constexpr const char* kLibraryPassword = "ftp@example.com";
  m_files = m_certificates.SelfSigned("first");
  FtpServer server({.kind = FtpServer::Kind::kVsftpd, .tlsCert = m_files.cert,
                    .tlsKey = m_files.key, .tlsRequired = true,
                    .refusedAnonymousPassword = kLibraryPassword});
  const auto connectAs = [&](const std::string& name, const std::string& password, User& user) {
    return CInternetSession().GetFtpConnection(FtpServer::kHost, name, password, 21, true,
                                               user.Trust());
  };
  User user{.answer = true};
  std::unique_ptr<CFtpConnection> ftp;
  ASSERT_NO_THROW(ftp = connectAs("anonymous", "me@home", user));
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0].certificate.keyPin, m_certificates.KeyPin(m_files));
  ExpectUploadWorks(*ftp, server);
  // The server does refuse the login the certificate was read with.
  EXPECT_THROW(connectAs("", "", user), CInternetException);
}

TEST_F(FtpTlsTrust, ChangedKeyIsNeverAcceptedSilently) {
  User user{.answer = true};
  std::string firstPin;
  {
    FtpServer server = StartSelfSigned("first");
    ASSERT_NO_THROW(Connect(server, user.Trust()));
    firstPin = user.trusted;
  }
  FtpServer server = StartSelfSigned("second");
  user.answer = false;
  EXPECT_THROW(Connect(server, user.Trust()), CInternetException);
  ASSERT_EQ(user.asked.size(), 2u);
  EXPECT_EQ(user.asked[1].trustedKey, firstPin);
  EXPECT_EQ(user.asked[1].trustedFingerprint, platform::detail::FingerprintOfPin(firstPin));
  EXPECT_EQ(user.asked[1].certificate.keyPin, m_certificates.KeyPin(m_files));
  EXPECT_EQ(user.trusted, firstPin);
  user.answer = true;
  std::unique_ptr<CFtpConnection> ftp;
  ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
  ExpectUploadWorks(*ftp, server);
  EXPECT_EQ(user.trusted, m_certificates.KeyPin(m_files));
}

// --- Servers without TLS ---

TEST(FtpTlsAbsent, PlainServerIsUsedAsBeforeUnlessItsKeyWasTrusted) {
  FtpServer server;  // pyftpdlib, no TLS
  User user;
  std::unique_ptr<CFtpConnection> ftp;
  ASSERT_NO_THROW(ftp = Connect(server, user.Trust()));
  ExpectUploadWorks(*ftp, server);
  EXPECT_TRUE(user.asked.empty());
  ftp.reset();
  // A server whose key was trusted and that now offers no TLS may be someone else: it gets
  // neither the user name nor the password.
  const std::size_t commandsBefore = server.Commands().size();
  user.trusted = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  EXPECT_THROW(Connect(server, user.Trust()), CInternetException);
  const std::vector<std::string> commands = server.Commands();
  for (std::size_t i = commandsBefore; i < commands.size(); ++i) {
    EXPECT_NE(commands[i].rfind("USER", 0), 0u) << commands[i];
    EXPECT_NE(commands[i].rfind("PASS", 0), 0u) << commands[i];
  }
}

TEST(FtpTlsFingerprint, OnlyWellFormedPinsHaveOne) {
  struct Case {
    std::string pin, fingerprint;
  } cases[] = {
      {"sha256//" + std::string(43, 'A') + "=", "00" + [] {
         std::string rest;
         for (int i = 1; i < 32; ++i) rest += ":00";
         return rest;
       }()},
      {"sha256//AAAA", ""},
      {"", ""},
      {"md5//" + std::string(43, 'A') + "=", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(platform::detail::FingerprintOfPin(c.pin), c.fingerprint);
  }
}

}  // namespace
