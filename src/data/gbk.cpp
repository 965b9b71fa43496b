/*
 * Converts between GB18030 bytes and Qt text through iconv, and checks whether bytes are
 * well-formed UTF-8. Every conversion goes through run, which resets the converter, grows its
 * output buffer on demand, and skips any byte iconv rejects while recording the loss. convert
 * opens and closes a converter for each call, while GbkDecoder keeps one converter and one buffer
 * open across many calls. isValidUtf8 scans bytes by itself and needs no converter.
 */
#include "data/gbk.h"

#include <cerrno>
#include <iconv.h>

namespace qandor {

namespace {

// Runs `in` through an open conversion into `out`; false when a byte had
// to be skipped.
bool run(iconv_t cd, QByteArrayView in, QByteArray &out)
{
    bool ok = true;
    // Resets the converter's shift state, so a sequence left unfinished by an earlier call on a
    // reused converter cannot leak into this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Starting capacity. The buffer only grows here, so a reused buffer keeps its larger size
    // between calls.
    if (out.size() < in.size() * 4 + 16)
        out.resize(in.size() * 4 + 16);
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1))
            continue;
        // The output is full. Double the buffer and put outPtr back at the same offset, because
        // resize may move the data.
        if (errno == E2BIG) {
            const auto used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // An invalid or truncated sequence: skip one byte and mark the loss.
        ok = false;
        ++inPtr;
        --inLeft;
    }
    // Shrinks the buffer to the bytes actually written.
    out.resize(outPtr - out.data());
    return ok;
}

QByteArray convert(const char *to, const char *from, QByteArrayView in, bool *ok)
{
    *ok = true;
    // Empty input returns empty text with *ok true and opens no converter.
    if (in.isEmpty())
        return {};
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1. In that case nothing is converted and *ok is
    // false.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *ok = false;
        return {};
    }
    QByteArray out;
    *ok = run(cd, in, out);
    iconv_close(cd);
    return out;
}

} // namespace

QString fromGbk(const QByteArray &bytes)
{
    // The skipped-byte flag is discarded here; callers that need it use the overload that takes
    // ok.
    bool ok = false;
    return fromGbk(bytes, &ok);
}

QString fromGbk(const QByteArray &bytes, bool *ok)
{
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, ok));
}

QString fromGbk(QByteArrayView bytes, bool *ok)
{
    return QString::fromUtf8(convert("UTF-8", "GB18030", bytes, ok));
}

// The converter is opened once. A failed open leaves -1 in m_cd, which decode and the destructor
// both test for.
GbkDecoder::GbkDecoder() : m_cd(iconv_open("UTF-8", "GB18030")) {}

GbkDecoder::~GbkDecoder()
{
    if (m_cd != reinterpret_cast<void *>(-1))
        iconv_close(static_cast<iconv_t>(m_cd));
}

QString GbkDecoder::decode(QByteArrayView bytes, bool *ok)
{
    *ok = true;
    // Plain ASCII (numbers, codes, most Latin records) needs no conversion.
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes);
    if (m_cd == reinterpret_cast<void *>(-1)) {
        *ok = false;
        return {};
    }
    *ok = run(static_cast<iconv_t>(m_cd), bytes, m_buffer);
    // m_buffer is kept between calls, so repeated decodes reuse its memory.
    return QString::fromUtf8(m_buffer);
}

QByteArray toGbk(const QString &text)
{
    bool ok = false;
    return convert("GB18030", "UTF-8", text.toUtf8(), &ok);
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The lead byte fixes three things: how many continuation bytes follow, the smallest code
        // point that length may hold, and the lead's payload bits. A stray continuation byte
        // (0x80–0xBF), or any byte from 0xF8 up, falls through to rejection.
        int more = 0;
        unsigned min = 0, cp = 0;
        if ((c & 0xe0) == 0xc0) {
            more = 1, min = 0x80, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2, min = 0x800, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The lead needs `more` bytes after it; a lone E4 with fewer than two bytes left fails
        // here.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past 0x10FFFF (F4 90 80
        // 80), and UTF-16 surrogates (ED A0 80 is 0xD800).
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        p += more + 1;
    }
    return true;
}

} // namespace qandor
