// TLS options of the FTP client and the facts of a server certificate. The client library
// does the TLS; OpenSSL is used only to hash the public key of the certificate it hands over.
#include "platform/ftp/ftp_tls.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform::detail {
namespace {

// The form libcurl's CURLOPT_PINNEDPUBLICKEY takes for a SHA-256 key hash. ServerCertificateOf
// builds pins with it, and FingerprintOfPin accepts only pins that start with it.
constexpr std::string_view kPinPrefix = "sha256//";
constexpr std::size_t kSha256Bytes = 32;

// The OpenSSL convention for a private CA, which the client library does not read itself.
void UseTrustedCertificatesFromEnvironment(CURL* easy) {
  // An empty variable counts as unset, so the client library keeps its own certificate store.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
  }
}

// Uppercase byte pairs joined by colons. For example, the bytes 0xAB, 0x05 give "AB:05", and a
// 32-byte hash gives 95 characters.
std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) text += ':';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

std::string Base64(const unsigned char* bytes, std::size_t size) {
  // Base64 needs 4 characters per 3 bytes, rounded up. For 32 bytes, (32 + 2) / 3 = 11 groups,
  // which is 44 characters, the last of them "=".
  std::string text(4 * ((size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
  return text;
}

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// SHA-256 of the DER SubjectPublicKeyInfo of the PEM certificate; false when unreadable.
bool HashPublicKey(const std::string& pem, unsigned char (&hash)[kSha256Bytes]) {
  // A record without a "Cert:" line leaves `pem` empty, so the PEM read below fails and the caller
  // gets no certificate facts.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return false;
  std::unique_ptr<X509, X509Free> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!certificate) return false;
  unsigned char* der = nullptr;
  // OpenSSL allocates `der` here. It is freed below whether or not the digest succeeds.
  const int size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate.get()), &der);
  if (size <= 0) return false;
  unsigned int hashSize = 0;
  const bool hashed = EVP_Digest(der, static_cast<std::size_t>(size), hash, &hashSize,
                                 EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  return hashed && hashSize == kSha256Bytes;
}

// The fields of the client library's certificate record ("Subject:...") that are shown.
struct Field {
  std::string_view name;
  // A pointer to the member lets the loop in ServerCertificateOf fill each field by its label.
  std::string ServerCertificate::*member;
};
constexpr Field kFields[] = {
    {"Subject:", &ServerCertificate::subject},
    {"Issuer:", &ServerCertificate::issuer},
    {"Start date:", &ServerCertificate::validFrom},
    {"Expire date:", &ServerCertificate::validUntil},
};

}  // namespace

void UseTls(CURL* easy, const std::string& keyPin) {
  curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  // Without a trusted key, TLS is used only when the server offers it. The certificate is then
  // verified against the usual store plus any store named in the environment.
  if (keyPin.empty()) {
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    UseTrustedCertificatesFromEnvironment(easy);
    return;
  }
  // The trusted key is the whole check: the certificate may be self-signed and name anything.
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  // Verification is off here because the pinned key check below replaces both the chain check and
  // the host-name check.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, keyPin.c_str());
}

// The server's certificate chain is kept only after a TLS handshake.
void NoteTlsUse(CURL* easy) {
  // The chain must be asked for before the transfer. UsedTls and ServerCertificateOf read it
  // afterwards.
  curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
}

bool UsedTls(CURL* easy) {
  curl_certinfo* chain = nullptr;
  // The chain is non-empty only when a handshake actually took place, so a session that fell back
  // to plain FTP reads as false.
  return curl_easy_getinfo(easy, CURLINFO_CERTINFO, &chain) == CURLE_OK && chain != nullptr &&
         chain->num_of_certs > 0;
}

void RequireTls(CURL* easy) {
  // This turns the "try" of UseTls into "must": a server that then offers no TLS fails the
  // connection rather than falling back to plain text.
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
}

// This sets up a connection that completes the handshake without verifying anything. Its only
// purpose is to keep the certificate so it can be shown and approved.
void UseTlsToReadCertificate(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(easy, CURLOPT_CERTINFO, 1L);
}

std::optional<ServerCertificate> ServerCertificateOf(CURL* easy) {
  curl_certinfo* chain = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &chain) != CURLE_OK || chain == nullptr ||
      chain->num_of_certs < 1) {
    return std::nullopt;
  }
  ServerCertificate facts;
  std::string pem;
  // Only the first certificate of the chain, the server's own, is read. If a label appears twice,
  // the later line wins.
  for (const curl_slist* item = chain->certinfo[0]; item != nullptr; item = item->next) {
    const std::string_view line = item->data;
    for (const Field& field : kFields) {
      if (line.starts_with(field.name)) facts.*field.member = line.substr(field.name.size());
    }
    // The length of "Cert:" is 5.
    if (line.starts_with("Cert:")) pem = line.substr(5);
  }
  unsigned char hash[kSha256Bytes];
  if (!HashPublicKey(pem, hash)) return std::nullopt;
  // The pin is "sha256//" followed by 44 base64 characters. The fingerprint is the same hash
  // written as 95 hex characters.
  facts.keyPin = std::string(kPinPrefix) + Base64(hash, kSha256Bytes);
  facts.keyFingerprint = Hex(hash, kSha256Bytes);
  return facts;
}

std::string FingerprintOfPin(const std::string& keyPin) {
  const std::string_view pin = keyPin;
  // 32 bytes are 44 characters of base64, the last one "=".
  if (!pin.starts_with(kPinPrefix) || pin.size() != kPinPrefix.size() + 44) return {};
  unsigned char bytes[33];
  const std::string_view encoded = pin.substr(kPinPrefix.size());
  // EVP_DecodeBlock counts the padding, so 44 characters decode to 33 bytes. The last byte is
  // filler, so only the first 32 are shown.
  if (EVP_DecodeBlock(bytes, reinterpret_cast<const unsigned char*>(encoded.data()), 44) != 33) {
    return {};
  }
  return Hex(bytes, kSha256Bytes);
}

bool IsUntrustedServer(CURLcode result) {
  // These are the two results where TLS itself worked but the server's identity was not accepted.
  return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

bool IsTlsFailure(CURLcode result) {
  // Any result not in this list is not treated as a TLS failure.
  static constexpr CURLcode kTlsFailures[] = {
      CURLE_SSL_CONNECT_ERROR,  CURLE_USE_SSL_FAILED,      CURLE_SSL_CERTPROBLEM,
      CURLE_SSL_CIPHER,         CURLE_SSL_CACERT_BADFILE,  CURLE_SSL_SHUTDOWN_FAILED,
      CURLE_SSL_CRL_BADFILE,    CURLE_SSL_ISSUER_ERROR,    CURLE_SSL_ENGINE_NOTFOUND,
      CURLE_SSL_ENGINE_SETFAILED, CURLE_SSL_ENGINE_INITFAILED, CURLE_SSL_CLIENTCERT,
  };
  return std::find(std::begin(kTlsFailures), std::end(kTlsFailures), result) !=
         std::end(kTlsFailures);
}

}  // namespace platform::detail
