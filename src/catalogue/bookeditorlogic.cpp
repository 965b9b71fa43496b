/*
 * Implements the book editor's rules on top of ItemEditorLogic. A table description hands the base
 * class the book table, its key columns and its column lists, and the overrides add the call
 * number, recall by ISBN or title, and multi-volume rows. The call number is the class number, a
 * slash and a serial. classNoLeft, seqNoLeft and completeRecord keep 种次号 and 索书号 in step with the
 * class, and m_serialAutomatic records whether the serial came from makeCallNumber. At save time
 * confirmBeforeWrite checks a typed call number for clashes, settleWithinWrite takes an automatic
 * serial again under the class lock and rewrites every row, and afterWrite shows the note it left.
 */
#include "catalogue/bookeditorlogic.h"
#include "catalogue/catalogueservices.h"

namespace qandor {

namespace {
// Turns a UTF-8 literal into a QString; the column lists below iterate plain const char* literals
// and go through it.
QString s(const char *t) { return QString::fromUtf8(t); }
const QString NumCol = QStringLiteral("图书编号");
const QString TitleCol = QStringLiteral("图书名称");
const QString StdIsbnCol = QStringLiteral("标准ISBN");
const QString ClassCol = QStringLiteral("分类号");
const QString SeqCol = QStringLiteral("种次号");
const QString CallCol = QStringLiteral("索书号");
const QString PicCol = QStringLiteral("图片");

// A function-local static: built on the first call and shared by every BookEditorLogic. The column
// lists it takes are themselves statics built on demand, so they exist by then.
const ItemEditorTable &bookTable()
{
    static const ItemEditorTable t{QStringLiteral("图书资料"),
                                   NumberKind::Book,
                                   QStringLiteral("图书"),
                                   NumCol,
                                   TitleCol,
                                   StdIsbnCol,
                                   BookEditorLogic::columns(),
                                   BookEditorLogic::columns(),
                                   BookEditorLogic::previousColumns(),
                                   QStringLiteral("*"),
                                   "BookEditor",
                                   "BookEditor::save",
                                   QStringLiteral("图书借阅信息")};
    return t;
}
} // namespace

BookEditorLogic::BookEditorLogic(Database &db, MessageSink &messages, NumberRule rule) : ItemEditorLogic(db, messages, rule, bookTable()) {}

const QStringList &BookEditorLogic::columns()
{
    // The lambda runs once, at the first call; later calls return the same list.
    static const QStringList cols = [] {
        QStringList l;
        for (const char *c : {"图书编号", "标准ISBN", "图书名称", "分类号", "分类名", "种次号", "索书号", "作者信息", "定价",
                              "出版社", "出版地", "出版年", "密级", "存放位置", "入库时间", "批次", "内容简介", "页码", "开本",
                              "语种", "版次", "所属丛书", "印刷版面", "配送物品", "备注信息", "图片", "ISBN"})
            l << s(c);
        return l;
    }();
    return cols;
}

const QStringList &BookEditorLogic::previousColumns()
{
    static const QStringList cols = [] {
        QStringList l;
        for (const char *c : {"图书名称", "标准ISBN", "分类号", "分类名", "作者信息", "定价", "出版社", "出版地", "出版年", "密级",
                              "存放位置", "入库时间", "内容简介", "页码", "开本", "语种", "版次", "所属丛书", "配送物品",
                              "印刷版面", "备注信息"})
            l << s(c);
        return l;
    }();
    return cols;
}

// The batch is the current year and month from m_today, so a day in March 2024 gives "202403".
// There is no class yet, so no proposed serial either.
bool BookEditorLogic::beginAdd()
{
    const bool numbered = ItemEditorLogic::beginAdd();
    record.insert(QStringLiteral("批次"), m_today.toString(QStringLiteral("yyyyMM")));
    m_serialAutomatic = false;
    return numbered;
}

// Keeps the class, serial and call number as loaded, so classNoLeft and completeRecord can give
// them back when the operator returns to the original class.
bool BookEditorLogic::beginEdit(qint64 id)
{
    if (!ItemEditorLogic::beginEdit(id))
        return false;
    EditStartClassNo = EditorRecords::text(record, ClassCol);
    EditStartSeqNo = record.value(SeqCol).toInt();
    EditStartCallNo = EditorRecords::text(record, CallCol);
    m_serialAutomatic = false;
    return true;
}

// No class clears the serial to 0 and the call number. Otherwise makeCallNumber fills both from
// the trimmed class, title and ISBN. On a database error the message is shown and the record and
// the automatic flag stay as they were.
void BookEditorLogic::computeCallNumber()
{
    const QString cls = EditorRecords::text(record, ClassCol).trimmed();
    if (cls.isEmpty()) {
        record.insert(SeqCol, 0);
        record.insert(CallCol, QString());
        m_serialAutomatic = false;
        return;
    }
    int serial = 0;
    QString call;
    try {
        makeCallNumber(m_db, cls, EditorRecords::text(record, TitleCol).trimmed(), serial, call,
                       EditorRecords::text(record, StdIsbnCol).trimmed());
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return;
    }
    record.insert(SeqCol, serial);
    record.insert(CallCol, call);
    m_serialAutomatic = true;
}

// In add mode, or when the class is empty or differs from the loaded one, the call number is made
// afresh. When an edited copy is back on its own class, its stored serial is kept instead of a new
// one being taken.
void BookEditorLogic::classNoLeft()
{
    const QString cls = EditorRecords::text(record, ClassCol).trimmed();
    if (m_addMode || cls.isEmpty() || cls != EditStartClassNo.trimmed()) {
        computeCallNumber();
        return;
    }
    // Back to the class the copy had: its own serial and call number.
    record.insert(SeqCol, EditStartSeqNo);
    record.insert(CallCol, EditStartCallNo);
    m_serialAutomatic = false;
}

// "007" passes as 7. A trimmed " 7" passes too, but "+7" converts and is still refused because of
// the sign, and "0" is refused for not being positive. With class "I247" and "12" the call number
// becomes "I247/12". An empty box with a class set is refused, since digitsOnly starts false.
bool BookEditorLogic::seqNoLeft(const QString &seqText)
{
    const QString seq = seqText.trimmed();
    const QString cls = EditorRecords::text(record, ClassCol).trimmed();
    if (cls.isEmpty() && seq.isEmpty()) {
        record.insert(SeqCol, 0);
        record.insert(CallCol, QString());
        m_serialAutomatic = false;
        return true;
    }
    bool ok = false;
    const int serial = seq.toInt(&ok);
    bool digitsOnly = !seq.isEmpty();
    for (const QChar c : seq)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok || !digitsOnly || serial <= 0) {
        m_messages.show(QStringLiteral("种次号必须是正整数，请重新输入！"), MessageKind::Warning);
        return false;
    }
    // Only a changed number counts as typed; re-entering the proposed serial keeps it automatic.
    if (serial != record.value(SeqCol).toInt())
        m_serialAutomatic = false;
    record.insert(SeqCol, serial);
    // Without a class the serial is kept but the call number stays empty.
    record.insert(CallCol, cls.isEmpty() ? QString() : QString(cls + QLatin1Char('/') + QString::number(serial)));
    return true;
}

// An ISBN the operator already kept is remembered in m_confirmedIsbn, so leaving the box again
// does not ask twice. Answering no returns false and remembers nothing.
bool BookEditorLogic::confirmIsbn()
{
    const QString isbn = EditorRecords::text(record, StdIsbnCol).trimmed();
    if (isbn.isEmpty() || isbnChecks(isbn) || isbn == m_confirmedIsbn)
        return true;
    if (!m_messages.ask(QStringLiteral("标准ISBN号[") + isbn
                           + QStringLiteral("]不是有效的ISBN-10或ISBN-13号码（位数或校验位不正确），可能输入有误。\n"
                                            "是否仍然使用该号码？"),QuestionKind::YesNo))
        return false;
    m_confirmedIsbn = isbn;
    return true;
}

// Add mode only. If the box still holds the ISBN recalled last time, the previous book is restored
// through copyPrior instead of asking again. The search matches either ISBN column with the
// untrimmed text.
BookEditorLogic::Recall BookEditorLogic::recallByIsbn()
{
    if (!m_addMode)
        return Recall::Nothing;
    const QString box = EditorRecords::text(record, StdIsbnCol);
    if (box.trimmed().isEmpty())
        return Recall::Nothing;
    if (box == LastRecalledIsbn)
        return copyPrior() ? Recall::Restored : Recall::Nothing;
    const auto row = offerRecall(QStringLiteral("标准ISBN=? or ISBN=?"), {box, box}, "RecallByIsbn",
                                 QStringLiteral("从库中检索到拥有相同ISBN号的图书资料，是否调用其相关信息？"));
    if (!row)
        return Recall::Nothing;
    // Setting LastRecalledTitle stops recallByTitle from offering the same book when the title box
    // is left next.
    LastRecalledIsbn = box;
    LastRecalledTitle = EditorRecords::text(*row, TitleCol);
    record.insert(TitleCol, LastRecalledTitle);
    // The title is already in place, and ISBN and the picture are not among previousColumns, so
    // they are added here.
    QStringList cols = previousColumns();
    cols.removeOne(TitleCol);
    cols << QStringLiteral("ISBN") << PicCol;
    copyFromRow(*row, cols);
    // In add mode this always makes a fresh call number for the recalled class.
    classNoLeft();
    return Recall::Recalled;
}

// Mirrors recallByIsbn. A title equal to the last recalled one is skipped outright rather than
// restored. The 13-digit ISBN is not copied, because completeRecord derives it from 标准ISBN.
BookEditorLogic::Recall BookEditorLogic::recallByTitle()
{
    if (!m_addMode)
        return Recall::Nothing;
    const QString box = EditorRecords::text(record, TitleCol);
    if (box.trimmed().isEmpty() || box == LastRecalledTitle)
        return Recall::Nothing;
    const auto row = offerRecall(QStringLiteral("图书名称=?"), {box}, "RecallByTitle",
                                 QStringLiteral("从库中检索到拥有相同名称的图书资料，是否调用其相关信息？"));
    if (!row)
        return Recall::Nothing;
    LastRecalledTitle = box;
    LastRecalledIsbn = EditorRecords::text(*row, StdIsbnCol);
    record.insert(StdIsbnCol, LastRecalledIsbn);
    QStringList cols = previousColumns();
    cols.removeOne(TitleCol);
    cols.removeOne(StdIsbnCol);
    cols << PicCol;
    copyFromRow(*row, cols);
    classNoLeft();
    return Recall::Recalled;
}

// The copied class needs its own serial, so the call number is made again once the base has
// copied.
bool BookEditorLogic::copyPrior()
{
    if (!ItemEditorLogic::copyPrior())
        return false;
    computeCallNumber();
    return true;
}

// Runs before the write. Any serial it produces is still checked by confirmBeforeWrite or taken
// again by settleWithinWrite.
void BookEditorLogic::completeRecord()
{
    // The key texts are stored as the serial look-up reads them: trimmed.
    for (const QString &col : {ClassCol, TitleCol, StdIsbnCol})
        record.insert(col, EditorRecords::text(record, col).trimmed());
    // The 13-digit ISBN the desk searches by always follows the standard
    // number, so an edited ISBN is found under its new number only.
    const QString stdIsbn = EditorRecords::text(record, StdIsbnCol).trimmed();
    // Spaces are removed before the conversion, and an empty standard number leaves the 13-digit
    // column empty.
    record.insert(QStringLiteral("ISBN"), stdIsbn.isEmpty() ? QString() : isbnTo13(QString(stdIsbn).remove(QLatin1Char(' '))));
    // A save that came before the class rule ran (a key that saves without
    // leaving the box): the call number is made now.
    const QString cls = EditorRecords::text(record, ClassCol);
    const QString call = EditorRecords::text(record, CallCol);
    if (cls.isEmpty()) {
        record.insert(SeqCol, 0);
        record.insert(CallCol, QString());
    } else if (record.value(SeqCol).toInt() <= 0 || !call.startsWith(cls + QLatin1Char('/'))) {
        // cls was trimmed above. An edited copy back on its loaded class with a positive stored
        // serial keeps that serial rather than taking a new one.
        if (!m_addMode && cls == EditStartClassNo.trimmed() && EditStartSeqNo > 0) {
            record.insert(SeqCol, EditStartSeqNo);
            record.insert(CallCol, EditStartCallNo);
        } else {
            computeCallNumber();
        }
    }
}

// The previous note is cleared first, so a refused save cannot carry a stale message into
// afterWrite.
bool BookEditorLogic::confirmBeforeWrite()
{
    m_serialMoved.clear();
    const QString call = EditorRecords::text(record, CallCol);
    // An automatic serial is skipped here because settleWithinWrite takes it again under the lock.
    if (m_serialAutomatic || call.isEmpty())
        return true;
    try {
        // Looks for another row with this call number. In add mode -1 is used, since the record
        // has no ID yet. Rows of the same title and ISBN are excluded, because copies of one title
        // share a call number; coalesce matches a null ISBN to an empty one.
        QSqlQuery q = m_db.exec(QStringLiteral("select 图书名称 from 图书资料 where 索书号=? and ID<>? and not (图书名称=? and "
                                               "coalesce(标准ISBN,'')=?)")
                                    + m_db.dialect().limit(1),
                                {call, m_addMode ? qint64(-1) : m_editId, EditorRecords::text(record, TitleCol),
                                 EditorRecords::text(record, StdIsbnCol)},
                                "BookEditor::checkCallNumber");
        if (!q.next())
            return true;
        return m_messages.ask(QStringLiteral("索书号[") + call + QStringLiteral("]已被图书《") + q.value(0).toString()
                                  + QStringLiteral("》使用，是否仍然保存？"),
                              QuestionKind::YesNo);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        // On a database error the save stops.
        return false;
    }
}

// Runs with the write's own Database. Only an automatic serial under a non-empty class is taken
// again.
void BookEditorLogic::settleWithinWrite(Database &db, QList<EditorRecord> &rows)
{
    if (!m_serialAutomatic)
        return;
    const QString cls = EditorRecords::text(record, ClassCol);
    if (cls.isEmpty())
        return;
    // One class at a time across desks: the serial read below stays free
    // until this transaction ends.
    lockClassSerial(db, cls);
    int serial = 0;
    QString call;
    makeCallNumber(db, cls, EditorRecords::text(record, TitleCol), serial, call, EditorRecords::text(record, StdIsbnCol));
    const int before = record.value(SeqCol).toInt();
    // If makeCallNumber still gives the same serial and call number, nothing changes and no note
    // is left.
    if (serial == before && call == EditorRecords::text(record, CallCol))
        return;
    // Every volume or copy gets the new values, so they keep sharing one call number. For example,
    // a proposed 12 that now comes out as 13 is rewritten in all rows and noted for the operator.
    for (EditorRecord &r : rows) {
        r.insert(SeqCol, serial);
        r.insert(CallCol, call);
    }
    record.insert(SeqCol, serial);
    record.insert(CallCol, call);
    m_serialMoved = QStringLiteral("种次号") + QString::number(before) + QStringLiteral("已被其他操作员使用，本书已改为种次号")
        + QString::number(serial) + QStringLiteral("，索书号[") + call + QStringLiteral("]。");
}

void BookEditorLogic::afterWrite()
{
    // The note is shown once and cleared, so the next save starts without it.
    if (!m_serialMoved.isEmpty())
        m_messages.show(m_serialMoved, MessageKind::Information);
    m_serialMoved.clear();
}

QList<EditorRecord> BookEditorLogic::rowsToSave()
{
    // Editing saves the one record. Volume settings apply only when adding.
    if (!m_addMode)
        return {record};
    QStringList suffixes;
    int copies = 1;
    switch (volumes) {
    case Volumes::Single:
        break;
    case Volumes::Two:
        suffixes = {QStringLiteral("(上卷)"), QStringLiteral("(下卷)")};
        break;
    case Volumes::Three:
        suffixes = {QStringLiteral("(上卷)"), QStringLiteral("(中卷)"), QStringLiteral("(下卷)")};
        break;
    case Volumes::Num:
        // The count is clamped to 2 through 99: numSet 1 gives two volumes, 5 gives (第1卷) to
        // (第5卷), and 150 gives 99.
        for (int i = 1; i <= clampVolumeCount(numSet); ++i)
            suffixes << QStringLiteral("(第%1卷)").arg(i);
        break;
    case Volumes::Sames:
        // Sames makes identical copies, so the titles get no suffix.
        copies = clampVolumeCount(samesSet);
        break;
    }
    const int n = suffixes.isEmpty() ? copies : int(suffixes.size());
    // Only Single reaches one row, since both clamps give at least 2.
    if (n == 1)
        return {record};
    const QString first = EditorRecords::text(record, NumCol).trimmed();
    QList<EditorRecord> rows;
    for (int i = 0; i < n; ++i) {
        EditorRecord r = record;
        QString num;
        // Row i takes the number stepNumber derives from the first number and i. One failure shows
        // the warning and returns an empty list, so no row is saved.
        if (!EditorRecords::stepNumber(first, i, num)) {
            m_messages.show(QStringLiteral("图书编号[") + first
                               + QStringLiteral("]不是纯数字，无法为多卷（多本）图书依次编号，请输入数字编号！"),MessageKind::Warning);
            return {};
        }
        r.insert(NumCol, num);
        // The suffix is appended to the record's title, so volume two of a two-volume set ends in
        // (下卷).
        if (!suffixes.isEmpty())
            r.insert(TitleCol, QString(EditorRecords::text(record, TitleCol) + suffixes.at(i)));
        rows << r;
    }
    return rows;
}

} // namespace qandor
