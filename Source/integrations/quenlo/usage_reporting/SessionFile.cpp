#include "SessionFile.h"

#include "pyravin_core/crypto/AES128Encryptor.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char magic[] = {'Q', 'V', 'N', 'S', 1};
constexpr size_t magicSize = sizeof(magic);
constexpr size_t keySize = 32;
constexpr size_t nonceSize = 12;
constexpr size_t tagSize = 16;

/** Writes all bytes and syncs them; false on any failure. */
bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size)
    {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

/** Writes the bytes into a file readable by the user only. With exclusive, the file is created in place and
    only when there is none (O_EXCL | O_NOFOLLOW: a planted link is never followed); otherwise the file is
    replaced whole through the program's one writer, which replaces a link at the name rather than following
    it. */
bool writeUserOnly(const PlayerFiles::PlayerFile& listed, const juce::File& target, const void* data,
                   size_t size, bool exclusive)
{
    if (!exclusive)
        return PlayerFiles::saveWhole(listed,
                                      Pyravin::File(Pyravin::String(target.getFullPathName().toStdString())),
                                      data, static_cast<int64_t>(size))
            .succeeded();
    const int fd = ::open(target.getFullPathName().toRawUTF8(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
        return false;
    ::fchmod(fd, 0600);
    const bool complete = writeAll(fd, data, size);
    ::close(fd);
    if (!complete)
        ::unlink(target.getFullPathName().toRawUTF8());
    return complete;
}

/** The key in the key file, when the file is usable: a regular file of ours (not a link) holding exactly
    the key. A file readable by others is made the user's only first; one that cannot be is not used. */
std::optional<juce::MemoryBlock> readUsableKey(const juce::File& keyFile)
{
    // Without blocking: a FIFO at the key's name is refused by the check below instead of hanging.
    const int fd =
        ::open(keyFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return std::nullopt;
    struct stat info = {};
    juce::MemoryBlock key(keySize + 1);
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                  info.st_size == static_cast<off_t>(keySize);
    if (usable && (info.st_mode & 077) != 0)
        usable = ::fchmod(fd, 0600) == 0;
    if (usable)
        usable = ::read(fd, key.getData(), keySize + 1) == static_cast<ssize_t>(keySize);
    ::close(fd);
    if (!usable)
        return std::nullopt;
    key.setSize(keySize);
    return key;
}

/** Whether anything (a file, a link, a folder) lies at the key file's name. */
bool keyFileExists(const juce::File& keyFile)
{
    struct stat info = {};
    return ::lstat(keyFile.getFullPathName().toRawUTF8(), &info) == 0;
}

std::optional<juce::MemoryBlock> readKey(const juce::File& keyFile, bool createWhenMissing)
{
    if (auto key = readUsableKey(keyFile))
        return key;
    if (!createWhenMissing)
        return std::nullopt;
    // No key, or one that cannot serve (empty, cut short, not ours): a new one replaces it. Sessions sealed
    // with the old one are lost, which is no worse than the state the unusable key left them in.
    juce::MemoryBlock key(keySize);
    if (RAND_bytes(static_cast<unsigned char*>(key.getData()), static_cast<int>(keySize)) != 1)
        return std::nullopt;
    const bool replacing = keyFileExists(keyFile);
    if (!writeUserOnly(PlayerFiles::serviceSessionKey, keyFile, key.getData(), keySize, !replacing))
    {
        // Another process may have created it meanwhile: use the one that is there.
        return readUsableKey(keyFile);
    }
    return key;
}

std::optional<juce::String> decryptCurrentForm(const juce::MemoryBlock& data, const juce::MemoryBlock& key)
{
    const auto* bytes = static_cast<const unsigned char*>(data.getData());
    const auto* nonce = bytes + magicSize;
    const auto* tag = nonce + nonceSize;
    const auto* cipher = tag + tagSize;
    const int cipherSize = static_cast<int>(data.getSize() - magicSize - nonceSize - tagSize);

    std::vector<unsigned char> plain(static_cast<size_t>(cipherSize) + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int total = 0;
    bool ok =
        context != nullptr &&
        EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(context, nullptr, nullptr, static_cast<const unsigned char*>(key.getData()),
                           nonce) == 1 &&
        EVP_DecryptUpdate(context, nullptr, &length, bytes, static_cast<int>(magicSize)) == 1 &&
        EVP_DecryptUpdate(context, plain.data(), &length, cipher, cipherSize) == 1;
    total = length;
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize),
                             const_cast<unsigned char*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(context, plain.data() + total, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    total += length;
    return juce::String::fromUTF8(reinterpret_cast<const char*>(plain.data()), total);
}

std::optional<juce::MemoryBlock> encryptCurrentForm(const juce::String& text, const juce::MemoryBlock& key)
{
    const int plainSize = static_cast<int>(text.getNumBytesAsUTF8());
    juce::MemoryBlock out(magicSize + nonceSize + tagSize + static_cast<size_t>(plainSize));
    auto* bytes = static_cast<unsigned char*>(out.getData());
    std::memcpy(bytes, magic, magicSize);
    unsigned char* nonce = bytes + magicSize;
    unsigned char* tag = nonce + nonceSize;
    unsigned char* cipher = tag + tagSize;
    if (RAND_bytes(nonce, static_cast<int>(nonceSize)) != 1)
        return std::nullopt;

    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    const bool ok =
        context != nullptr &&
        EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(context, nullptr, nullptr, static_cast<const unsigned char*>(key.getData()),
                           nonce) == 1 &&
        EVP_EncryptUpdate(context, nullptr, &length, bytes, static_cast<int>(magicSize)) == 1 &&
        EVP_EncryptUpdate(context, cipher, &length, reinterpret_cast<const unsigned char*>(text.toRawUTF8()),
                          plainSize) == 1 &&
        EVP_EncryptFinal_ex(context, cipher + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize), tag) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok)
        return std::nullopt;
    return out;
}

void fillHeapBlock(Pyravin::HeapBlock<unsigned char>& block, const void* data, size_t size)
{
    block.reallocate(static_cast<int64_t>(size));
    if (size > 0)
        std::memcpy(block.data, data, size);
}
} // namespace

// The player files' list names the key of the program's session file as getKeyFile does.
static_assert(
    []
    {
        const std::string_view key = PlayerFiles::serviceSessionKey.name;
        const std::string_view session = PlayerFiles::serviceSession.name;
        return key.size() == session.size() + 3 && key.starts_with(session) && key.ends_with("key");
    }());

juce::File SessionFile::getKeyFile(const juce::File& sessionFile)
{
    return sessionFile.getSiblingFile(sessionFile.getFileName() + "key");
}

juce::MemoryBlock SessionFile::oldFormKey(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    const juce::String hex = juce::MD5(path.toRawUTF8(), path.getNumBytesAsUTF8()).toHexString();
    return juce::MemoryBlock(hex.toRawUTF8(), 16);
}

juce::MemoryBlock SessionFile::encryptOldForm(const juce::File& file, const juce::String& text)
{
    const juce::MemoryBlock key = oldFormKey(file);
    Pyravin::HeapBlock<unsigned char> input, keyBlock;
    fillHeapBlock(input, text.toRawUTF8(), text.getNumBytesAsUTF8());
    fillHeapBlock(keyBlock, key.getData(), key.getSize());
    Pyravin::HeapBlock<unsigned char> output;
    Pyravin::AES128Encryptor::encryptEBC(input, output, keyBlock);
    return juce::MemoryBlock(output.data, static_cast<size_t>(output.size));
}

std::optional<SessionFile::Contents> SessionFile::read(const juce::File& file)
{
    // A session line is short: a large file, or anything but a regular file, is not one of ours.
    std::string bytes;
    if (!PlayerFiles::readWholeBytes(PlayerFiles::serviceSession,
                                     Pyravin::String(file.getFullPathName().toStdString()), bytes)
             .success ||
        bytes.empty())
        return std::nullopt;
    const juce::MemoryBlock data(bytes.data(), bytes.size());

    if (data.getSize() >= magicSize + nonceSize + tagSize &&
        std::memcmp(data.getData(), magic, magicSize) == 0)
    {
        const auto key = readKey(getKeyFile(file), false);
        if (!key)
            return std::nullopt;
        if (auto text = decryptCurrentForm(data, *key))
            return Contents{*text, false};
        return std::nullopt;
    }

    // The older form has no key of its own: it is taken only on an installation that has never written the
    // current form (no key file yet), and only once, for its reader rewrites it in the current form.
    if (data.getSize() % 16 != 0 || keyFileExists(getKeyFile(file)))
        return std::nullopt;
    const juce::MemoryBlock key = oldFormKey(file);
    Pyravin::HeapBlock<unsigned char> input, keyBlock;
    fillHeapBlock(input, data.getData(), data.getSize());
    fillHeapBlock(keyBlock, key.getData(), key.getSize());
    Pyravin::HeapBlock<unsigned char> output;
    if (!Pyravin::AES128Encryptor::decryptEBC(input, output, keyBlock))
        return std::nullopt;
    return Contents{
        juce::String::fromUTF8(reinterpret_cast<const char*>(output.data), static_cast<int>(output.size)),
        true};
}

juce::Result SessionFile::write(const juce::File& file, const juce::String& text)
{
    const auto key = readKey(getKeyFile(file), true);
    if (!key)
        return juce::Result::fail("Error writing file: " + getKeyFile(file).getFullPathName());
    const auto sealed = encryptCurrentForm(text, *key);
    if (!sealed ||
        !writeUserOnly(PlayerFiles::serviceSession, file, sealed->getData(), sealed->getSize(), false))
        return juce::Result::fail("Error writing file: " + file.getFullPathName());
    return juce::Result::ok();
}
