#pragma once

#include "catalogue/editorrecord.h"
#include "data/lookups.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qandor {

// The plumbing both record editors share: which control shows which
// column, copying between controls and the record, pick lists with their
// "编辑" entry and the picture box.
class EditorBinding {
public:
    void bind(const QString &column, QWidget *control) { m_controls.insert(column, control); }
    QWidget *control(const QString &column) const { return m_controls.value(column); }

    // Controls -> record. Prices and dates are read leniently ("12.5元",
    // "2024-1-5", "2024/1/5"); an empty 入库时间 becomes `today`. Returns
    // the columns whose text still could not be read: their values in the
    // record are left as they were.
    QStringList pull(EditorRecord &record, const QDate &today) const;
    // The date typed in an editor box: ISO, with slashes or dots, single
    // digits, 8 digits, or "2024年1月5日". Invalid when none fits.
    static QDate parseTypedDate(const QString &text);
    // Record -> controls.
    void push(const EditorRecord &record) const;

private:
    QHash<QString, QWidget *> m_controls;
};

namespace EditorWidgets {

// Fills a pick list from table.column followed by "编辑"; the text typed
// stays. Returns false on a database error (shown).
bool fillPickList(QComboBox *box, Database &db, MessageSink &messages, const QString &table, const QString &column);
// When the pick list's text became "编辑": opens the lookup list editor,
// refills the list and clears the text. True when it acted.
bool handleEditEntry(QComboBox *box, Database &db, MessageSink &messages, const QString &table, const QString &column, QWidget *parent);

// Shows the JPEG bytes scaled into the label (empty: no picture).
void showPicture(QLabel *label, const QByteArray &jpeg);

} // namespace EditorWidgets
} // namespace qandor

class QGroupBox;

namespace qandor::EditorWidgets {
// The online lookup group at the top of an editor: key kind, search box and
// start buttons; the status panel "inforshow" (with its Cancel) is made as a
// child of `parent`, hidden, for the editor to show over its middle.
QGroupBox *buildLookupGroup(QWidget *parent, bool book);
// Blue text marks a required field.
void markRequired(QWidget *control);
} // namespace qandor::EditorWidgets
