#pragma once

#include "catalogue/itemeditorlogic.h"

namespace qandor {

// The rules of the book record editor, without widgets: on top of the
// shared editor rules the call number, recall of a stored description by
// ISBN or title, the 批次 and the multi-volume settings.
class BookEditorLogic : public ItemEditorLogic {
public:
    BookEditorLogic(Database &db, MessageSink &messages, NumberRule rule);

    // The columns the editor shows, in tab order, and the 21 values
    // "复制上本图书信息" restores, in order.
    static const QStringList &columns();
    static const QStringList &previousColumns();

    // Add mode also sets 批次 "yyyyMM". True when a number was put in (the
    // focus then goes to the ISBN box).
    bool beginAdd() override;
    bool beginEdit(qint64 id) override;

    QString EditStartClassNo;
    int EditStartSeqNo = 0;
    QString EditStartCallNo;
    const std::optional<EditorRecord> &previousBook() const { return m_previous; }

    // Call number.
    void computeCallNumber();
    void classNoLeft();
    // Leaving the 种次号 box: a positive whole number ("007" is 7), or empty
    // when there is no class. False (with a message) for anything else;
    // the record then keeps its serial.
    bool seqNoLeft(const QString &seqText);
    // True while the serial is the one the class rule proposed (it is then
    // taken again at save time, under the class's lock), false when the
    // operator typed it or it is the stored one of an edited copy.
    bool serialIsAutomatic() const { return m_serialAutomatic; }
    // Leaving an empty 图书编号 while adding with the rule on.
    void bookNoLeft() { numberLeft(); }

    // Check digits of the 标准ISBN: true when they check, the box is empty
    // or the operator keeps the number after the warning.
    bool confirmIsbn();

    enum class Recall { Nothing, Recalled, Restored };
    Recall recallByIsbn();
    Recall recallByTitle();
    bool copyPrior() override;

    // Multi-volume settings (add mode only).
    enum class Volumes { Single, Two, Three, Num, Sames };
    Volumes volumes = Volumes::Single;
    int numSet = 2;
    int samesSet = 2;
    static int clampVolumeCount(int n) { return n < 2 ? 2 : (n > 99 ? 99 : n); }

    // One row per volume or copy, numbered on from the record's 图书编号.
    // Empty (with a message) when the number cannot be stepped.
    QList<EditorRecord> rowsToSave() override;

    // After "保存继续": a fresh record as on opening.
    bool continueAfterSave() { return beginAdd(); }

protected:
    // ISBN (the 13-digit form) from 标准ISBN; the call number when the
    // class rule has not run for the class shown.
    void completeRecord() override;
    // A typed serial whose call number belongs to another title is saved
    // only when the operator agrees.
    bool confirmBeforeWrite() override;
    // An automatic serial is taken again under the class's lock, so two
    // desks never give two titles one call number.
    void settleWithinWrite(Database &db, QList<EditorRecord> &rows) override;
    void afterWrite() override;

private:
    QString m_confirmedIsbn;
    bool m_serialAutomatic = false;
    QString m_serialMoved; // the note for the operator after the save
};

} // namespace qandor
