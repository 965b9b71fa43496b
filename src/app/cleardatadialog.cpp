/*
 * Builds one check box for each entry of cleanupItems() and two empty date boxes. On confirm it
 * passes the indexes of the ticked boxes and the two parsed dates to DataCleanup::run. The
 * progress window starts as null and is passed by reference to stepProgressText at each step. It
 * is closed once run returns, whatever the result. The dialog stays open after a cleanup; only the
 * cancel button closes it.
 */
#include "app/cleardatadialog.h"
#include "widgets/datebox.h"
#include "widgets/progresswindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
QDate dateOf(const QLineEdit *e)
{
    // The date is parsed when the operator clicks, so the last text typed is what run receives.
    return DateBox::parse(e->text());
}
} // namespace

ClearDataDialog::ClearDataDialog(Database &db, MessageSink &messages, QWidget *parent)
    : QDialog(parent), m_logic(db, messages)
{
    setObjectName(QStringLiteral("frmClearData"));
    setWindowTitle(QStringLiteral("数据清理"));

    auto *itemsBox = new QGroupBox(QStringLiteral("数据清理项目"), this);
    auto *itemsLayout = new QVBoxLayout(itemsBox);
    for (const CleanupItem &item : cleanupItems()) {
        auto *c = new QCheckBox(QString::fromUtf8(item.caption), itemsBox);
        c->setObjectName(QString::fromUtf8(item.objectName));
        itemsLayout->addWidget(c);
        // m_items keeps the order of cleanupItems(), so the index of a box is the index of its
        // item in the list given to run.
        m_items << c;
    }

    auto *datesBox = new QGroupBox(QStringLiteral("所要清理数据的日期区间"), this);
    auto *form = new QFormLayout(datesBox);
    auto dateField = [datesBox](const char *name) {
        // Empty at first: the operator types the range.
        auto *e = new DateBox(datesBox);
        e->setObjectName(QString::fromUtf8(name));
        return e;
    };
    m_begin = dateField("BeginDate");
    m_end = dateField("EndDate");
    form->addRow(QStringLiteral("起始日期："), m_begin);
    form->addRow(QStringLiteral("结束日期："), m_end);

    auto *ok = new QPushButton(QStringLiteral("确定清理(&D)"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *close = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    close->setObjectName(QStringLiteral("RzBitBtn2"));
    close->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { startCleanup(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(itemsBox);
    layout->addWidget(datesBox);
    layout->addLayout(buttons);
    // Never smaller than 238 by 243, and larger when the contents' size hint needs more.
    setFixedSize(sizeHint().expandedTo(QSize(238, 243)));
}

DataCleanup::Result ClearDataDialog::startCleanup()
{
    // Only ticked boxes are listed. With nothing ticked the list is empty, and DataCleanup decides
    // what that means.
    QList<int> chosen;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->isChecked())
            chosen << i;
    ProgressWindow *window = nullptr;
    int counter = 0;
    // The step number that run passes is ignored. The local counter lives across calls so
    // stepProgressText can advance it, and the callback hands back the opposite of
    // stepProgressText's answer.
    const auto result = m_logic.run(chosen, dateOf(m_begin), dateOf(m_end), [&](int, int total, const QString &caption) {
        return !stepProgressText(this, total, counter, caption, window);
    });
    closeProgress(window);
    // On bad dates the focus returns to the start date so the operator can correct the range.
    if (result == DataCleanup::Result::BadDates)
        m_begin->setFocus();
    return result;
}

} // namespace qandor
