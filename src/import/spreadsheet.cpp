/*
 * Reads a spreadsheet file into SheetData, a grid of SheetCell rows that SheetData::cell reads by
 * 1-based row and column. readSpreadsheet looks at the first bytes and the file suffix and hands
 * the file to one of three readers. readXlsx walks the zip parts with QXmlStreamReader: workbook,
 * its relationships, shared strings, styles, then the chosen worksheet. readXls asks the freexl
 * library for the first sheet cell by cell, and readCsv splits the bytes itself and decodes each
 * row as UTF-8 or GBK. The free helpers turn date serials, date text and doubles into the text
 * forms a SheetCell keeps, and each reader clears out.rows before filling it.
 */
#include "import/spreadsheet.h"
#include "data/gbk.h"
#include "import/marcfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include "import/ziparchive.h"

namespace qandor {

// Every position outside the grid gets one function-local static empty cell, including a column
// past the end of a shorter row: cell(3, 5) on a row of two cells yields an Empty cell.
const SheetCell &SheetData::cell(int row, int column) const
{
    static const SheetCell empty;
    if (row < 1 || row > rows.size())
        return empty;
    const QList<SheetCell> &r = rows.at(row - 1);
    return column >= 1 && column <= r.size() ? r.at(column - 1) : empty;
}

QDate dateFromSerial(double serial, bool system1904)
{
    // Only whole days count, so the time-of-day fraction is dropped; floor rounds a negative
    // serial down, so -0.5 becomes day -1. Example in the 1900 system: serial 1 is 1899-12-31 plus
    // one day, 1900-01-01.
    const qint64 days = qint64(std::floor(serial));
    if (system1904)
        return QDate(1904, 1, 1).addDays(days);
    // The 1900 system counts a 29 February 1900 that never was: from 1 March
    // 1900 on, day 0 is 1899-12-30.
    return days >= 61 ? QDate(1899, 12, 30).addDays(days) : QDate(1899, 12, 31).addDays(days);
}

QDate dateFromText(const QString &text)
{
    // Static, so the pattern is compiled once. It takes a four-digit year, then a one- or
    // two-digit month and day, split by '-', '/', '.' or the year and month characters, with an
    // optional day character. A time after a space or 'T' may follow, but it is never captured.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // QDate built from out-of-range parts such as month 13 is invalid, so callers must still check
    // isValid().
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString numberText(double value)
{
    // Whole values below 1e15 in magnitude print through qint64, so no exponent appears:
    // 9787111071273.0 becomes "9787111071273". The bound keeps the cast inside the range of
    // qint64.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Other values print with ten fixed decimals, then lose trailing zeros and a bare point: 12.5
    // gives "12.5000000000" and then "12.5", and 1e20 ends as "100000000000000000000".
    QString t = QString::number(value, 'f', 10);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

bool isDateFormat(int numFmtId, const QString &formatCode)
{
    // Built-in ids in these ranges count as dates whatever their code says.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    // A custom id with no code found in styles.xml is not a date.
    if (formatCode.isEmpty())
        return false;
    // Leave out quoted text, [colour]/[locale] parts and escaped characters.
    QString code;
    bool quoted = false;
    int bracket = 0;
    // Examples: [Red]0.00"days" keeps only "0.00", so the quoted y and d do not count, while
    // yyyy/mm/dd keeps every letter and matches. A backslash skips the character after it, and the
    // bracket depth never drops below zero, so a stray ']' cannot hide the text after it.
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket) {
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else {
            code += c.toLower();
        }
    }
    // Only y and d decide, so a time-only code such as h:mm:ss is not a date.
    return code.contains(QLatin1Char('y')) || code.contains(QLatin1Char('d'));
}

namespace {

// ---------- .xlsx ----------

bool readEntry(const ZipArchive &zip, const QString &name, QByteArray &out) { return zip.read(name, out); }

// A missing attribute gives an empty string, which toInt reads as 0; the callers below rely on
// this for a missing style and a missing row number.
QString attr(const QXmlStreamReader &x, const char *name) { return x.attributes().value(QLatin1String(name)).toString(); }

// "B12" → column 2, row 12.
bool cellRef(QStringView ref, int &row, int &column)
{
    // Letters are base-26 digits with A as 1, upper-cased first: "AB3" gives column 1*26+2 = 28
    // and row 3.
    column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    // The rest after the letters must be a whole integer, so "B", "12" or "B1x" fail.
    return ok && column > 0 && row > 0;
}

// The text of an <si> or <is>: its <t> elements, phonetic runs left out.
QString richText(QXmlStreamReader &x)
{
    // The element's own name is kept so that the loop stops at its matching end tag, leaving the
    // reader past the <si> or <is> for the caller.
    const QString end = x.name().toString();
    QString out;
    // A depth counter rather than a flag, so <t> stays skipped inside nested rPh runs until every
    // rPh has closed; readElementText consumes each kept <t> up to its end tag.
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && !phonetic)
                out += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return out;
}

QString resolveTarget(const QString &target)
{
    // A leading '/' names a path from the package root: "/xl/worksheets/sheet2.xml" becomes
    // "xl/worksheets/sheet2.xml". Other targets are relative to xl/: "worksheets/sheet1.xml"
    // becomes "xl/worksheets/sheet1.xml". Each leading "../" drops that base, so "../sheet.xml"
    // becomes "sheet.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString t = target;
    QString base = QStringLiteral("xl/");
    while (t.startsWith(QLatin1String("../"))) {
        t = t.mid(3);
        base.clear();
    }
    return base + t;
}

} // namespace

bool readXlsx(const QString &path, SheetData &out, QString *error)
{
    const QString damaged = QStringLiteral("文件不是有效的Excel工作簿（.xlsx），或已损坏：") + QFileInfo(path).fileName();
    const QString locked = QStringLiteral("Excel文件设有密码保护，无法读取，请先在Excel中取消密码后再导入：") + QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：") + file.errorString();
        return false;
    }
    // The whole file is held in memory, and the zip is opened from these bytes.
    const QByteArray bytes = file.readAll();
    ZipArchive zip;
    if (!zip.open(bytes)) {
        // A password-protected workbook is an encrypted compound file, not a zip.
        *error = bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) ? locked : damaged;
        return false;
    }
    // A zip whose members are encrypted also counts as password-protected.
    if (zip.hasEncryptedMembers()) {
        *error = locked;
        return false;
    }
    QByteArray workbook, rels, shared, styles, sheet;
    if (!readEntry(zip, QStringLiteral("xl/workbook.xml"), workbook)) {
        *error = damaged;
        return false;
    }
    // The relationships part is optional; without it the sheet path is guessed below.
    readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), rels);

    bool date1904 = false;
    int activeTab = 0;
    // Sheets in workbook order, each with the relationship id that leads to its part.
    QList<std::pair<QString, QString>> sheets; // name, relationship id
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            // date1904 accepts both "1" and "true". activeTab only changes when workbookView
            // carries it, so by default the first sheet is read.
            if (x.name() == QLatin1String("workbookPr"))
                date1904 = attr(x, "date1904") == QLatin1String("1") || attr(x, "date1904") == QLatin1String("true");
            else if (x.name() == QLatin1String("workbookView") && !attr(x, "activeTab").isEmpty())
                activeTab = attr(x, "activeTab").toInt();
            else if (x.name() == QLatin1String("sheet"))
                sheets.append({attr(x, "name"), x.attributes().value(QLatin1String("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                                                                     QLatin1String("id")).toString()});
        }
        // A workbook part with no sheet elements is treated as damaged, like unreadable XML.
        if (x.hasError() || sheets.isEmpty()) {
            *error = damaged;
            return false;
        }
    }
    // An activeTab outside the sheet list falls back to the first sheet.
    if (activeTab < 0 || activeTab >= sheets.size())
        activeTab = 0;
    QString sheetPath;
    {
        QXmlStreamReader x(rels);
        while (!x.atEnd()) {
            x.readNext();
            // The relationship whose Id matches the active sheet's id gives the path; if several
            // match, the last one wins.
            if (x.isStartElement() && x.name() == QLatin1String("Relationship") && attr(x, "Id") == sheets.at(activeTab).second)
                sheetPath = resolveTarget(attr(x, "Target"));
        }
    }
    // Without a match the path follows the default naming by position: activeTab 2 gives
    // xl/worksheets/sheet3.xml.
    if (sheetPath.isEmpty())
        sheetPath = QStringLiteral("xl/worksheets/sheet%1.xml").arg(activeTab + 1);
    if (!readEntry(zip, sheetPath, sheet)) {
        *error = damaged;
        return false;
    }
    out.sheetName = sheets.at(activeTab).first;

    // Shared strings are optional; a "s" cell whose index is past the list gets an empty string
    // through QStringList::value.
    QStringList strings;
    if (readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), shared)) {
        QXmlStreamReader x(shared);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                strings << richText(x);
        }
    }
    // dateStyle[i] tells whether the i-th xf inside cellXfs uses a date format. Custom codes are
    // looked up among the numFmt elements read so far, so a code is found only if its numFmt comes
    // before cellXfs. inCellXfs keeps the xf elements of other lists out.
    QList<bool> dateStyle; // by cell style index
    if (readEntry(zip, QStringLiteral("xl/styles.xml"), styles)) {
        QHash<int, QString> codes;
        QXmlStreamReader x(styles);
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    codes.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = attr(x, "numFmtId").toInt();
                    dateStyle << isDateFormat(id, codes.value(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    out.rows.clear();
    QXmlStreamReader x(sheet);
    // These track position for elements that omit r: a row without r follows the previous row, and
    // a cell without r takes the column after the previous cell.
    int nextRow = 0, nextColumn = 0;
    // Only merges that span more than one row are kept (r2 > r1), so a merge over columns of a
    // single row is dropped here.
    struct Merge {
        int row, column, lastRow;
    };
    QList<Merge> merged;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const int r = attr(x, "r").toInt();
            nextRow = r > 0 ? r : nextRow + 1;
            nextColumn = 0;
            continue;
        }
        if (x.name() == QLatin1String("mergeCell")) {
            const QStringList ends = attr(x, "ref").split(QLatin1Char(':'));
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            if (ends.size() == 2 && cellRef(ends[0], r1, c1) && cellRef(ends[1], r2, c2) && r2 > r1 && r2 <= 1048576)
                merged.append({r1, c1, r2});
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        int row = nextRow, column = nextColumn + 1;
        const QString ref = attr(x, "r");
        // A reference that is present but unreadable makes the whole file count as damaged.
        if (!ref.isEmpty() && !cellRef(ref, row, column)) {
            *error = damaged;
            return false;
        }
        nextColumn = column;
        const QString type = attr(x, "t");
        const int style = attr(x, "s").toInt();
        QString value;
        bool hasValue = false;
        // Reads the cell's children up to </c>; formula text is not read, and only the cached <v>
        // value is used.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("v")) {
                    value = x.readElementText();
                    hasValue = true;
                } else if (x.name() == QLatin1String("is")) {
                    value = richText(x);
                    hasValue = true;
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                break;
            }
        }
        // Cells with neither <v> nor <is>, such as blanks that only carry a style, are skipped, as
        // are rows past 1048576 and columns past 16384.
        if (!hasValue || row < 1 || column < 1 || row > 1048576 || column > 16384)
            continue;
        SheetCell cell;
        // Type "s" holds an index into the shared strings, "str" a formula's text result, and "e"
        // an error, which is kept as its text.
        if (type == QLatin1String("s")) {
            const int i = value.toInt();
            cell = {SheetCell::Text, strings.value(i), {}};
        } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
            cell = {SheetCell::Text, value, {}};
        } else if (type == QLatin1String("b")) {
            // A boolean becomes "1" only for a value of exactly 1 after trimming; anything else
            // becomes "0".
            cell = {SheetCell::Boolean, value.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"), {}};
        } else if (type == QLatin1String("e")) {
            cell = {SheetCell::Text, value, {}};
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok) {
                cell = {SheetCell::Text, value, {}};
            } else if (dateStyle.value(style)) {
                const QDate date = dateFromSerial(d, date1904);
                cell = {SheetCell::Date, date.toString(Qt::ISODate), date};
            } else {
                // The written digits are kept when they are plain (no exponent).
                const bool plain = !value.contains(QLatin1Char('E')) && !value.contains(QLatin1Char('e'));
                QString text = plain ? value.trimmed() : numberText(d);
                // Examples: "12.50" becomes "12.5" and "3.0" becomes "3"; "0100" keeps its leading
                // zero, having no point. "1.5E3" goes through numberText and becomes "1500".
                if (plain && text.contains(QLatin1Char('.'))) {
                    while (text.endsWith(QLatin1Char('0')))
                        text.chop(1);
                    if (text.endsWith(QLatin1Char('.')))
                        text.chop(1);
                }
                cell = {SheetCell::Number, text, {}};
            }
        }
        // Rows and cells are padded with empty entries so that rows[row-1] and cells[column-1]
        // exist; a later cell with the same reference overwrites the earlier one.
        while (out.rows.size() < row)
            out.rows.append(QList<SheetCell>());
        QList<SheetCell> &cells = out.rows[row - 1];
        while (cells.size() < column)
            cells.append(SheetCell());
        cells[column - 1] = cell;
    }
    if (x.hasError()) {
        *error = damaged;
        return false;
    }
    // A cell merged over several rows holds its value in the top row only;
    // each row it covers gets the value, as a reader of the sheet sees it.
    // Cells merged across columns are left: the value belongs to one column.
    for (const Merge &m : std::as_const(merged)) {
        // The top cell is copied, not referenced, because rows are appended below and that may
        // move the stored cells.
        const SheetCell top = out.cell(m.row, m.column);
        if (top.isEmpty())
            continue;
        while (out.rows.size() < m.lastRow)
            out.rows.append(QList<SheetCell>());
        // Example: A2:A4 with a value in A2 copies it into A3 and A4, overwriting any cell already
        // there.
        for (int r = m.row + 1; r <= m.lastRow; ++r) {
            QList<SheetCell> &cells = out.rows[r - 1];
            while (cells.size() < m.column)
                cells.append(SheetCell());
            cells[m.column - 1] = top;
        }
    }
    return true;
}

// ---------- .xls ----------

bool readXls(const QString &path, SheetData &out, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    const void *handle = nullptr;
    const QByteArray local = QFile::encodeName(path);
    // freexl takes the path as local 8-bit bytes from QFile::encodeName.
    const int rc = freexl_open(local.constData(), &handle);
    if (rc != FREEXL_OK) {
        // On a failed open the handle is closed here if one was set, since the scope guard exists
        // only after success.
        if (handle)
            freexl_close(handle);
        *error = QStringLiteral("文件不是有效的Excel工作簿（.xls），或已损坏：") + name;
        return false;
    }
    // From here the guard closes the handle on every return.
    auto close = qScopeGuard([&] { freexl_close(handle); });
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        *error = QStringLiteral("Excel文件设有密码保护，无法读取，请先在Excel中取消密码后再导入：") + name;
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    const char *sheetName = nullptr;
    // The first sheet (index 0) is always read, whatever tab was active. Its dimensions size both
    // loops.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        *error = QStringLiteral("文件不是有效的Excel工作簿（.xls），或已损坏：") + name;
        return false;
    }
    if (freexl_get_worksheet_name(handle, 0, &sheetName) == FREEXL_OK && sheetName)
        out.sheetName = QString::fromUtf8(sheetName);
    out.rows.clear();
    // Every row gets exactly `columns` cells, so the grid is rectangular, with unset cells left
    // Empty.
    for (unsigned int r = 0; r < rows; ++r) {
        QList<SheetCell> cells;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            SheetCell cell;
            // Any cell that cannot be read abandons the whole file.
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                *error = QStringLiteral("文件不是有效的Excel工作簿（.xls），或已损坏：") + name;
                return false;
            }
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell = {SheetCell::Number, QString::number(v.value.int_value), {}};
                break;
            case FREEXL_CELL_DOUBLE:
                cell = {SheetCell::Number, numberText(v.value.double_value), {}};
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell = {SheetCell::Text, QString::fromUtf8(v.value.text_value), {}};
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // The first ten characters of the text are parsed as an ISO date, dropping any
                // time part; text that does not start that way gives an invalid date and empty
                // text.
                const QDate d = QDate::fromString(QString::fromUtf8(v.value.text_value).left(10), Qt::ISODate);
                cell = {SheetCell::Date, d.toString(Qt::ISODate), d};
                break;
            }
            case FREEXL_CELL_TIME:
                cell = {SheetCell::Text, QString::fromUtf8(v.value.text_value), {}};
                break;
            // Other cell types leave the cell Empty.
            default:
                break;
            }
            cells.append(cell);
        }
        out.rows.append(cells);
    }
    return true;
}

// ---------- .csv ----------

bool readCsv(const QByteArray &raw, SheetData &out)
{
    // Cut into rows and cells on the bytes: quotes, commas and line ends are
    // ASCII and never part of a UTF-8 or GBK character. Each row is then
    // decoded on its own, so a row saved in the other character set is read
    // right and bytes that are neither are named with their row, never
    // dropped or guessed.
    const bool bom = raw.startsWith("\xEF\xBB\xBF");
    // A BOM is skipped, and with it every row is taken as UTF-8.
    const QByteArrayView bytes = QByteArrayView(raw).sliced(bom ? 3 : 0);
    // When the whole file is valid UTF-8, the checks per field are skipped and every row counts as
    // UTF-8.
    const bool wholeUtf8 = bom || isValidUtf8(bytes);
    // cells and quoted run in parallel, one entry per field; ascii, utf8 and wide summarise the
    // bytes of all the row's fields.
    struct RawRow {
        QList<QByteArray> cells;
        QList<bool> quoted;
        bool ascii = true, utf8 = true;
        bool wide = false; // a byte that starts a 3- or 4-byte UTF-8 character (all CJK ones do)
    };
    QList<RawRow> rows;
    RawRow row;
    QByteArray field;
    // quoted means inside a quoted field now; fieldQuoted means the current field began with a
    // quote; any means bytes have come since the last line end.
    bool quoted = false, fieldQuoted = false, any = false;
    int utf8Rows = 0, otherRows = 0;
    auto endField = [&] {
        for (char c : std::as_const(field)) {
            row.ascii = row.ascii && static_cast<unsigned char>(c) < 0x80;
            row.wide = row.wide || static_cast<unsigned char>(c) >= 0xe0;
        }
        row.utf8 = row.utf8 && (wholeUtf8 || isValidUtf8(field));
        row.cells.append(field);
        row.quoted.append(fieldQuoted);
        field.clear();
        fieldQuoted = false;
    };
    auto endRow = [&] {
        endField();
        // Rows with only ASCII bytes read the same either way, so they count toward neither tally.
        if (!row.ascii)
            ++(row.utf8 ? utf8Rows : otherRows);
        rows.append(std::move(row));
        row = RawRow();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        any = true;
        // Inside quotes, commas and line ends are field text, so a field can span lines, and a
        // doubled quote gives one: "a""b" reads as a"b.
        if (quoted) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += c;
                    ++i;
                } else {
                    // Bytes after the closing quote are appended as plain text: "ab"c gives abc.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            quoted = fieldQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            // CR LF is one line end, and a lone CR or LF also ends a row. A blank line gives a row
            // with one empty unquoted field.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            endRow();
            any = false;
        } else {
            field += c;
        }
    }
    // A last row with no line end after it is still added; a file ending in a line end adds no
    // extra row, and empty input gives no rows.
    if (any)
        endRow();

    // Short GBK text can happen to be valid UTF-8 ("图" is, as two-byte
    // characters); Chinese in UTF-8 takes three bytes a character. In a file
    // that is mostly GBK, a row valid as UTF-8 with only short characters is
    // read as GBK.
    const bool mostlyGbk = otherRows > utf8Rows;
    GbkDecoder gbk;
    out.rows.clear();
    out.rowProblems.clear();
    out.rows.reserve(rows.size());
    for (const RawRow &r : std::as_const(rows)) {
        // Example: with five rows that are invalid as UTF-8 and two non-ASCII rows that are valid,
        // a valid row with no byte of 0xE0 or above is read as GBK. A valid row with such a byte
        // stays UTF-8.
        bool asGbk = !r.ascii && (!r.utf8 || (mostlyGbk && !r.wide));
        QList<QString> texts;
        bool decoded = true;
        if (asGbk) {
            for (const QByteArray &f : r.cells) {
                bool ok = true;
                texts << gbk.decode(f, &ok);
                decoded = decoded && ok;
            }
            // A row that fails as GBK but is valid UTF-8 is decoded as UTF-8 instead and counts as
            // read.
            if (!decoded && r.utf8) {
                asGbk = false;
                decoded = true;
                texts.clear();
            }
        }
        if (!asGbk)
            for (const QByteArray &f : r.cells)
                texts << QString::fromUtf8(f);
        QList<SheetCell> cells;
        cells.reserve(r.cells.size());
        // An empty unquoted field becomes an Empty cell; a quoted field, even "", becomes a Text
        // cell.
        for (qsizetype i = 0; i < r.cells.size(); ++i)
            cells.append(r.cells.at(i).isEmpty() && !r.quoted.at(i) ? SheetCell() : SheetCell{SheetCell::Text, texts.at(i), {}});
        out.rows.append(cells);
        // A row that fails both ways keeps the GBK decoder's text and is listed by its 1-based
        // number, which equals the row count just after the append.
        if (!decoded)
            out.rowProblems.insert(int(out.rows.size()), QStringLiteral("该行含有既不是UTF-8也不是GBK编码的字节，无法读取"));
    }
    // CSV input never fails, however its bytes decode.
    return true;
}

bool readSpreadsheet(const QString &path, SheetData &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开文件：") + f.errorString();
        return false;
    }
    // peek reads the first eight bytes without consuming them.
    const QByteArray head = f.peek(8);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A file starting with these bytes goes to the .xlsx reader whatever its suffix.
    if (head.startsWith("PK\x03\x04"))
        return readXlsx(path, out, error);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // An .xlsx with a password is an encrypted compound file too.
        if (suffix == QLatin1String("xlsx"))
            return readXlsx(path, out, error);
        return readXls(path, out, error);
    }
    // Files matching neither signature are read as CSV only with a csv or txt suffix, in any case;
    // any other suffix is rejected.
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        const QByteArray bytes = f.readAll();
        return readCsv(bytes, out);
    }
    *error = QStringLiteral("文件不是Excel工作簿（.xls、.xlsx）或CSV文件，或已损坏：") + QFileInfo(path).fileName();
    return false;
}

} // namespace qandor
