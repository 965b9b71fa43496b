/*
 * Builds a reproducible synthetic CNMARC file. A mt19937_64 seeded from `seed` draws each record's
 * ISBN, price, title, place, publisher, year, page count, subject and class from the fixed lists
 * below. marcRecord serialises each record's field list, and the records are appended back to
 * back. Human-readable text goes through UTF-8 or GBK, while ASCII values such as ISBN, price and
 * codes are written raw, so one seed and count always give the same bytes.
 */
#include "gen/marcgen.h"
#include "gen/isbn.h"
#include "data/gbk.h"
#include "import/marcwriter.h"

#include <QString>
#include <random>

namespace qandor::gen {

namespace {

const char *const Words[] = {"平凡的", "世界", "数据结构", "教程", "唐宋", "文化史", "现代汉语", "词典", "中国画", "技法",
                             "高等数学", "导论", "草原", "故事", "经济学原理", "案例分析", "明清", "社会生活", "江南", "雨季"};
const char *const Publishers[] = {"人民文学出版社", "清华大学出版社", "商务印书馆", "中华书局", "高等教育出版社", "科学出版社"};
const char *const Places[] = {"北京", "上海", "南京", "杭州", "广州", "成都"};
const char *const Classes[] = {"I247.5", "TP312", "K204", "H31", "J212", "O13", "F0", "G623"};
const char *const Subjects[] = {"长篇小说", "程序设计", "中国历史", "英语", "绘画技法", "数学", "经济学", "语文课"};

// Picks by `rng() % N`, so every call consumes exactly one draw; this keeps the draw sequence, and
// therefore the file, fixed for a seed.
template <size_t N>
const char *pick(const char *const (&list)[N], std::mt19937_64 &rng)
{
    return list[rng() % N];
}

} // namespace

QByteArray generateMarcFile(int records, quint64 seed, bool utf8)
{
    // The order of rng() calls inside the loop defines the output, so reordering or adding a draw
    // changes every later record for the same seed.
    std::mt19937_64 rng(seed);
    // Only human-readable text is encoded; ASCII values use toLatin1, which gives the same bytes
    // in either encoding.
    auto text = [utf8](const QString &s) { return utf8 ? s.toUtf8() : toGbk(s); };
    auto sf = [](char code, const QByteArray &v) { return marcSubfield(code, v); };
    QByteArray out;
    // Preallocates about 700 bytes per record; it is only a hint, and `out` still grows if records
    // run longer.
    out.reserve(qsizetype(records) * 700);
    for (int i = 0; i < records; ++i) {
        // Nine-digit ISBN body: "7" plus eight zero-padded digits, e.g. a draw ending in 1234
        // gives "700001234", and the check digit then makes ten characters.
        QString nine = QStringLiteral("7%1").arg(qulonglong(rng() % 100000000), 8, 10, QLatin1Char('0'));
        const QString isbn = nine + isbn10CheckDigit(nine);
        const QString title = QString::fromUtf8(pick(Words, rng)) + QString::fromUtf8(pick(Words, rng));
        // The yuan part runs 10..99 and the cents are zero-padded, e.g. "CNY45.07".
        const QString price = QStringLiteral("CNY%1.%2").arg(10 + rng() % 90).arg(rng() % 100, 2, 10, QLatin1Char('0'));
        // 001 is 1000000 + i, so control numbers are unique within one file; the author name
        // repeats every 97 records.
        QList<MarcFieldData> f{
            {"001", QByteArray::number(1000000 + i)},
            {"005", "20240628120000.0"},
            {"010", "  " + sf('a', isbn.toLatin1()) + sf('d', price.toLatin1())},
            {"100", "  " + sf('a', "20240628d2024    em y0chiy0110    ea")},
            {"101", "0 " + sf('a', "chi")},
            {"200", "1 " + sf('a', text(title)) + sf('f', text(QStringLiteral("王%1著").arg(i % 97))) + sf('g', text(QStringLiteral("李明译")))},
            {"210", "  " + sf('a', text(QString::fromUtf8(pick(Places, rng)))) + sf('c', text(QString::fromUtf8(pick(Publishers, rng))))
                        + sf('d', QByteArray::number(1990 + int(rng() % 35)))},
            {"215", "  " + sf('a', text(QStringLiteral("%1页").arg(100 + rng() % 600))) + sf('c', text(QStringLiteral("图"))) + sf('d', "26cm")},
            {"330", "  " + sf('a', text(QStringLiteral("本书是%1的一部作品，内容丰富，适合广大读者阅读。").arg(title)))},
            {"606", "0 " + sf('a', text(QString::fromUtf8(pick(Subjects, rng)))) + sf('y', text(QStringLiteral("中国"))) + sf('z', text(QStringLiteral("当代")))},
            {"690", "  " + sf('a', pick(Classes, rng)) + sf('v', "5")},
            {"801", " 0" + sf('a', "CN") + sf('b', "NLC") + sf('c', "20240628")},
            {"905", "  " + sf('a', "QANDOR") + sf('d', QByteArray::number(i))},
        };
        out += marcRecord(f);
    }
    return out;
}

} // namespace qandor::gen
