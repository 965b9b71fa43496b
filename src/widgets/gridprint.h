#pragma once

#include <QFont>

#include <QList>
#include <QString>

class QPaintDevice;
class QPagedPaintDevice;

namespace qandor {

class GridModel;
class DataGrid;

// Paints every row of the grid (visible columns, fitted to the page width)
// onto a paged device: the title on each page, the column titles repeated
// on each page, grid lines, rows stretched to their text, the footer rows
// after the last row and "第n页 共m页" at the bottom. Returns the number of
// pages; 0 when the device could not be painted on.
int renderGrid(const GridModel &model, QPagedPaintDevice &device, const QString &title);

// Where renderGrid puts the rows: a value never loses characters to its
// cell, and a row taller than a page goes on over the next pages. Columns
// are as wide as their dates, prices, numbers and words need (the font
// steps down to 6 points before one is split), the rest of the page going
// to the columns whose text would wrap; text wraps at words, and anywhere
// only when one word is wider than a quarter of the page.
struct GridPrintPlan {
    struct Piece {
        int line;   // data rows first, then the footer rows
        int offset; // how much of the row's top went on earlier pages
        int height;
    };
    QList<int> lineHeights;      // device units, whole rows
    QList<QList<Piece>> pages;   // what each page shows below its titles
    int bodyHeight = 0;          // the room for rows on a page
    QList<int> columnWidths;     // device units, the visible columns in order
    int bodyPoints = 9;          // the size of the rows' font
};
GridPrintPlan planGridPrint(const GridModel &model, QPaintDevice &device);

// The print command: a print preview of the grid, landscape or portrait,
// from which the operator prints.
void printGrid(DataGrid &grid, bool landscape, const QString &title);

// The library's name, printed above the title of every grid and report
// page (set from the system parameters; empty: none).
void setPrintedLibraryName(const QString &name);
QString printedLibraryName();

// The font of printed pages and charts: 宋体 where installed, otherwise a
// CJK family that carries the same characters.
QFont printFont(int points, bool bold = false);

} // namespace qandor
