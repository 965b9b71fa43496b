#pragma once

#include "circulation/deskcommon.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qandor {

using ItemKind = DeskSql::ItemKind;

// The columns a desk list can show; each kind places them in its own order.
enum class DeskColumn { Number, Title, Isbn, Issue, ClassName, Lent, Due, Days, Rent, Overdue, Fine, Explain, Id, Status };

// One column of a desk list: what it shows and its caption.
struct DeskColumnDef {
    DeskColumn column;
    QString caption;
    int width = 90;
};

// Everything that differs between the book desk and the magazine desk:
// tables, columns, the reader type's terms, and every caption and message
// the screens show. Each kind keeps its own words (some magazine texts keep
// the book wording), so the texts are listed per kind, never derived.
struct ItemTerms {
    ItemKind kind;

    // Tables and columns.
    QString itemTable;      // 图书资料 / 期刊资料
    QString numberColumn;   // 图书编号 / 期刊编号
    QString titleColumn;    // 图书名称 / 期刊名称
    QString plainIsbnColumn; // ISBN / ISSN
    bool hasIssue = false;  // 刊次 in the copy, loan and renewal rows
    QString loanTable;      // 图书借阅信息 / 期刊借阅信息
    QString renewalTable;   // 图书续借记录 / 期刊续借记录
    QString limitColumn;    // 读者类型: 图书可借数量 / 期刊可借数量
    QString daysColumn;     // 图书可借天数 / 期刊可借天数
    QString rentColumn;     // 图书每日租金 / 期刊每日租金
    QString fineColumn;     // 图书超期罚金 / 期刊超期罚金
    QString reservationKind; // 预定记录.类型: 图书 / 期刊
    QString noun;           // 图书 / 期刊, in the desk's own refusals after a race
    QString unit = QStringLiteral("本");

    // Lending screen.
    QString lendWindow, lendCaption;
    QString historyButton;
    QString searchGroup;
    QStringList searchBoxes;  // number, ISBN/ISSN, title captions (F3-F5)
    QString listGroup;
    QList<DeskColumnDef> lendColumns;
    QString removeButton, clearButton, lendButton, quitLendButton;
    QString unknownReader;
    QString allowanceBefore, allowanceAfter; // "当前读者目前只能借阅" n "本图书！"
    QString quotaAfter;                      // "本！无法继续添加其他图书！"
    QStringList emptySearch;                 // per search kind
    QStringList notFound;                    // per search kind
    QString alreadyLent;
    QString emptyLendList;
    QString askLend;
    QString lent;
    QString removeEmpty, removeNoSelection, clearEmpty;
    QString noUnreturned;

    // Chooser and the unreturned list.
    QString chooserWindow, chooserCaption;
    QList<DeskColumnDef> chooserColumns;
    QString unreturnedWindow, unreturnedCaption;
    QList<DeskColumnDef> unreturnedColumns;

    // Return and renewal screens.
    QString itemBox;          // "图书编号【F3】"
    QString emptyItemNumber;  // "请输入图书编号！"
    QString notLent;          // not held by anyone
    QString emptyLoanList;
    QString renewWindow, renewCaption, renewGroup, renewButton, quitRenewButton;
    QList<DeskColumnDef> renewColumns;
    QString renewNoReader, renewNoTick, askRenewBefore, renewed, onceADayBefore, onceADayAfter;
    QString returnWindow, returnCaption, returnGroup, returnButton, quitReturnButton;
    QList<DeskColumnDef> returnColumns;
    QString returnNoReader, returnNoTick, askReturnBefore, returned;
    QString askAfter;         // "本图书？" after the count in the two questions

    // The overdue list.
    QString overdueWindow, overdueCaption, overdueBanner, overdueNone;

    // Place of a column in a list, -1 when the list does not show it.
    static int place(const QList<DeskColumnDef> &columns, DeskColumn c);
    static QStringList captions(const QList<DeskColumnDef> &columns);
};

const ItemTerms &itemTerms(ItemKind kind);

} // namespace qandor
