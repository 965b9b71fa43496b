#pragma once

#include "catalogue/cataloguepages.h"
#include "import/marcprofile.h"
#include "z3950/copycatalogueclient.h"

namespace qandor::CopyRecords {

// The columns records fetched over Z39.50/SRU are read into: those of the
// MARC 21 profile of the kind (for books the CNMARC columns and 所属丛书,
// 备注信息; a CNMARC record leaves those two empty), so records of both
// formats import through one MarcImport.
const MarcProfile &importProfile(MarcProfile::Kind kind);
// The tag table for a target's record format.
const MarcProfile &profileFor(MarcProfile::Kind kind, Z3950Target::Syntax syntax);

struct Rows {
    QList<QStringList> rows; // in importProfile(kind)'s columns
    QStringList problems;    // records that could not be read, with the reason
};
// The records of a found answer, read by the MARC import's own reader.
Rows read(MarcProfile::Kind kind, const CopyCatalogue::Answer &answer);

// A row as a record of the lookup cache (Book/Magazine columns; 定价 "0"
// when there is none) for the editors and the chooser.
CatalogueRecord toCatalogueRecord(MarcProfile::Kind kind, const QStringList &values);

} // namespace qandor::CopyRecords
