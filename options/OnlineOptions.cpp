#include "options/OnlineOptions.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "options/OptionValueTable.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/crypto/Crypto.h"

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using orquil::options::IntOption;

// In the order they are written.
constexpr std::array<IntOption<COnlineOptions>, 14> kOnlineRows{{
    {u"OnlinePauseTransfersOnShutdown", &COnlineOptions::OnlinePauseTransfersOnShutdown, 0, 0},
    {u"OnlineResumeTransfersOnStartup", &COnlineOptions::OnlineResumeTransfersOnStartup, 0, 0},
    {u"OnlineRatingConversion", &COnlineOptions::OnlineRatingConversion, 1, 1},
    {u"OnlineDownloadsCnt", &COnlineOptions::OnlineDownloadsCnt, 3, 3},
    {u"OnlineUploadsCnt", &COnlineOptions::OnlineUploadsCnt, 3, 3},
    {u"OnlineUploadDimX", &COnlineOptions::OnlineUploadDimX, 1024},
    {u"OnlineUploadDimY", &COnlineOptions::OnlineUploadDimY, 768},
    {u"OnlineAllowUploadOfAllFileTypes", &COnlineOptions::OnlineAllowUploadOfAllFileTypes, 0},
    {u"OnlineUploadType2", &COnlineOptions::OnlineUploadType2, 3},
    {u"OnlineLoggedInStateAtLaunch", &COnlineOptions::OnlineLoggedInStateAtLaunch, 0},
    {u"OnlineLoggedInMode", &COnlineOptions::OnlineLoggedInMode, 0},
    {u"OnlineNetworkTimeout", &COnlineOptions::OnlineNetworkTimeout, 90, 90},
    {u"OnlineFlags", &COnlineOptions::OnlineFlags, -1},
    {u"OnlineNextJobID", &COnlineOptions::OnlineNextJobID, 1},
}};

constexpr const char16_t* kRectNames[4] = {u"OnlineTransferManagerWinRect1", u"OnlineTransferManagerWinRect2",
                                           u"OnlineTransferManagerWinRect3", u"OnlineTransferManagerWinRect4"};
constexpr std::array<std::int32_t, 4> kDefaultRect{100, 100, 450, 400};

constexpr std::size_t kNameUnits = 128;
constexpr std::size_t kNameBytes = 260;
constexpr char16_t kNameAddend = 0x2A5;

// Sealed password: magic, 12-byte nonce, cipher text, 16-byte tag.
constexpr char kSealMagic[4] = {'O', 'V', 'S', '1'};
constexpr std::size_t kNonceSize = orquil::crypto::kGcmNonceSize;
constexpr std::size_t kTagSize = orquil::crypto::kGcmTagSize;
constexpr char kKeyFileName[] = "online-signin.key";

std::mutex g_keyMutex;

using orquil::crypto::Wipe;

// The crypto module, opened only when a sealed value is read or one is written.
orquil::crypto::ICryptoModule* Crypto()
{
    std::u16string error;
    return orquil::crypto::OpenCryptoModule(error);
}

bool IsSealed(const BYTE* data, std::size_t size)
{
    return data && size >= sizeof kSealMagic + kNonceSize + kTagSize && std::memcmp(data, kSealMagic, sizeof kSealMagic) == 0;
}

// The per-user key, made on first use; readable by its owner only.
bool PerUserKey(orquil::crypto::ICryptoModule& crypto, std::array<unsigned char, 32>& key)
{
    std::lock_guard lock(g_keyMutex);
    const std::filesystem::path folder = orquil::store::ConfigFolder();
    if (folder.empty() || !orquil::store::EnsureFolder(folder))
        return false;
    const std::string file = (folder / kKeyFileName).string();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const ssize_t got = ::read(fd, key.data(), key.size());
        ::close(fd);
        return got == static_cast<ssize_t>(key.size());
    }
    if (!crypto.RandomBytes(key.data(), key.size()))
        return false;
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        ::unlink(file.c_str());
    return written;
}

} // namespace

std::vector<BYTE> COnlineOptions::EncodeUserName(const std::u16string& name)
{
    std::vector<BYTE> bytes(kNameBytes, 0);
    for (std::size_t i = 0; i < kNameUnits; ++i) {
        const char16_t unit = i < name.size() ? name[i] : u'\0';
        const auto coded = static_cast<char16_t>(unit + i + kNameAddend);
        bytes[2 * i] = static_cast<BYTE>(coded & 0xFF);
        bytes[2 * i + 1] = static_cast<BYTE>(coded >> 8);
    }
    return bytes;
}

std::u16string COnlineOptions::DecodeUserName(const BYTE* data, std::size_t size)
{
    std::u16string name;
    // Anything shorter than the 128 coded units is not a stored name.
    if (!data || size < kNameUnits * 2)
        return name;
    const std::size_t units = std::min(std::min(size, kNameBytes) / 2, kNameUnits);
    for (std::size_t i = 0; i < units; ++i) {
        const auto coded = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        const auto unit = static_cast<char16_t>(coded - i - kNameAddend);
        if (unit == u'\0')
            break;
        name.push_back(unit);
    }
    return name;
}

std::vector<BYTE> COnlineOptions::SealPassword(const std::u16string& password)
{
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, kNonceSize> nonce{};
    orquil::crypto::ICryptoModule* crypto = Crypto();
    if (!crypto || !PerUserKey(*crypto, key) || !crypto->RandomBytes(nonce.data(), nonce.size())) {
        Wipe(key.data(), key.size());
        return {};
    }
    std::vector<unsigned char> plain(password.size() * 2);
    for (std::size_t i = 0; i < password.size(); ++i) {
        plain[2 * i] = static_cast<unsigned char>(password[i] & 0xFF);
        plain[2 * i + 1] = static_cast<unsigned char>(password[i] >> 8);
    }
    std::vector<BYTE> out(sizeof kSealMagic + kNonceSize + plain.size() + kTagSize);
    std::memcpy(out.data(), kSealMagic, sizeof kSealMagic);
    std::memcpy(out.data() + sizeof kSealMagic, nonce.data(), kNonceSize);
    unsigned char* body = out.data() + sizeof kSealMagic + kNonceSize;
    const bool sealed = crypto->SealAes256Gcm(key.data(), nonce.data(), plain.data(), plain.size(), body, body + plain.size());
    Wipe(plain.data(), plain.size());
    Wipe(key.data(), key.size());
    return sealed ? out : std::vector<BYTE>();
}

std::u16string COnlineOptions::UnsealPassword(const BYTE* data, std::size_t size)
{
    if (!data)
        return {};
    const std::size_t overhead = sizeof kSealMagic + kNonceSize + kTagSize;
    orquil::crypto::ICryptoModule* crypto = IsSealed(data, size) && (size - overhead) % 2 == 0 ? Crypto() : nullptr;
    if (crypto) {
        std::array<unsigned char, 32> key{};
        if (PerUserKey(*crypto, key)) {
            const std::size_t bodySize = size - overhead;
            const BYTE* nonce = data + sizeof kSealMagic;
            const BYTE* body = nonce + kNonceSize;
            std::vector<unsigned char> plain(bodySize + 16);
            const bool opened = crypto->OpenAes256Gcm(key.data(), nonce, body, bodySize, body + bodySize, plain.data());
            Wipe(key.data(), key.size());
            std::u16string password;
            if (opened) {
                password.assign(bodySize / 2, u'\0');
                for (std::size_t i = 0; i < password.size(); ++i)
                    password[i] = static_cast<char16_t>(plain[2 * i] | (plain[2 * i + 1] << 8));
            }
            Wipe(plain.data(), plain.size());
            if (opened)
                return password;
        }
    }
    // The obfuscated form of older versions.
    if (size == kNameBytes)
        return DecodeUserName(data, size);
    return {};
}

std::array<std::int32_t, 15> COnlineOptions::DecodeWindowState(const BYTE* data, std::size_t size, bool present)
{
    std::array<std::int32_t, 15> state = kDefaultWindowState;
    if (!present || !data || size > state.size() * 4)
        return state;
    for (std::size_t i = 0; i < size / 4; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, data + 4 * i, 4);
        state[i] = static_cast<std::int32_t>(value);
    }
    return state;
}

namespace {

std::atomic<IOnlineTransferLimits*> g_programTransferManager{nullptr};

} // namespace

COnlineOptions::COnlineOptions(std::u16string programKey)
    : COptionsTemplate(programKey + kOnlineOptionsSubKey), m_programKey(std::move(programKey)),
      m_transferManager(g_programTransferManager.load())
{
    Load();
}

void COnlineOptions::SetProgramTransferManager(IOnlineTransferLimits* manager)
{
    g_programTransferManager.store(manager);
}

IOnlineTransferLimits* COnlineOptions::GetProgramTransferManager()
{
    return g_programTransferManager.load();
}

// The attached manager is called under the lock, so a detach returns only once no call reaches it.
void CForwardingTransferLimits::SetMaxUploads(int count)
{
    std::lock_guard guard(m_lock);
    m_maxUploads = count;
    if (m_manager)
        m_manager->SetMaxUploads(count);
}

void CForwardingTransferLimits::SetMaxDownloads(int count)
{
    std::lock_guard guard(m_lock);
    m_maxDownloads = count;
    if (m_manager)
        m_manager->SetMaxDownloads(count);
}

int CForwardingTransferLimits::GetMaxUploads() const
{
    std::lock_guard guard(m_lock);
    return m_maxUploads;
}

int CForwardingTransferLimits::GetMaxDownloads() const
{
    std::lock_guard guard(m_lock);
    return m_maxDownloads;
}

void CForwardingTransferLimits::Attach(IOnlineTransferLimits* manager)
{
    std::lock_guard guard(m_lock);
    m_manager = manager;
    if (m_manager) {
        m_manager->SetMaxUploads(m_maxUploads);
        m_manager->SetMaxDownloads(m_maxDownloads);
    }
}

void CForwardingTransferLimits::Detach(IOnlineTransferLimits* manager)
{
    std::lock_guard guard(m_lock);
    if (m_manager == manager)
        m_manager = nullptr;
}

COnlineOptions::~COnlineOptions() = default;

std::u16string COnlineOptions::DefaultTempFolder()
{
    return orquil::options::DataFolderPath(u"ZEL Systems/ZELOnline");
}

std::u16string COnlineOptions::CacheFolderIn(const std::u16string& tempFolder, bool uploads)
{
    return (tempFolder.empty() ? DefaultTempFolder() : tempFolder) + (uploads ? u"/UploadCache" : u"/DownloadCache");
}

void COnlineOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SetFallbackReadKey(m_rootKey, m_programKey.c_str());
    OnlineTempFolder = orquil::options::ReadText(settings, u"OnlineTempFolder", std::u16string());
    // A folder that is not a whole path (a hand-edited value) would put the sync list wherever the
    // program happened to be started.
    if (OnlineTempFolder.empty() || OnlineTempFolder.front() != u'/')
        OnlineTempFolder = DefaultTempFolder();
    orquil::options::LoadIntOptions<COnlineOptions>(settings, *this, kOnlineRows);
    for (std::size_t i = 0; i < 4; ++i)
        OnlineTransferManagerWinRect[i] = settings.ReadInt(kRectNames[i], kDefaultRect[i]);
    OnlineTransferManagerSplitPos = static_cast<std::uint32_t>(settings.ReadInt(u"OnlineTransferManagerSplitPos", 50)) / 100.0;
    OnlineTestMode = static_cast<DWORD>(settings.ReadInt(u"OnlineTestMode", 0));

    DWORD size = 0;
    BYTE* state = settings.ReadAlloc(u"OnlineModeWindowState4", &size);
    OnlineModeWindowState4 = DecodeWindowState(state, size, state != nullptr);
    delete[] state;
    BYTE* name = settings.ReadAlloc(u"OnlineLastLoggedInUserName", &size);
    OnlineLastLoggedInUserName = DecodeUserName(name, size);
    delete[] name;
    BYTE* password = settings.ReadAlloc(u"OnlineLastLoggedInPassword", &size);
    OnlineLastLoggedInPassword = UnsealPassword(password, size);
    if (password) {
        Wipe(password, size);
        delete[] password;
    }
    m_syncList.Load(GetSyncListPath());
}

void COnlineOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::WriteText(settings, u"OnlineTempFolder", OnlineTempFolder);
    orquil::options::SaveIntOptions<COnlineOptions>(settings, *this, kOnlineRows);
    for (std::size_t i = 0; i < 4; ++i)
        settings.WriteInt(kRectNames[i], OnlineTransferManagerWinRect[i]);
    // Truncated, with a margin for fractions such as 0.29 that are a hair below their percentage.
    settings.WriteInt(u"OnlineTransferManagerSplitPos", static_cast<std::int32_t>(OnlineTransferManagerSplitPos * 100.0 + 1e-9));
    std::array<BYTE, 60> state{};
    for (std::size_t i = 0; i < OnlineModeWindowState4.size(); ++i) {
        const auto value = static_cast<std::uint32_t>(OnlineModeWindowState4[i]);
        std::memcpy(state.data() + 4 * i, &value, 4);
    }
    settings.WriteBinary(u"OnlineModeWindowState4", state.data(), static_cast<DWORD>(state.size()));
    const std::vector<BYTE> name = EncodeUserName(OnlineLastLoggedInUserName);
    settings.WriteBinary(u"OnlineLastLoggedInUserName", name.data(), static_cast<DWORD>(name.size()));
    if (OnlineLastLoggedInPassword.empty()) {
        settings.WriteBinary(u"OnlineLastLoggedInPassword", nullptr, 0);
    } else {
        // Without a key or the crypto module nothing is stored: the password is never kept in the clear.
        const std::vector<BYTE> sealed = SealPassword(OnlineLastLoggedInPassword);
        settings.WriteBinary(u"OnlineLastLoggedInPassword", sealed.data(), static_cast<DWORD>(sealed.size()));
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(orquil::text::Utf16ToUtf8(OnlineTempFolder)), error);
    m_syncList.Save(GetSyncListPath());
}

void COnlineOptions::SetUploadsCount(int count)
{
    OnlineUploadsCnt = static_cast<DWORD>(count);
    if (m_transferManager)
        m_transferManager->SetMaxUploads(count);
}

void COnlineOptions::SetDownloadsCount(int count)
{
    OnlineDownloadsCnt = static_cast<DWORD>(count);
    if (m_transferManager)
        m_transferManager->SetMaxDownloads(count);
}

void COnlineOptions::SetFirstTimePageFlag(bool on)
{
    OnlineFlags = on ? (OnlineFlags | 2u) : (OnlineFlags & ~2u);
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.WriteInt(u"OnlineFlags", static_cast<std::int32_t>(OnlineFlags));
}

void COnlineOptions::ResetAutoSignIn(const std::u16string& programKey)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, (programKey + kOnlineOptionsSubKey).c_str());
    settings.WriteInt(u"OnlineLoggedInStateAtLaunch", 0);
}

namespace {

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text.empty() ? std::u16string(u"en") : text;
}

} // namespace

bool UsesPlainOnlineHttp()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    const std::int32_t plain = settings.ReadInt(u"OnlinePlainHTTP", 0);
    settings.Close();
    return plain != 0;
}

std::u16string OnlineWebPageAddress(const std::u16string& host, const std::u16string& path)
{
    return (UsesPlainOnlineHttp() ? u"http://" : u"https://") + host + path;
}

std::u16string COnlineOptions::GetHomePageAddress(const std::u16string& language) const
{
    return OnlineWebPageAddress(WebHost, u"?lang=" + Lower(language));
}

std::u16string COnlineOptions::GetLoginPageAddress(const std::u16string& language) const
{
    return OnlineWebPageAddress(WebHost, u"/login_modal.php?lang=" + Lower(language));
}

std::u16string COnlineOptions::GetSignOutPageAddress() const
{
    return OnlineWebPageAddress(WebHost, u"/signout.php");
}

std::u16string COnlineOptions::GetPublicFoldersPageAddress() const
{
    return OnlineWebPageAddress(WebHost, u"/folders_public.php");
}

std::u16string COnlineOptions::GetFoldersPageAddress() const
{
    return OnlineWebPageAddress(WebHost, u"/folders.php");
}

std::u16string COnlineOptions::GetShareFolderPageAddress() const
{
    return OnlineWebPageAddress(WebHost, u"/share_folder.php");
}

std::u16string COnlineOptions::GetCheckAuthPageAddress() const
{
    return OnlineWebPageAddress(WebHost, u"/clientcheckauth.php");
}

void COnlineOptions::SetDefaults()
{
    OnlineTempFolder = DefaultTempFolder();
    orquil::options::ResetIntOptions<COnlineOptions>(*this, kOnlineRows);
    if (m_transferManager) {
        m_transferManager->SetMaxDownloads(static_cast<int>(OnlineDownloadsCnt));
        m_transferManager->SetMaxUploads(static_cast<int>(OnlineUploadsCnt));
    }
}
