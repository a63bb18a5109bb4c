// The texts of the questions about untrusted servers.
#include "upload/trust_texts.h"

#include "platform/codepage/text_template.h"

namespace {

// The certificate's facts, the same in both questions.
std::string FactsLines(const platform::ServerCertificate& certificate) {
  // Each of the four fields goes through ShownField, so every line stays printable and at most
  // kCertificateFieldLimit bytes plus "...".
  return platform::FormatText(
      "主题：%s\n颁发者：%s\n有效期：%s 至 %s\n", {ShownField(certificate.subject),
                                              ShownField(certificate.issuer),
                                              ShownField(certificate.validFrom),
                                              ShownField(certificate.validUntil)});
}

}  // namespace

std::string ShownField(const std::string& field) {
  // A 200-byte field keeps its first 160 bytes here and gains "..." below, 163 bytes shown; a
  // shorter field is kept whole.
  std::string shown = field.substr(0, kCertificateFieldLimit);
  for (char& c : shown) {
    // Bytes of 0x80 and above fail one of the two tests whether char is signed or not, so each
    // becomes "?".
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  // A field of exactly 160 bytes gets no dots.
  if (field.size() > kCertificateFieldLimit) shown += "...";
  return shown;
}

std::string TrustServerQuestion(const platform::TrustRequest& request) {
  // The server name is filtered like the certificate fields; the fingerprint goes in as given.
  return platform::FormatText("服务器“%s”的证书无法验证。\n\n", {ShownField(request.server)}) +
         FactsLines(request.certificate) +
         platform::FormatText(
             "公钥的SHA-256指纹：\n%s\n\n请确认这是您的服务器的公钥。选择“是”将信任此公钥，"
             "以后只接受此公钥；选择“否”将不连接。\n是否信任此服务器？",
             {request.certificate.keyFingerprint});
}

std::string ChangedKeyQuestion(const platform::TrustRequest& request) {
  // Both fingerprints go in as given; only the server name is filtered.
  return platform::FormatText(
             "警告：服务器“%s”的公钥不是以前信任的公钥！\n"
             "可能是服务器更换了证书，也可能是有人冒充该服务器。\n\n"
             "以前信任的公钥SHA-256指纹：\n%s\n现在的公钥SHA-256指纹：\n%s\n\n",
             {ShownField(request.server), request.trustedFingerprint,
              request.certificate.keyFingerprint}) +
         FactsLines(request.certificate) +
         platform::FormatText("\n除非您确知服务器已更换证书，否则请选择“否”。\n是否信任新的公钥？",
                              {});
}
