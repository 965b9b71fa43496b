#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace qandor {

// One cell of a sheet as the file holds it.
struct SheetCell {
    enum Kind { Empty, Text, Number, Date, Boolean };
    Kind kind = Empty;
    QString text; // numbers without exponent or ".0", dates yyyy-MM-dd, booleans "1"/"0"
    QDate date;   // for Date cells
    bool isEmpty() const { return kind == Empty || (kind == Text && text.trimmed().isEmpty()); }
};

// The cells of one sheet; rows[0] is the sheet's row 1, cells[0] column A.
struct SheetData {
    QList<QList<SheetCell>> rows;
    QString sheetName;
    // Rows that could not be read as they are (1-based row → reason): a
    // CSV row whose bytes are neither UTF-8 nor GBK.
    QHash<int, QString> rowProblems;
    const SheetCell &cell(int row, int column) const; // 1-based; an empty cell outside
    int rowCount() const { return int(rows.size()); }
};

// Reads the sheet a spreadsheet file opens on (.xlsx: the active tab, .xls:
// the first sheet) or a .csv file (RFC 4180 quoting; UTF-8 or GBK, decided
// row by row, a row that is neither listed in rowProblems).
// False with *error set (a message for the operator) when the file is not
// a spreadsheet, is protected by a password or is damaged.
bool readSpreadsheet(const QString &path, SheetData &out, QString *error);
bool readXlsx(const QString &path, SheetData &out, QString *error);
bool readXls(const QString &path, SheetData &out, QString *error);
bool readCsv(const QByteArray &bytes, SheetData &out);

// A spreadsheet date serial (days since 1899-12-30, or since 1904-01-01).
QDate dateFromSerial(double serial, bool system1904 = false);
// "2009/5/1", "2009-05-01", "2009.5.1", "2009年5月1日" (a time after it is
// ignored); invalid otherwise.
QDate dateFromText(const QString &text);
// A number as a person writes it: 9787111071273, 12.5, never 9.78711e+12.
QString numberText(double value);
// True when an .xlsx number format shows a date: the built-in formats
// 14-22, 27-36 and 50-58, or a custom code with day or year parts.
bool isDateFormat(int numFmtId, const QString &formatCode);

} // namespace qandor
