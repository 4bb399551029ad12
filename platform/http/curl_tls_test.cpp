/*
 * Checks that CurlTransport accepts an HTTPS server only when its certificate is trusted and names
 * the host asked for. Each test gets a fresh key and certificate in a temporary folder and a
 * loopback TLS server using them on its own thread. Fetch then runs one request through a new
 * transport, so tests can vary the trust settings while the server stays the same.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "platform/http/curl_transport.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for IP 127.0.0.1 only, written as PEM files.
void WriteCertificate(const fs::path& cert_file, const fs::path& key_file) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The version field counts from zero: 2 means X.509 v3, which the extensions below need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one minute ago until one hour ahead, so a test starting within the same second is
  // not too early.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("loopback test"), -1, -1, 0);
  // Issuer equals subject, which together with signing by its own key makes the certificate
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  // The address entry is what the host check compares with the URL; CA:TRUE lets this same
  // certificate serve as the trust anchor in `ca_file`.
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(cert, key, EVP_sha256());
  BIO* out = BIO_new_file(cert_file.c_str(), "w");
  PEM_write_bio_X509(out, cert);
  BIO_free(out);
  out = BIO_new_file(key_file.c_str(), "w");
  PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

class PlatformCurlTls : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = _folder.Path();
    WriteCertificate(_dir / "cert.pem", _dir / "key.pem");
    _server.emplace((_dir / "cert.pem").c_str(), (_dir / "key.pem").c_str());
    ASSERT_TRUE(_server->is_valid());
    _server->Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secure", "text/plain");
    });
    // Binding here, before the thread starts, means `_port` is known by the time a test builds its
    // URL.
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
  }
  void TearDown() override {
    _server->stop();
    _thread.join();
  }

  HttpResponse Fetch(const std::string& host, CurlSettings settings = {}) {
    CurlTransport transport(settings);
    std::optional<HttpResponse> response;
    transport.Get("https://" + host + ":" + std::to_string(_port) + "/ok",
                  [&](HttpResponse r) { response = r; });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Completions run only inside Pump, so this loop must keep pumping; after 20 seconds the
    // fallback failure below is returned instead of hanging.
    while (!response && std::chrono::steady_clock::now() < limit) {
      transport.Pump();
      transport.WaitForActivity(std::chrono::milliseconds(20));
    }
    return response.value_or(HttpResponse::Failure(HttpOutcome::ConnectionError, "test: no completion"));
  }

  testing::TempFolder _folder{"curl-tls"};
  fs::path _dir;
  std::optional<httplib::SSLServer> _server;
  int _port = 0;
  std::thread _thread;
};

TEST_F(PlatformCurlTls, CertificatesAreVerified) {
  const HttpResponse untrusted = Fetch("127.0.0.1");
  EXPECT_EQ(untrusted.outcome, HttpOutcome::ConnectionError);
  // The outcome alone would also fit a refused connection; the text shows that the certificate was
  // the reason.
  EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;

  CurlSettings trusting;
  trusting.ca_file = (_dir / "cert.pem").string();
  const HttpResponse trusted = Fetch("127.0.0.1", trusting);
  ASSERT_TRUE(trusted.Succeeded()) << trusted.error;
  EXPECT_EQ(trusted.body, "secure");

  // Trusted, but issued for another name: refused as well.
  EXPECT_EQ(Fetch("localhost", trusting).outcome, HttpOutcome::ConnectionError);
}

}  // namespace
}  // namespace platform
