#pragma once

#include "catalogue/itemnumbering.h"
#include "catalogue/lookupendpoints.h"
#include "data/lookups.h"
#include "widgets/labelpage.h"

#include <QString>
#include <functional>

class QObject;

namespace qandor {

class CopyCatalogueSource;

// What the catalogue screens take from their opener (the main window or a
// manager): the database and the message sink, the tree cache file, the numbering
// rules from the system parameters and the operator's publisher right.
struct CatalogueContext {
    Database *database = nullptr;
    MessageSink *sink = nullptr;
    Database &db() const { return *database; }
    MessageSink &messages() const { return *sink; }
    QString treeFile;
    NumberRule bookRule{true, 5};
    NumberRule magazineRule{true, 5};
    // The right "出版社信息设置": the publisher list opened from an editor
    // keeps its maintenance buttons.
    bool publisherRight = true;
    // Called after the numbering dialog saved new rules (the hub reloads
    // its system parameters).
    std::function<void()> settingsSaved;
    // Where the online lookup of the editors goes (set.ini [ONLINE]).
    LookupEndpoints lookup;
    // The Z39.50/SRU targets beside the web catalogue (the program layer
    // makes one per editor; none: the editors offer the web catalogue only).
    std::function<CopyCatalogueSource *(QObject *parent)> copySource;
    // This desk's printer offset for the label reports.
    PrintOffset labelOffset;
};

} // namespace qandor
