// SPDX-License-Identifier: MIT
#include "platform/cp950.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

class Converter {
public:
    Converter()
    {
        // glibc's CP950 is the Windows table; BIG5 agrees with it on every
        // text the program stores and serves where CP950 is not built in.
        handle_ = iconv_open("UTF-8", "CP950");
        if (handle_ == kNoConverter) {
            handle_ = iconv_open("UTF-8", "BIG5");
        }
    }
    ~Converter()
    {
        if (handle_ != kNoConverter) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return handle_ != kNoConverter; }
    iconv_t handle() const { return handle_; }

private:
    iconv_t handle_;
};

std::string AsciiOnly(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            out += kReplacement;
        }
    }
    return out;
}

} // namespace

std::string DecodeCp950(std::string_view bytes)
{
    Converter converter;
    if (!converter.ok()) {
        return AsciiOnly(bytes);
    }

    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // Output goes through a fixed buffer, so nothing is sized by the input.
    char chunk[256];
    while (inLeft > 0) {
        char* outPtr = chunk;
        size_t outLeft = sizeof chunk;
        const size_t result = iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft);
        out.append(chunk, static_cast<size_t>(outPtr - chunk));
        if (result != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        if (errno == EINVAL) {
            // A lead byte with nothing after it.
            out += kReplacement;
            break;
        }
        // EILSEQ, or anything else: skip one byte and go on.
        out += kReplacement;
        ++in;
        --inLeft;
    }
    return out;
}

} // namespace platform
