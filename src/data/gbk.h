#pragma once

#include <QByteArray>
#include <QString>

namespace qandor {

// The Chinese code page of the files the program shares with the world
// outside the database (set.ini, the class-tree cache, MARC files).
// Encoding uses GB18030, which writes every GBK character exactly as GBK
// does and can still write the rare character GBK lacks instead of losing it.
QString fromGbk(const QByteArray &bytes);
// The same; *ok false when a byte sequence was not valid GB18030 (and was skipped).
QString fromGbk(const QByteArray &bytes, bool *ok);
QByteArray toGbk(const QString &text);
// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates): the test that tells UTF-8 text from GBK text.
bool isValidUtf8(QByteArrayView bytes);
// The same, telling whether every byte was a valid GBK/GB18030 sequence
// (an invalid byte is left out of the text and *ok set false).
QString fromGbk(QByteArrayView bytes, bool *ok);

// A decoder kept open over many short texts (the values of a large file):
// opening the conversion once per value would cost more than the value.
class GbkDecoder {
public:
    GbkDecoder();
    ~GbkDecoder();
    GbkDecoder(const GbkDecoder &) = delete;
    GbkDecoder &operator=(const GbkDecoder &) = delete;
    // The text of `bytes`; *ok false when a byte was not a valid sequence.
    QString decode(QByteArrayView bytes, bool *ok);

private:
    void *m_cd;
    QByteArray m_buffer;
};

} // namespace qandor
