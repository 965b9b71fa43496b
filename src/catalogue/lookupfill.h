#pragma once

#include "catalogue/cataloguepages.h"
#include "catalogue/editorrecord.h"

namespace qandor::LookupFill {

// A catalogue record (read online or chosen from the cache) into the book
// editor's record: the description columns, 定价 as money and ISBN as the
// 13-digit form of 标准ISBN. Copy, class and call number columns the
// record does not describe are left alone.
void book(EditorRecord &record, const CatalogueRecord &found);
// The same into the magazine editor's record; ISSN is 标准ISSN without "-".
void magazine(EditorRecord &record, const CatalogueRecord &found);

} // namespace qandor::LookupFill
