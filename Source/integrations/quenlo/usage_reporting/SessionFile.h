#pragma once

#include "engine/application/PlayerFiles.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The encrypted file in which the session manager caches the service session across runs: one line of
    text under AES-256-GCM (OpenSSL's libcrypto) with a random per-installation key, which lies in a file
    readable by the user only beside the session file. The file holds a 5-byte tag "QVNS" 1, the 12-byte
    nonce, the 16-byte authentication tag and the cipher text. A file of the older form (AES-128 in ECB
    under the first 16 hexadecimal characters of the MD5 digest of its own path) is still read, once, and
    only while no key file exists; its reader rewrites it in the current form. A key file that cannot serve
    (wrong size, a link, another user's) is treated as absent and replaced at the next write; one readable
    by others is made the user's only. */
class SessionFile
{
public:
    struct Contents
    {
        juce::String mText;
        bool mOldForm = false;
    };

    /** The decrypted text, or nothing when the file is missing, damaged, of another installation or fails
        authentication. */
    static std::optional<Contents> read(const juce::File& file);

    /** Encrypts and writes the text (replacing the file atomically, permissions 0600); creates the key
        file when there is none. The folder must exist. */
    static juce::Result write(const juce::File& file, const juce::String& text);

    static juce::File getKeyFile(const juce::File& sessionFile);

    /** The older form's key: the first 16 characters of the lower-case MD5 digest of the path. */
    static juce::MemoryBlock oldFormKey(const juce::File& file);
    /** The older form (for reading it, and for tests that write one). */
    static juce::MemoryBlock encryptOldForm(const juce::File& file, const juce::String& text);
};
