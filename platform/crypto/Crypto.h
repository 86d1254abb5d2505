#pragma once
// Random bytes, the ciphers the program uses, and TLS over a connected socket, as
// what the crypto module (`OrquilCrypto.so` beside the programs) does: its libraries (some 1.7 MB
// resident) would otherwise be mapped at every start, and nothing needs them before a secret is
// sealed or a service is reached. Shared by the programs and the module; nothing else of ours is
// in this header, so the module links nothing of ours.

#include <cstddef>
#include <string>
#include <string.h>
#include <vector>

namespace orquil::crypto {

inline constexpr char kCryptoModuleName[] = "OrquilCrypto.so";
inline constexpr char kCryptoEntryName[] = "OrquilCryptoModule";

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
inline constexpr std::size_t kBlowfishBlockSize = 8;

/// A TLS client over a connected socket the caller owns and waits on. Handshake, Read and Write
/// give a count above zero, or one of the results below.
class ITlsStream {
public:
    static constexpr int kClosed = 0;
    static constexpr int kFailed = -1;
    static constexpr int kWantRead = -2;
    static constexpr int kWantWrite = -3;

    virtual ~ITlsStream() = default;
    /// 1 once the peer's certificate chains to a trusted authority and names the host.
    virtual int Handshake() = 0;
    virtual int Read(void* data, int size) = 0;
    virtual int Write(const void* data, int size) = 0;
};

class ICryptoModule {
public:
    /// False when the system's generator cannot give them.
    virtual bool RandomBytes(unsigned char* out, std::size_t size) = 0;
    /// AES-256-GCM without additional data: body gets size bytes, tag kGcmTagSize.
    virtual bool SealAes256Gcm(const unsigned char* key, const unsigned char* nonce, const unsigned char* plain,
                               std::size_t size, unsigned char* body, unsigned char* tag) = 0;
    /// False when the tag does not match (plain is then to be wiped, not read).
    virtual bool OpenAes256Gcm(const unsigned char* key, const unsigned char* nonce, const unsigned char* body,
                               std::size_t size, const unsigned char* tag, unsigned char* plain) = 0;
    /// Blowfish-CBC in place over whole blocks; iv is kBlowfishBlockSize bytes and is not changed.
    virtual bool BlowfishCbc(const unsigned char* key, std::size_t keySize, const unsigned char* iv,
                             unsigned char* bytes, std::size_t size, bool encrypt) = 0;
    /// A client for host (a name, or an IPv4 address checked as one) trusting the system's
    /// authorities and the PEM file extraAuthority when not empty, at least TLS 1.2; null when it
    /// cannot be set up. The socket is not closed with it.
    virtual ITlsStream* NewTlsClient(int socket, const char* host, const char* extraAuthority) = 0;
    /// Whether a server's certificates (DER, the server's own first) chain to the authorities a TLS
    /// client trusts and name host, as NewTlsClient's handshake checks them; reason says why not.
    virtual bool VerifyServerChain(const std::vector<std::string>& chain, const char* host, const char* extraAuthority,
                                   std::string& reason) = 0;

protected:
    ~ICryptoModule() = default;
};

/// The module, opened at the first call and kept; null with the reason, naming the file.
ICryptoModule* OpenCryptoModule(std::u16string& error);
/// Where the module is opened from instead (tests, a build tree); empty: beside the program.
void SetCryptoModule(std::u16string path);

/// One more trusted authority (a PEM file) beside the system's for every TLS peer of the program
/// (the online service's sign-in, storage and pages): a deployment's own service or the tests'
/// certificates. Empty for none.
void SetExtraAuthority(std::string pemPath);
std::string GetExtraAuthority();

/// VerifyServerChain with the extra authority; false with the reason when the module cannot be opened.
bool IsTrustedServer(const std::vector<std::string>& chain, const std::string& host, std::u16string& reason);

/// Wipes a secret so that the compiler cannot drop the stores; needs no module.
inline void Wipe(void* data, std::size_t size)
{
    if (data && size)
        ::explicit_bzero(data, size);
}

} // namespace orquil::crypto
