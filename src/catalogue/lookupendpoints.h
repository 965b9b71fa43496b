#pragma once

#include <QString>
#include <QUrl>

namespace qandor {

// Where the editors' online lookup goes and how long it waits. Read from
// set.ini, section [ONLINE] (keys CATALOGUE, COVERSITE, BOOKTIMEOUT,
// MAGAZINETIMEOUT; time-outs in seconds); a missing key keeps its default.
struct LookupEndpoints {
    // The library catalogue's search page (an Aleph OPAC, path "/F").
    QUrl catalogue{QStringLiteral("http://opac.nlc.cn/F")};
    // The book review site whose book search finds the covers.
    QUrl coverSite{QStringLiteral("https://book.douban.com/")};
    // A book or cover lookup gives up after this long; a magazine lookup
    // walks up to 20 records and gets longer.
    int bookTimeoutMs = 15000;
    int magazineTimeoutMs = 60000;
};

class IniFile;
// The settings as set.ini gives them; a missing or unreadable key (or a
// time-out below one second) keeps the default.
LookupEndpoints readLookupEndpoints(const IniFile &ini);

} // namespace qandor
