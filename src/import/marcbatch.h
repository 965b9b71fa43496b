#pragma once

#include "import/marcfile.h"
#include "import/marcimport.h"

namespace qandor {

// The MARC import without a window, for files that arrive every night: the
// same reading and the same import rules as the screens, with the
// duplicates' answer given beforehand.
struct MarcBatchOptions {
    MarcEncoding encoding = MarcEncoding::Auto;
    DuplicateChoice duplicates = DuplicateChoice::Skip;
};

struct MarcBatchSummary {
    bool fileRead = false;    // false: `error` says why
    bool databaseOk = true;   // false: the import stopped on a database error
    QString error;
    MarcEncoding encoding = MarcEncoding::Gbk;
    int records = 0;          // records in the file
    int read = 0;             // records read into rows
    int imported = 0, skipped = 0, failed = 0; // failed includes unreadable records
    QString failureFile;      // written when anything was skipped or failed
};

// Reads `path`, imports every record and writes the records that were not
// imported, with their reasons, to `path` + ".errors.txt".
MarcBatchSummary runMarcBatch(Database &db, MessageSink &messages, const MarcProfile &profile, const QString &path,
                              const MarcBatchOptions &options);

} // namespace qandor
