#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// libFuzzer's entry points: each target defines the test, FuzzInitialise.cpp the start.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Shared by the fuzz targets: reading the input as numbers and text, the
// run's fresh HOME, and failing loudly. FuzzInitialise.cpp starts every run.
namespace Fuzz
{
    // A failed property aborts, which libFuzzer reports as a crash with the input saved.
    [[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
    {
        std::fprintf (stderr, "\nfuzz property violated: %s\n%s\n", what, detail.toRawUTF8());
        std::abort();
    }

    inline void require (bool condition, const char* what, const juce::String& detail = {})
    {
        if (! condition)
            fail (what, detail);
    }

    // Whether the bytes are strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
    inline bool isStrictUtf8 (const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n;)
        {
            const auto c = p[i];
            const size_t length = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
            if (length == 0 || i + length > n)
                return false;
            for (size_t k = 1; k < length; ++k)
                if ((p[i + k] & 0xC0) != 0x80)
                    return false;
            if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] > 0x9F)
                || (c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] > 0x8F))
                return false;
            i += length;
        }
        return true;
    }

    // Text as a web page or the system hands it over: always well-formed. Bytes
    // that are not strict UTF-8 have every byte above 0x7F replaced by "?".
    // JUCE's String takes malformed UTF-8 as it is and may then read past its
    // end; where the product itself turns outside bytes into text, the targets
    // pass the raw bytes instead.
    inline juce::String wellFormedText (const uint8_t* p, size_t n)
    {
        if (isStrictUtf8 (p, n))
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (p), (int) n);

        std::string ascii (reinterpret_cast<const char*> (p), n);
        for (auto& c : ascii)
            if ((unsigned char) c >= 0x80)
                c = '?';
        return juce::String (ascii.c_str());
    }

    // Takes numbers from the front of the input; a spent input yields zeros.
    class Bytes
    {
    public:
        Bytes (const uint8_t* dataToUse, size_t sizeToUse) : data (dataToUse), size (sizeToUse) {}

        bool empty() const { return position >= size; }

        uint8_t byte() { return empty() ? 0 : data[position++]; }

        uint32_t u32()
        {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = (value << 8) | byte();
            return value;
        }

        // A value in [low, high].
        int range (int low, int high) { return low + (int) (u32() % (uint32_t) (high - low + 1)); }

        double fraction() { return u32() / 4294967296.0; }

        // Up to the next zero byte (or the end), as well-formed text.
        juce::String textUpToZero()
        {
            const auto start = position;
            while (position < size && data[position] != 0)
                ++position;
            const auto text = wellFormedText (data + start, position - start);
            if (position < size)
                ++position;
            return text;
        }

    private:
        const uint8_t* data;
        size_t size;
        size_t position = 0;
    };

    // An empty HOME of the run's own (below TMPDIR), made on first use, so the
    // data folder is never the user's; gone again when the run ends normally.
    inline const juce::File& freshHome()
    {
        static const struct Home
        {
            Home()
            {
                const char* const tmp = std::getenv ("TMPDIR");
                path = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/brelvon-fuzz-home-XXXXXX";
                if (::mkdtemp (path.data()) == nullptr)
                    fail ("cannot create a HOME for the run");
                ::setenv ("HOME", path.c_str(), 1);
                ::setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
                folder = juce::File (path);
            }

            ~Home() { std::error_code ignored; std::filesystem::remove_all (path, ignored); }

            std::string path;
            juce::File folder;
        } home;

        return home.folder;
    }
}
