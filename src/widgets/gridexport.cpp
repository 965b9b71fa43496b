/*
 * Writes the rows a GridModel holds, using its visible columns in grid order, to an Excel workbook
 * (through libxlsxwriter), a tab-separated text file, an HTML table or an RTF table, and drives
 * the export command around that. exportKindInfo maps a menu kind to extension, dialog filter and
 * wording, and the file-name helpers and writeGridFile all rely on it. exportGrid runs the save
 * dialog and hands the path to exportGridTo. exportGridTo settles the extension, asks before
 * replacing a file, calls writeGridFile, and offers to open the result through openExportedFile.
 * Each writer takes column indices and titles from tableOf and cell text from GridModel::text, so
 * files match the screen.
 */
#include "widgets/gridexport.h"

#include "data/database.h"
#include "data/lookups.h"
#include "widgets/datagrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <xlsxwriter.h>

namespace qandor {

bool exportKindInfo(const QString &kind, ExportKindInfo &info)
{
    // The kind is trimmed and lower-cased, so " XLS" works; info.kind keeps the normalised form,
    // which writeGridFile compares against.
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("xls"))
        info = {k, QStringLiteral("xlsx"), QStringLiteral("Excel文件 (*.xlsx)"), QStringLiteral("Excel文件")};
    else if (k == QLatin1String("rtf"))
        info = {k, QStringLiteral("rtf"), QStringLiteral("Word文件 (*.rtf)"), QStringLiteral("Word文件")};
    else if (k == QLatin1String("txt"))
        info = {k, QStringLiteral("txt"), QStringLiteral("文本文件 (*.txt)"), QStringLiteral("文本文件")};
    else if (k == QLatin1String("htm"))
        info = {k, QStringLiteral("htm"), QStringLiteral("网页文件 (*.htm)"), QStringLiteral("网页文件")};
    else
        return false;
    return true;
}

QString exportDefaultName(const QString &title, const QString &kind, const QDate &today)
{
    ExportKindInfo info;
    // An unknown kind gives an empty name.
    if (!exportKindInfo(kind, info))
        return {};
    return QStringLiteral("导出") + title.trimmed() + QStringLiteral("为") + info.wording + QLatin1Char('(')
        + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')');
}

QString exportFileName(const QString &chosen, const QString &kind)
{
    ExportKindInfo info;
    // An unknown kind leaves the name untouched. For "xls": "a" becomes "a.xlsx", and "a.XLSX"
    // stays as it is.
    if (!exportKindInfo(kind, info))
        return chosen;
    const QString dotExt = QLatin1Char('.') + info.extension;
    if (chosen.endsWith(dotExt, Qt::CaseInsensitive))
        return chosen;
    // The Excel list is written as .xlsx: a name typed with the old ".xls"
    // takes the new extension instead of gaining a second one.
    if (info.extension == QLatin1String("xlsx") && chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
    return chosen + dotExt;
}

namespace {

// cols are model column indices in display order, and captions holds the matching titles, index
// for index.
struct Table {
    QList<int> cols;
    QStringList captions;
};

Table tableOf(const GridModel &model)
{
    Table t;
    t.cols = model.visibleColumns();
    for (int c : std::as_const(t.cols))
        t.captions << model.headerData(c, Qt::Horizontal).toString();
    return t;
}

bool isNull(const QVariant &v)
{
    // Invalid and null values both become blank cells in the workbook.
    return !v.isValid() || v.isNull();
}

// ---- xlsx

QString sheetName(const QString &title)
{
    // The characters Excel refuses in sheet names become '_', and the name is cut to Excel's
    // 31-character limit; an empty title falls back to "Sheet1".
    QString s = title.trimmed();
    for (QChar c : QStringLiteral("[]:*?/\\"))
        s.replace(c, QLatin1Char('_'));
    s = s.left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

bool writeXlsx(const GridModel &model, const QString &title, const QString &path, QString *error)
{
    // libxlsxwriter opens the file itself, so the path is passed in the local file-name encoding.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("无法创建文件");
        return false;
    }
    // The UTF-8 buffers here and in `keep` stay alive until the function returns, which covers
    // workbook_close, when the workbook is written.
    QByteArray titleUtf8 = title.trimmed().toUtf8();
    lxw_doc_properties props{};
    props.title = titleUtf8.data();
    workbook_set_properties(wb, &props);
    const QByteArray name = sheetName(title).toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());

    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(wb);
    // Yuan sign, thousands separators and two decimals, with the minus in front for negatives; the
    // cell stays a number.
    format_set_num_format(money, "\"￥\"#,##0.00;-\"￥\"#,##0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");

    const Table t = tableOf(model);
    QList<lxw_format *> countFormats;
    QList<QByteArray> keep;
    for (int i = 0; i < t.cols.size(); ++i) {
        const GridColumn &c = model.column(t.cols.at(i));
        lxw_format *f = nullptr;
        // A unit becomes a literal in the number format: unit "天" gives 0"天", so 12 shows as "12天"
        // and still sums. Quotes inside the unit are escaped.
        if (c.format == CellFormat::Count && !c.unit.isEmpty()) {
            f = workbook_add_format(wb);
            QString unit = c.unit;
            unit.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            keep << (QStringLiteral("0\"") + unit + QLatin1Char('"')).toUtf8();
            format_set_num_format(f, keep.last().constData());
        }
        // Kept parallel to t.cols; nullptr means the default format.
        countFormats << f;
        const QByteArray cap = t.captions.at(i).toUtf8();
        // Titles take row 0 in bold, so data rows start at 1.
        worksheet_write_string(ws, 0, lxw_col_t(i), cap.constData(), bold);
        // The pixel width is divided by 7 with a floor of 8: width 80 gives 11.43, and width 40
        // gives 8.
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::max(8.0, c.width / 7.0), nullptr);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int i = 0; i < t.cols.size(); ++i) {
            const int col = t.cols.at(i);
            const GridColumn &c = model.column(col);
            const QVariant v = model.value(r, col);
            const lxw_col_t x = lxw_col_t(i);
            if (isNull(v))
                continue;
            // In this switch, `continue` means the cell was written as a number or date; `break`
            // falls through to writing the grid's text as a string.
            switch (c.format) {
            case CellFormat::Money:
                // Written once as the sheet's number type; amounts are exact to 1/10000.
                worksheet_write_number(ws, row, x, double(Money::fromVariant(v).units()) / Money::Scale, money);
                continue;
            case CellFormat::Count:
                worksheet_write_number(ws, row, x, double(v.toLongLong()), countFormats.at(i));
                continue;
            case CellFormat::Date: {
                const QDate d = toDate(v);
                if (d.isValid()) {
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                    worksheet_write_datetime(ws, row, x, &dt, date);
                    continue;
                }
                // A value that does not read as a date is written as the grid's text.
                break;
            }
            case CellFormat::Boolean:
                // "是"/"否" as the grid shows them, not the sheet's TRUE/FALSE.
                break;
            case CellFormat::Percent:
                // "25.00%": the sign is part of the text, as on the screen.
                break;
            case CellFormat::Text:
                // Numeric values in a text column are stored as numbers, so Excel can sum them;
                // anything else is written as shown.
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::ULongLong:
                case QMetaType::Double:
                    worksheet_write_number(ws, row, x, v.toDouble(), nullptr);
                    continue;
                default:
                    break;
                }
                break;
            }
            const QByteArray s = model.text(r, col).toUtf8();
            worksheet_write_string(ws, row, x, s.constData(), nullptr);
        }
    }
    // Nothing reaches the disk before workbook_close, so write errors show up only here, reported
    // through lxw_strerror.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

// ---- text formats

QString cleanCell(QString s)
{
    // Tabs and line breaks inside a value would split cells or records, so they become spaces.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QByteArray textOf(const GridModel &model)
{
    const Table t = tableOf(model);
    QString out;
    QStringList caps;
    for (const QString &c : t.captions)
        caps << cleanCell(c);
    // CRLF ends every line, the title line included.
    out += caps.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : t.cols)
            cells << cleanCell(model.text(r, c));
        out += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    // Prefixed with the UTF-8 byte order mark the header comment mentions.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray htmlOf(const GridModel &model, const QString &title)
{
    const Table t = tableOf(model);
    const QString esc = title.trimmed().toHtmlEscaped();
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") + esc
        + QStringLiteral("</title>\n</head>\n<body>\n<h3>") + esc
        + QStringLiteral("</h3>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>");
    for (const QString &c : t.captions)
        out += QStringLiteral("<th>") + c.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (int r = 0; r < model.rowCount(); ++r) {
        out += QStringLiteral("<tr>");
        for (int c : t.cols) {
            // Numeric columns are right-aligned; titles and cells are HTML-escaped so '<' or '&'
            // in data cannot break the markup.
            out += model.isNumeric(c) ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            out += model.text(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out.toUtf8();
}

// RTF is 7-bit: everything beyond ASCII goes as \uN? (N a signed 16-bit
// code unit, so characters beyond the BMP become their two surrogates).
QByteArray rtfText(const QString &s)
{
    QByteArray out;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t' || u == '\r' || u == '\n') {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

QByteArray rtfOf(const GridModel &model, const QString &title)
{
    const Table t = tableOf(model);
    QList<int> rights;
    int x = 0;
    for (int c : t.cols) {
        // 15 twips per pixel, with a 20-pixel minimum. rights holds cumulative right edges, so
        // widths 80 and 100 give 1200 and 2700.
        x += std::max(20, model.column(c).width) * 15;   // pixels to twips
        rights << x;
    }
    QByteArray row;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset134 " + rtfText(QStringLiteral("宋体"))
        + ";}}\n\\paperw11906\\paperh16838\\margl720\\margr720\n";
    out += "\\pard\\qc\\b\\fs32 " + rtfText(title.trimmed()) + "\\b0\\fs18\\par\n";
    // RTF tables have no column definitions of their own, so every row repeats the bordered cell
    // edges. Titles are bold, and data in numeric columns is right-aligned.
    auto rowOf = [&](const QStringList &cells, bool header) {
        QByteArray r = "\\trowd\\trgaph60";
        for (int right : std::as_const(rights))
            r += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(right);
        r += '\n';
        for (int i = 0; i < cells.size(); ++i) {
            r += "\\pard\\intbl";
            r += (!header && model.isNumeric(t.cols.at(i))) ? "\\qr " : "\\ql ";
            if (header)
                r += "\\b ";
            r += rtfText(cells.at(i));
            if (header)
                r += "\\b0";
            r += "\\cell\n";
        }
        r += "\\row\n";
        return r;
    };
    out += rowOf(t.captions, true);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : t.cols)
            cells << model.text(r, c);
        out += rowOf(cells, false);
    }
    out += "\\pard\\par\n}\n";
    return out;
}

} // namespace

bool writeGridFile(const GridModel &model, const QString &title, const QString &kind, const QString &path,
                   QString *error)
{
    ExportKindInfo info;
    if (!exportKindInfo(kind, info)) {
        if (error)
            *error = QStringLiteral("未知的导出格式: ") + kind;
        return false;
    }
    // Only xlsx needs the temporary name, because libxlsxwriter writes straight to its path; the
    // text formats use QSaveFile, which commits or discards as a whole.
    if (info.kind == QLatin1String("xls")) {
        // Written under a temporary name so a failure leaves an old file intact.
        const QString tmp = path + QStringLiteral(".part");
        // A leftover ".part" from an earlier failed run is removed first.
        QFile::remove(tmp);
        if (!writeXlsx(model, title, tmp, error)) {
            QFile::remove(tmp);
            return false;
        }
        // QFile::rename does not replace an existing file, so the old one is removed first.
        if (QFile::exists(path) && !QFile::remove(path)) {
            QFile::remove(tmp);
            if (error)
                *error = QStringLiteral("无法替换原有文件");
            return false;
        }
        if (!QFile::rename(tmp, path)) {
            QFile::remove(tmp);
            if (error)
                *error = QStringLiteral("无法写入文件");
            return false;
        }
        return true;
    }
    QByteArray bytes;
    if (info.kind == QLatin1String("txt"))
        bytes = textOf(model);
    else if (info.kind == QLatin1String("htm"))
        bytes = htmlOf(model, title);
    else
        bytes = rtfOf(model, title);
    QSaveFile f(path);
    // A short write or a failed commit both count as failure; without commit() QSaveFile discards
    // its temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool exportGridTo(const GridModel &model, const QString &title, const QString &kind, const QString &chosenPath, MessageSink &messages, bool offerToOpen)
{
    // The extension is settled first, so the overwrite question names the file that will really be
    // written.
    const QString path = exportFileName(chosenPath, kind);
    if (QFileInfo::exists(path)) {
        const QString ask = QStringLiteral("有同名文件:\n\n\"") + path + QStringLiteral("\"\n\n已经存在,是否替换原有文件？");
        // Declining returns false without writing anything.
        if (!messages.ask(ask, QuestionKind::YesNo))
            return false;
    }
    QString error;
    if (!writeGridFile(model, title, kind, path, &error)) {
        messages.show(QStringLiteral("文件导出失败！\n\n") + path + QStringLiteral("\n") + error, MessageKind::Error);
        return false;
    }
    if (offerToOpen) {
        const QString ask = QStringLiteral("文件成功导出!\n\n导出路径为：\"") + path
            + QStringLiteral("\"\n\n是否马上打开查看所导出的文件？");
        if (messages.ask(ask, QuestionKind::YesNo))
            openExportedFile(path, messages);
    }
    return true;
}

bool openExportedFile(const QString &path, MessageSink &messages, const std::function<bool(const QUrl &)> &open)
{
    // The URL is built from the absolute path, so relative paths open too. `open` can be replaced,
    // for example in tests.
    if (open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        return true;
    messages.show(QStringLiteral("无法打开所导出的文件：本机没有可以打开此类文件的程序。\n\n文件已保存在：\n\"")
                      + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                      + QStringLiteral("\"\n\n请到该文件夹中用合适的程序打开它。"),
                  MessageKind::Warning);
    return false;
}

void exportGrid(DataGrid &grid, const QString &title, const QString &kind, MessageSink &messages, QWidget *parent)
{
    const GridModel &model = *grid.model();
    // Only the rows the model holds now are exported; an empty model gets a warning and no dialog.
    if (model.rowCount() == 0) {
        messages.show(QStringLiteral("当前数据为空，没有可进行数据导出的对象！"), MessageKind::Warning);
        return;
    }
    ExportKindInfo info;
    // An unknown kind returns silently, without a dialog.
    if (!exportKindInfo(kind, info))
        return;
    // Replacing is asked once, after the extension is settled.
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("另存为:"),
                                                        exportDefaultName(title, kind, QDate::currentDate()),
                                                        info.filter, nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    exportGridTo(model, title, kind, chosen, messages, true);
}

} // namespace qandor
