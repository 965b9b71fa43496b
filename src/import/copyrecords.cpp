/*
 * Reads the records a Z39.50/SRU target returned into rows in the columns of the MARC 21 import
 * profile, whatever the record syntax, and turns a row into a lookup-cache record by column
 * position. read picks the tag table by syntax, runs it through MarcFile as UTF-8 and pads short
 * rows.
 */
#include "import/copyrecords.h"
#include "import/marcfile.h"

namespace qandor::CopyRecords {

const MarcProfile &importProfile(MarcProfile::Kind kind)
{
    return kind == MarcProfile::Kind::Books ? marc21BookMarcProfile() : marc21MagazineMarcProfile();
}

const MarcProfile &profileFor(MarcProfile::Kind kind, Z3950Target::Syntax syntax)
{
    if (syntax == Z3950Target::Syntax::Marc21)
        return importProfile(kind);
    // Any syntax other than MARC 21 uses the other book or magazine tag table.
    return kind == MarcProfile::Kind::Books ? bookMarcProfile() : magazineMarcProfile();
}

Rows read(MarcProfile::Kind kind, const CopyCatalogue::Answer &answer)
{
    Rows out;
    const MarcProfile &profile = profileFor(kind, answer.syntax);
    // Rows from a tag table with fewer columns are padded with empty strings to this width, so
    // every row has the import profile's length.
    const int width = int(importProfile(kind).columns.size());
    MarcFile file(profile);
    // YAZ has converted every record to UTF-8.
    file.setBytes(answer.records.join(), MarcEncoding::Utf8);
    QList<MarcRow> rows;
    QList<MarcProblem> problems;
    file.readAll(rows, problems);
    for (MarcRow &r : rows) {
        while (r.values.size() < width)
            r.values << QString();
        out.rows << r.values;
    }
    for (const MarcProblem &p : problems)
        out.problems << QStringLiteral("“%1”的第%2条记录：%3").arg(answer.target).arg(p.record).arg(p.reason);
    return out;
}

CatalogueRecord toCatalogueRecord(MarcProfile::Kind kind, const QStringList &values)
{
    const MarcProfile &p = importProfile(kind);
    CatalogueRecord r;
    for (qsizetype i = 0; i < p.columns.size(); ++i)
        r.insert(p.columns.at(i), values.value(i));
    // An empty or absent price becomes "0".
    if (r.value(QStringLiteral("定价")).isEmpty())
        r.insert(QStringLiteral("定价"), QStringLiteral("0"));
    return r;
}

} // namespace qandor::CopyRecords
