// The crypto module (platform/crypto/Crypto.h) over OpenSSL.

#define OPENSSL_SUPPRESS_DEPRECATED // Blowfish is the online service's payload cipher
#include "platform/crypto/Crypto.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>

namespace orquil::crypto {
namespace {

// One deleter serves the OpenSSL handles that unique_ptr holds here; the pointer type picks the
// overload. For a counted object such as SSL_CTX it gives back one reference. The stack needs
// sk_X509_pop_free, since sk_X509_free would release the list but leak its certificates.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
    void operator()(SSL* ssl) const { SSL_free(ssl); }
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    void operator()(STACK_OF(X509)* chain) const { sk_X509_pop_free(chain, X509_free); }
};

/// What every peer is checked against: the system's authorities and the extra one, if any.
void LoadTrustedAuthorities(X509_STORE* store, const char* extraAuthority)
{
    // A source that does not load adds nothing to the store, and a chain that depends on it then
    // fails verification.
    X509_STORE_set_default_paths(store);
    if (extraAuthority && *extraAuthority)
        X509_STORE_load_file(store, extraAuthority);
}

/// The client context for an extra authority (or none): made once, as loading the system's
/// authorities reads and decodes every certificate of the bundle, which cost each connection more
/// than its handshake. A context is remade when the extra authority's file changes. The caller gets a
/// reference of its own, or null.
SSL_CTX* SharedClientContext(const char* extraAuthority)
{
    struct Kept {
        SSL_CTX* context = nullptr;
        struct timespec changed {};
        off_t size = -1;
    };
    // Never freed: OpenSSL's own clean-up at exit may run before a static's destructor would.
    static std::mutex* const lock = new std::mutex;
    static std::map<std::string, Kept>* const kept = new std::map<std::string, Kept>;
    const std::string key = extraAuthority ? extraAuthority : "";
    struct stat info {};
    // Examined before the file is loaded: if the file changes in between, the older stamp is kept
    // and the next call loads again. A file that cannot be examined counts as size 0 and time 0,
    // so its context is reused until the file appears.
    if (!key.empty() && ::stat(key.c_str(), &info) != 0)
        info = {};
    // Held while loading too, so threads that ask at once build one context and the others wait
    // for it.
    std::lock_guard guard(*lock);
    Kept& entry = (*kept)[key];
    if (entry.context && (key.empty() || (entry.size == info.st_size && entry.changed.tv_sec == info.st_mtim.tv_sec &&
                                          entry.changed.tv_nsec == info.st_mtim.tv_nsec))) {
        SSL_CTX_up_ref(entry.context);
        return entry.context;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    LoadTrustedAuthorities(SSL_CTX_get_cert_store(context), extraAuthority);
    // Drops the map's reference only; streams opened on the old context hold their own and keep
    // running on it.
    if (entry.context)
        SSL_CTX_free(entry.context);
    entry.context = context;
    entry.changed = info.st_mtim;
    entry.size = key.empty() ? -1 : info.st_size;
    // The new context starts with one reference, which the map keeps. This adds the caller's,
    // which MakeClient holds in a unique_ptr.
    SSL_CTX_up_ref(context);
    return context;
}

/// The peer must name host: an IPv4 address is checked as one, anything else as a DNS name.
bool RequirePeerName(X509_VERIFY_PARAM* param, const char* host)
{
    in_addr address{};
    if (inet_pton(AF_INET, host, &address) == 1)
        return X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
    // host must not be empty, as OpenSSL takes an empty name to mean no name check; both callers
    // refuse one beforehand.
    return X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
}

// The socket under TLS: sends never raise SIGPIPE when the peer or a stop closed the connection.
int SocketWrite(BIO* bio, const char* data, int length)
{
    // A flag left from an earlier call would make a hard error look like a wait. Starting clear, a
    // send that gives -1 with EAGAIN sets the write flag, SSL_get_error reports
    // SSL_ERROR_WANT_WRITE and Settle answers kWantWrite.
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data,
                                static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int SocketRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    // A peer that closes without TLS's closing message gives 0 here with no retry flag, so Settle
    // answers kFailed; kClosed is for a close announced through TLS.
    const ssize_t got =
        ::recv(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data, static_cast<std::size_t>(length), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

long SocketControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes the BIO during the handshake and takes 0 as failure, so flush must answer 1
    // although nothing is buffered. Other commands are answered as unsupported.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO not marked initialised. No destroy callback
    // is registered, so freeing the BIO leaves the socket open for its owner to close.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod()
{
    // Built once and kept for the whole run, because each BIO points to its method and type
    // indexes are limited in number.
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "online socket");
        BIO_meth_set_write(made, &SocketWrite);
        BIO_meth_set_read(made, &SocketRead);
        BIO_meth_set_ctrl(made, &SocketControl);
        BIO_meth_set_create(made, &SocketCreate);
        return made;
    }();
    return method;
}

class CTlsStream final : public ITlsStream {
public:
    CTlsStream(std::unique_ptr<SSL_CTX, CipherFree> context, std::unique_ptr<SSL, CipherFree> ssl)
        : m_context(std::move(context)), m_ssl(std::move(ssl))
    {
    }

    int Handshake() override
    {
        const int result = Settle(SSL_connect(m_ssl.get()));
        // SSL_VERIFY_PEER already ends the handshake on a bad chain; this second look lets success
        // out only when verification ended in X509_V_OK.
        if (result > 0 && SSL_get_verify_result(m_ssl.get()) != X509_V_OK) {
            ERR_clear_error();
            return kFailed;
        }
        return result;
    }

    int Read(void* data, int size) override { return Settle(SSL_read(m_ssl.get(), data, size)); }
    // After kWantRead or kWantWrite, repeat the call with the same buffer and size, as OpenSSL
    // rejects a changed retry. Partial writes are not enabled, so a positive result is the full
    // size.
    int Write(const void* data, int size) override { return Settle(SSL_write(m_ssl.get(), data, size)); }

private:
    // Must run straight after the SSL call it judges and on the same thread, since SSL_get_error
    // also looks at that thread's error queue.
    int Settle(int result)
    {
        if (result > 0)
            return result;
        switch (SSL_get_error(m_ssl.get(), result)) {
        case SSL_ERROR_WANT_READ:
            return kWantRead;
        case SSL_ERROR_WANT_WRITE:
            return kWantWrite;
        case SSL_ERROR_ZERO_RETURN:
            return kClosed;
        default:
            // An entry left in the queue could make the next SSL_get_error on this thread report a
            // failure where there is only a wait.
            ERR_clear_error();
            return kFailed;
        }
    }

    std::unique_ptr<SSL_CTX, CipherFree> m_context;
    std::unique_ptr<SSL, CipherFree> m_ssl;
};

class COpenSslModule final : public ICryptoModule {
public:
    bool RandomBytes(unsigned char* out, std::size_t size) override
    {
        // RAND_bytes counts in int, so a larger size is refused before the cast could change it.
        return size <= INT_MAX && RAND_bytes(out, static_cast<int>(size)) == 1;
    }

    bool SealAes256Gcm(const unsigned char* key, const unsigned char* nonce, const unsigned char* plain, std::size_t size,
                       unsigned char* body, unsigned char* tag) override
    {
        if (size > INT_MAX)
            return false;
        const std::unique_ptr<EVP_CIPHER_CTX, CipherFree> cipher(EVP_CIPHER_CTX_new());
        int length = 0;
        // The tag exists only after the final step. For 100 bytes the update sets length to 100,
        // and the final step, pointed at body + 100, writes nothing. An empty message skips the
        // update and still gets a tag. The nonce is 12 bytes, GCM's default, and must not repeat
        // under one key.
        const bool sealed = cipher && EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1
            && (size == 0 || EVP_EncryptUpdate(cipher.get(), body, &length, plain, static_cast<int>(size)) == 1)
            && EVP_EncryptFinal_ex(cipher.get(), body + length, &length) == 1
            && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize), tag) == 1;
        ERR_clear_error();
        return sealed;
    }

    bool OpenAes256Gcm(const unsigned char* key, const unsigned char* nonce, const unsigned char* body, std::size_t size,
                       const unsigned char* tag, unsigned char* plain) override
    {
        if (size > INT_MAX)
            return false;
        unsigned char expected[kGcmTagSize];
        std::memcpy(expected, tag, sizeof expected);
        const std::unique_ptr<EVP_CIPHER_CTX, CipherFree> cipher(EVP_CIPHER_CTX_new());
        int length = 0;
        // The final step writes nothing for GCM; a spare byte keeps its pointer inside plain.
        unsigned char spare[16];
        // The tag must be set before the final step, which compares it. By then plain already
        // holds decrypted bytes, so the caller must discard them when this returns false.
        const bool opened = cipher && EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1
            && (size == 0 || EVP_DecryptUpdate(cipher.get(), plain, &length, body, static_cast<int>(size)) == 1)
            && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize), expected) == 1
            && EVP_DecryptFinal_ex(cipher.get(), spare, &length) == 1;
        ERR_clear_error();
        return opened;
    }

    bool BlowfishCbc(const unsigned char* key, std::size_t keySize, const unsigned char* iv, unsigned char* bytes,
                     std::size_t size, bool encrypt) override
    {
        // Blowfish takes at most 72 key bytes, and nothing is padded here: with its 8-byte block,
        // 24 bytes pass and 20 are refused. Size 0 succeeds and changes nothing.
        if (keySize == 0 || keySize > 72 || size % kBlowfishBlockSize != 0 || size > LONG_MAX)
            return false;
        BF_KEY schedule;
        BF_set_key(&schedule, static_cast<int>(keySize), key);
        unsigned char chain[kBlowfishBlockSize];
        // BF_cbc_encrypt advances the vector it is given, so it works on a copy and the caller's
        // iv stays as it was.
        std::memcpy(chain, iv, sizeof chain);
        // In place: the CBC routine reads each block before it writes it.
        BF_cbc_encrypt(bytes, bytes, static_cast<long>(size), &schedule, chain, encrypt ? BF_ENCRYPT : BF_DECRYPT);
        // Wipes the expanded key from the stack; a plain memset just before the return could be
        // optimised away.
        OPENSSL_cleanse(&schedule, sizeof schedule);
        return true;
    }

    ITlsStream* NewTlsClient(int socket, const char* host, const char* extraAuthority) override
    {
        ITlsStream* made = MakeClient(socket, host, extraAuthority);
        // Covers each return of MakeClient, so that errors queued while authorities loaded do not
        // reach the new stream's first SSL_get_error.
        ERR_clear_error();
        return made;
    }

    bool VerifyServerChain(const std::vector<std::string>& chain, const char* host, const char* extraAuthority,
                           std::string& reason) override
    {
        const bool trusted = CheckChain(chain, host, extraAuthority, reason);
        ERR_clear_error();
        return trusted;
    }

private:
    static ITlsStream* MakeClient(int socket, const char* host, const char* extraAuthority)
    {
        if (!host || !*host)
            return nullptr;
        std::unique_ptr<SSL_CTX, CipherFree> context(SharedClientContext(extraAuthority));
        if (!context)
            return nullptr;
        std::unique_ptr<SSL, CipherFree> ssl(SSL_new(context.get()));
        BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
        if (!bio)
            return nullptr;
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket)));
        // The SSL owns the BIO from here, one reference serving both directions, so later returns
        // free it through ssl.
        SSL_set_bio(ssl.get(), bio, bio);
        in_addr address{};
        // Server name indication carries DNS names only, so an IPv4 address is not sent.
        if (inet_pton(AF_INET, host, &address) != 1)
            SSL_set_tlsext_host_name(ssl.get(), host);
        if (!RequirePeerName(SSL_get0_param(ssl.get()), host))
            return nullptr;
        return new CTlsStream(std::move(context), std::move(ssl));
    }

    static bool CheckChain(const std::vector<std::string>& chain, const char* host, const char* extraAuthority,
                           std::string& reason)
    {
        // Set first because the returns ahead of X509_verify_cert report it, an empty chain or
        // missing host included.
        reason = "the certificate could not be read";
        if (chain.empty() || !host || !*host)
            return false;
        std::unique_ptr<STACK_OF(X509), CipherFree> certificates(sk_X509_new_null());
        if (!certificates)
            return false;
        for (const std::string& der : chain) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
            X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
            // d2i_X509 moves bytes past what it read. If an entry of 1003 bytes holds a
            // certificate of 1000, the pointer stops 3 short of the end and the chain is refused.
            if (!certificate || bytes != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
                X509_free(certificate);
                return false;
            }
            sk_X509_push(certificates.get(), certificate);
        }
        std::unique_ptr<X509_STORE, CipherFree> store(X509_STORE_new());
        // Declared last so that it is destroyed first: it borrows the store and the certificates.
        std::unique_ptr<X509_STORE_CTX, CipherFree> context(X509_STORE_CTX_new());
        if (!store || !context)
            return false;
        LoadTrustedAuthorities(store.get(), extraAuthority);
        // Entry 0 is the certificate under test. The whole chain goes in as untrusted, used only
        // to build a path; trust comes from the store.
        if (X509_STORE_CTX_init(context.get(), store.get(), sk_X509_value(certificates.get(), 0), certificates.get()) != 1)
            return false;
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        if (!RequirePeerName(param, host))
            return false;
        if (X509_verify_cert(context.get()) == 1) {
            reason.clear();
            return true;
        }
        reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
        return false;
    }
};

} // namespace
} // namespace orquil::crypto

extern "C" __attribute__((visibility("default"))) orquil::crypto::ICryptoModule* OrquilCryptoModule()
{
    // One instance, made on the first call and shared by later ones; the caller must not delete
    // it.
    static orquil::crypto::COpenSslModule module;
    return &module;
}
