// Certificates for TLS test servers, made with the openssl command in a folder of the test's:
// a private CA and a server certificate it signs, or a self-signed one, each for the test
// server's address. EC keys, because they are made in milliseconds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

struct TlsFiles {
  std::string cert;  // PEM
  std::string key;   // PEM
};

class TlsCertificates {
 public:
  // The CA's certificate, for SSL_CERT_FILE.
  std::string CaFile() {
    if (!m_haveCa) {
      Run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "
          "/CN=Test\\ CA -keyout " + m_dir.Path("ca.key") + " -out " + m_dir.Path("ca.pem"));
      m_haveCa = true;
    }
    return m_dir.Path("ca.pem");
  }

  // A folder holding the CA's certificate under its hash name, for SSL_CERT_DIR.
  std::string CaFolder() {
    const std::string folder = m_dir.Path("ca-folder");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(CaFile(), folder + "/ca.pem",
                               std::filesystem::copy_options::overwrite_existing);
    Run("rehash " + folder);
    return folder;
  }

  // A certificate for 127.0.0.1 signed by the CA.
  TlsFiles SignedByCa(const std::string& name) {
    const std::string ca = CaFile();
    const TlsFiles files = Paths(name);
    m_dir.Write(name + ".ext", "subjectAltName=IP:127.0.0.1\n");
    Run("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout " +
        files.key + " -out " + m_dir.Path(name + ".csr"));
    Run("x509 -req -days 30 -in " + m_dir.Path(name + ".csr") + " -CA " + ca + " -CAkey " +
        m_dir.Path("ca.key") + " -CAcreateserial -extfile " + m_dir.Path(name + ".ext") +
        " -out " + files.cert);
    return files;
  }

  // A self-signed certificate for 127.0.0.1 with a fresh key; `subject` as openssl's -subj
  // takes it (already quoted for the shell).
  TlsFiles SelfSigned(const std::string& name, const std::string& subject = "/CN=127.0.0.1") {
    const TlsFiles files = Paths(name);
    Run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -utf8 "
        "-addext subjectAltName=IP:127.0.0.1 -subj " + subject + " -keyout " + files.key +
        " -out " + files.cert);
    return files;
  }

  // "sha256//<base64>" of the certificate's public key, as openssl computes it.
  std::string KeyPin(const TlsFiles& files) {
    const std::string out = m_dir.Path("pin");
    Run("x509 -in " + files.cert + " -pubkey -noout | openssl pkey -pubin -outform der | "
        "openssl dgst -sha256 -binary | openssl base64 -A > " + out);
    return "sha256//" + m_dir.Read("pin");
  }

 private:
  TlsFiles Paths(const std::string& name) const {
    return {m_dir.Path(name + ".pem"), m_dir.Path(name + ".key")};
  }
  static void Run(const std::string& arguments) {
    if (std::system(("openssl " + arguments + " 2>/dev/null").c_str()) != 0) {
      throw std::runtime_error("openssl failed: " + arguments);
    }
  }

  TempDir m_dir;
  bool m_haveCa = false;
};
