#include "data/bridges/instagram_tunnel_rig.h"

#include <QSslKey>

namespace tolm::test {

// A test authority and a certificate it signed for Instagram's web names
// (www.instagram.com, instagram.com, *.instagram.com), valid for a century.
const char* tunnelTestCaPem() {
    return R"PEM(-----BEGIN CERTIFICATE-----
MIIBlTCCATugAwIBAgIUQx1+2kj4mRNFn4IRzeJlyvdARCswCgYIKoZIzj0EAwIw
FzEVMBMGA1UEAwwMVG9sbSB0ZXN0IENBMCAXDTI2MTIxOTIyMDczNFoYDzIxMjYx
MTI1MjIwNzM0WjAXMRUwEwYDVQQDDAxUb2xtIHRlc3QgQ0EwWTATBgcqhkjOPQIB
BggqhkjOPQMBBwNCAASd+RiB7xBqDfMwVd8lP2LNTAZ5sPSjmbTYGiyZOUfB/uAf
eJNjsLh4IqT/S62MFxsLilegYioIf6LvDgagNr+Qo2MwYTAdBgNVHQ4EFgQUOWXb
xGGE+FlLjPSkiD0RBF00TAcwHwYDVR0jBBgwFoAUOWXbxGGE+FlLjPSkiD0RBF00
TAcwDwYDVR0TAQH/BAUwAwEB/zAOBgNVHQ8BAf8EBAMCAQYwCgYIKoZIzj0EAwID
SAAwRQIhAP4oq4MZtN7p/tS2mGXAomWAOHWsmQ4lgvbbihfDKodpAiANpc3T7+dG
f3Oafoa96zDMNTJI8dY7095DDg6m5oQcbg==
-----END CERTIFICATE-----
)PEM";
}
const char* tunnelTestCertificatePem() {
    return R"PEM(-----BEGIN CERTIFICATE-----
MIIB2TCCAX+gAwIBAgIUEzhxwo2iUSoJsX1Dr/PnRdU7p64wCgYIKoZIzj0EAwIw
FzEVMBMGA1UEAwwMVG9sbSB0ZXN0IENBMCAXDTI2MTIxOTIyMDczNFoYDzIxMjYx
MTI1MjIwNzM0WjAcMRowGAYDVQQDDBF3d3cuaW5zdGFncmFtLmNvbTBZMBMGByqG
SM49AgEGCCqGSM49AwEHA0IABHjGfJwuvzjY3ANx32dYWYCzgTqpsqmwVdzGTNx+
sxmym2HYb81mjACnoCdPDQWHrgFneFeiqmAtyOfZLp1+7HWjgaEwgZ4wPAYDVR0R
BDUwM4IRd3d3Lmluc3RhZ3JhbS5jb22CDWluc3RhZ3JhbS5jb22CDyouaW5zdGFn
cmFtLmNvbTAJBgNVHRMEAjAAMBMGA1UdJQQMMAoGCCsGAQUFBwMBMB0GA1UdDgQW
BBSFDhAytURC6rMXTNjiTeO61qpOxzAfBgNVHSMEGDAWgBQ5ZdvEYYT4WUuM9KSI
PREEXTRMBzAKBggqhkjOPQQDAgNIADBFAiEA8MjQTZOsUsFB4kvAKGs4/5bh55jp
sONZOqXUJ91+7ioCIC85EsMrRTrc8adi+W87etNQjCvUlaSW0y0cmUjeZhHu
-----END CERTIFICATE-----
)PEM";
}
const char* tunnelTestKeyPem() {
    return R"PEM(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgOkhE5xgs9RRyliVt
LHNEcxp/085dYWwz3CgeynjgqgWhRANCAAR4xnycLr842NwDcd9nWFmAs4E6qbKp
sFXcxkzcfrMZspth2G/NZowAp6AnTw0Fh64BZ3hXoqpgLcjn2S6dfux1
-----END PRIVATE KEY-----
)PEM";
}

QSslConfiguration loopbackSiteConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(QByteArray(tunnelTestCertificatePem())));
    config.setPrivateKey(QSslKey(QByteArray(tunnelTestKeyPem()), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QSslConfiguration trustingTestCa() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({QSslCertificate(QByteArray(tunnelTestCaPem()))});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

} // namespace tolm::test
