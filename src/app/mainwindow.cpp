/*
 * Builds the main window's menus, tool bars and F1–F10 keys from two static tables. commands()
 * lists each command with its menu, optional submenu, caption, right and opener, and triggers()
 * maps tool buttons, drop-down entries and keys to command names. Every command runs through
 * m_openers, a map from names to functions that is seeded from the table and changed later with
 * setOpener. applyStates enables menu entries by opener and right, and buttons by opener alone.
 * prepare loads the operator's rights and the background on first show, and execModal runs a local
 * event loop that closeEvent ends through finished.
 */
#include "app/mainwindow.h"
#include "app/datafolders.h"
#include "app/placarddialog.h"
#include "data/rights.h"
#include "app/hub.h"
#include "app/hubservices.h"
#include "app/mainbackground.h"
#include "app/aboutdialog.h"
#include "app/changepassworddialog.h"
#include "app/systemparametersdialog.h"
#include "app/operatoraccountsdialog.h"
#include "reports/recordlists.h"

#include <QApplication>
#include <QChildEvent>
#include <QTimer>
#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace qandor {

namespace {
const QString NoRightText = QStringLiteral("当前用户无此操作权限！");
const QString NotYetText = QStringLiteral("此功能尚未提供");
// Turns the UTF-8 literals of the two tables into QString.
QString u(const char *s) { return QString::fromUtf8(s); }
} // namespace

const QList<MainWindow::CommandDef> &MainWindow::commands()
{
    using M = MainWindow;
    // Built once on first call, and its order matters. Consecutive entries with the same menu
    // title form one menu, and consecutive entries with the same sub form one submenu. The last
    // field marks a separator before the entry or its submenu. A null right is passed to
    // OperatorRights::has as QString().
    static const QList<CommandDef> list = {
        {"系统设置", nullptr, "N_admin", "用户设置", "用户设置", &M::openUserSet},
        {"系统设置", nullptr, "N_Sysparameter", "系统参数设置", "系统参数设置", &M::openSysParameterSet},
        {"系统设置", nullptr, "N_BookType", "书籍类别设置", "书籍类别设置", &M::openClassification, true},
        {"系统设置", nullptr, "N_ReaderType", "读者类型设置", "读者类型设置", &M::openReaderType},
        {"系统设置", nullptr, "N_BookConcern", "出版社信息设置", "出版社信息设置", &M::openBookConcern},
        {"系统设置", nullptr, "N_CardInforSet", "借书证打印设置", "借书证打印设置", &M::openCardSettings},
        {"系统设置", nullptr, "N_Placard", "公告管理", PlacardRight, &M::openPlacards},
        {"系统设置", nullptr, "N_Z3950Targets", "Z39.50/SRU检索目标设置", "系统参数设置", &M::openZ3950Targets},
        {"系统设置", "N_BackGroup", "N_IniBackImage", "默认背景", nullptr, &M::setDefaultBackground, true},
        {"系统设置", "N_BackGroup", "N_DIYBackImage", "自选背景", nullptr, &M::chooseBackground},
        {"系统设置", nullptr, "N_IniData", "数据初始化", "数据初始化", &M::initialiseData, true},
        {"系统设置", nullptr, "N_DataSet", "网络版设置", "网络版设置", &M::quitAfterReconfigure},
        {"系统设置", nullptr, "N_Quit", "退出本系统", nullptr, &M::quitCommand, true},

        {"数据管理", nullptr, "N_BookManager", "图书管理", "图书管理", &M::openBookManager},
        {"数据管理", nullptr, "N_MagazineManager", "期刊管理", "期刊管理", &M::openMagazineManager},
        {"数据管理", nullptr, "N_ReaderManager", "读者管理", "读者管理", &M::openReaderManager},
        {"数据管理", nullptr, "N_Stocktake", "图书盘点", "图书盘点", &M::openStocktake},
        {"数据管理", "N_Marc", "N_MarcLoad", "导入图书Marc数据", "Marc数据导入", &M::openMarcBooks, true},
        {"数据管理", "N_Marc", "N_MarcLoadForMag", "导入期刊Marc数据", "期刊Marc数据导入", &M::openMarcMagazines},
        {"数据管理", "N_Marc", "N_Z3950Box", "按ISBN批量编目（Z39.50/SRU）", "Marc数据导入", &M::openZ3950Box},
        {"数据管理", "N_ExcelLoad", "ExcelFromBook", "导入图书Excel数据", "Excel图书数据导入", &M::openExcelBooks},
        {"数据管理", "N_ExcelLoad", "ExcelFromMagazine", "导入期刊Excel数据", "Excel期刊数据导入", &M::openExcelMagazines},
        {"数据管理", "N_ExcelLoad", "ExcelFromReader", "导入读者Excel数据", "Excel读者数据导入", &M::openExcelReaders},

        {"基本操作", nullptr, "N_RentBook", "图书借阅", "图书借阅", &M::openRentBook},
        {"基本操作", nullptr, "N_ReletBook", "图书续借", "图书续借", &M::openReletBook},
        {"基本操作", nullptr, "N_BackBook", "图书归还", "图书归还", &M::openBackBook},
        {"基本操作", nullptr, "N_RentMagazine", "期刊借阅", "期刊借阅", &M::openRentMagazine, true},
        {"基本操作", nullptr, "N_ReletMagazine", "期刊续借", "期刊续借", &M::openReletMagazine},
        {"基本操作", nullptr, "N_BackMagazine", "期刊归还", "期刊归还", &M::openBackMagazine},
        {"基本操作", nullptr, "N_AddBook", "新增图书", "新增图书", &M::openAddBook, true},
        {"基本操作", nullptr, "N_AddMagazine", "新增期刊", "新增期刊", &M::openAddMagazine},
        {"基本操作", nullptr, "N_AddReader", "新增读者", "新增读者", &M::openAddReader},
        {"基本操作", nullptr, "N_ActiveFixedRent", "包租充值", "包租充值", &M::openActiveFixedRent, true},
        {"基本操作", nullptr, "N_LostControl", "挂失解挂", "挂失解挂", &M::openLostControl},
        {"基本操作", nullptr, "N_LogOut", "读者注销", "读者注销", &M::openLogOut},
        {"基本操作", nullptr, "N_ReservationList", "待取预定书刊", nullptr, &M::openReservationList},
        {"基本操作", nullptr, "N17", "制作条码", nullptr, &M::openLabelSheet, true},

        {"数据查询", nullptr, "N_FindBookInfor", "图书资料数据查询", "图书资料数据查询", &M::openBookLookup},
        {"数据查询", nullptr, "N_FindMagazineInfor", "期刊资料数据查询", "期刊资料数据查询", &M::openMagazineLookup},
        {"数据查询", nullptr, "N_FindReaderInfor", "读者资料数据查询", "读者资料数据查询", &M::openReaderLookup},
        {"数据查询", nullptr, "N_FindBookRentInfor", "图书借阅数据查询", "图书借阅数据查询", &M::openRecordList<RecordList::BookLoans>, true},
        {"数据查询", nullptr, "N_FindMagazineRentInfor", "期刊借阅数据查询", "期刊借阅数据查询", &M::openRecordList<RecordList::MagazineLoans>},
        {"数据查询", nullptr, "N_FindBookReletInfor", "图书续借记录查询", "图书续借记录查询", &M::openRecordList<RecordList::BookRenewals>},
        {"数据查询", nullptr, "N_FindMagazineReletInfor", "期刊续借记录查询", "期刊续借记录查询", &M::openRecordList<RecordList::MagazineRenewals>},
        {"数据查询", nullptr, "N_ActiveFixedRentInfor", "读者包租充值查询", "读者包租充值查询", &M::openRecordList<RecordList::TopUps>, true},
        {"数据查询", nullptr, "N_FindReaderLostInfor", "读者挂失解挂查询", "读者挂失解挂查询", &M::openRecordList<RecordList::CardLosses>},
        {"数据查询", nullptr, "N_FindReaderLogOutInfor", "读者注销记录查询", "读者注销记录查询", &M::openRecordList<RecordList::CardCancellations>},
        {"数据查询", nullptr, "N_BookOut", "图书到期未还数据", nullptr, &M::openBookOverdue, true},
        {"数据查询", nullptr, "N_MagazineOut", "期刊到期未还数据", nullptr, &M::openMagazineOverdue},

        {"数据分析", nullptr, "N_BookDataAnalys", "图书数据统计分析", "图书数据统计分析", &M::openBookAnalysis},
        {"数据分析", nullptr, "N_BookKindAnalys", "图书分类统计分析", nullptr, &M::openClassAnalysis},
        {"数据分析", nullptr, "N_BookInputAnaly", "图书录入批次统计", nullptr, &M::openBatchAnalysis},
        {"数据分析", nullptr, "N_MagazineDataAnalys", "期刊数据统计分析", "期刊数据统计分析", &M::openMagazineAnalysis, true},
        {"数据分析", nullptr, "N_ReaderDataAnalys", "读者数据统计分析", "读者数据统计分析", &M::openReaderAnalysis},
        {"数据分析", nullptr, "N_DaysDataAnalys", "今日数据统计分析", "今日数据统计分析", &M::openDayData, true},
        {"数据分析", nullptr, "N_MoneyDataAnalys", "资金数据统计分析", "资金数据统计分析", &M::openMoneyCount},
        {"数据分析", nullptr, "N_BookRentDataTaxis", "图书借阅排名分析", "图书借阅排名分析", &M::openBookRanking, true},
        {"数据分析", nullptr, "N_MagazineRentDataTaxis", "期刊借阅排名分析", "期刊借阅排名分析", &M::openMagazineRanking},
        {"数据分析", nullptr, "N_ReaderRentDataTaxis", "读者借阅排名分析", "读者借阅排名分析", &M::openReaderRanking},

        {"系统维护", nullptr, "N_BackupData", "数据备份", "数据备份", &M::backupData},
        {"系统维护", nullptr, "N_ReBackData", "数据还原", "数据还原", &M::restoreData},
        {"系统维护", nullptr, "N_CompactData", "数据压缩", "数据压缩", &M::compactData},
        {"系统维护", nullptr, "N_ClearData", "数据清理", "数据清理", &M::openClearData},
        {"系统维护", nullptr, "N_ChangePas", "修改登录密码", nullptr, &M::openChangePas, true},

        {"帮助", nullptr, "N_IntroduceOfUse", "使用帮助", nullptr, &M::openHelpCommand},
        {"帮助", nullptr, "N_About", "版本说明", nullptr, &M::openAbout},
    };
    return list;
}

const QList<MainWindow::TriggerDef> &MainWindow::triggers()
{
    // Names of tool buttons, drop-down entries and F keys, each paired with the command it runs.
    // Several triggers may run one command: TB_RentBook and F1 both run N_RentBook.
    static const QList<TriggerDef> list = {
        {"TB_BookManager", "N_BookManager"},
        {"TB_MagazineManager", "N_MagazineManager"},
        {"TB_ReaderManager", "N_ReaderManager"},
        {"N5", "N_FindBookInfor"},
        {"N15", "N_FindMagazineInfor"},
        {"N18", "N_FindBookRentInfor"},
        {"N19", "N_FindMagazineRentInfor"},
        {"TB_FindReaderInfor", "N_FindReaderInfor"},
        {"TB_LostControl", "N_LostControl"},
        {"TB_LogOut", "N_LogOut"},
        {"TB_DaysDataCount", "N_DaysDataAnalys"},
        {"TB_MoneyCount", "N_MoneyDataAnalys"},
        {"N20", "N_BookRentDataTaxis"},
        {"N21", "N_MagazineRentDataTaxis"},
        {"N22", "N_ReaderRentDataTaxis"},
        {"TB_RentBook", "N_RentBook"},
        {"TB_ReletBook", "N_ReletBook"},
        {"TB_BackBook", "N_BackBook"},
        {"TB_RentMagazine", "N_RentMagazine"},
        {"TB_ReletMagazine", "N_ReletMagazine"},
        {"TB_BackMagazine", "N_BackMagazine"},
        {"TB_AddBook", "N_AddBook"},
        {"TB_AddMagazine", "N_AddMagazine"},
        {"TB_AddReader", "N_AddReader"},
        {"TB_ActiveFixedRent", "N_ActiveFixedRent"},
        {"F1", "N_RentBook"},
        {"F2", "N_ReletBook"},
        {"F3", "N_BackBook"},
        {"F4", "N_RentMagazine"},
        {"F5", "N_ReletMagazine"},
        {"F6", "N_BackMagazine"},
        {"F7", "N_AddBook"},
        {"F8", "N_AddMagazine"},
        {"F9", "N_AddReader"},
        {"F10", "N_ActiveFixedRent"},
    };
    return list;
}

static QString triggerCommand(const char *name)
{
    // A linear search. A name missing from the table yields an empty command, which runFromTrigger
    // ignores.
    for (const MainWindow::TriggerDef &t : MainWindow::triggers())
        if (qstrcmp(t.name, name) == 0)
            return u(t.command);
    return {};
}

MainWindow::MainWindow(Hub &hub, QWidget *parent) : QMainWindow(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Qandor图书馆管理系统"));
    resize(800, 500);

    // Restarting is a replaceable member. The default starts this executable detached with no
    // arguments and returns whether that worked.
    restartProgram = [] { return QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
    installOverdueWarnings();

    for (const CommandDef &c : commands())
        if (c.open) {
            // Each entry with an opener gets a function keyed by its name that calls the member
            // function on this window. Entries without one stay unavailable until setOpener
            // supplies one.
            const auto f = c.open;
            m_openers.insert(u(c.name), [this, f] { (this->*f)(); });
        }

    // Menus and bars are built before applyStates so every action and widget exists when the
    // states are set.
    buildMenus();
    buildTopToolBar();
    buildLeftToolBar();
    buildKeys();

    m_back = new MainBackground(this);
    setCentralWidget(m_back);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("BottomShow"));
    m_operatorPanel = new QLabel(bar);
    m_operatorPanel->setObjectName(QStringLiteral("OperatorPanel"));
    m_operatorPanel->setMinimumWidth(220);
    bar->addPermanentWidget(m_operatorPanel);
    setStatusBar(bar);

    // Rights are not loaded yet at this point; prepare sets the states again once it has them.
    applyStates();
}

MainWindow::~MainWindow() = default;

const MainWindow::CommandDef *MainWindow::find(const QString &command) const
{
    // Returns a pointer into the static list, which lives for the whole run, or null for an
    // unknown name.
    for (const CommandDef &c : commands())
        if (u(c.name) == command)
            return &c;
    return nullptr;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Captions for the submenu keys used in the table. A key missing here would give a submenu
    // with an empty title.
    static const QHash<QString, QString> subCaptions = {
        {QStringLiteral("N_BackGroup"), QStringLiteral("背景设置")},
        {QStringLiteral("N_Marc"), QStringLiteral("导入Marc数据")},
        {QStringLiteral("N_ExcelLoad"), QStringLiteral("导入Excl数据")},
    };
    QMenu *menu = nullptr;
    QMenu *sub = nullptr;
    QString menuTitle, subName;
    for (const CommandDef &c : commands()) {
        // A change of menu title opens a new top-level menu and ends any submenu. A title repeated
        // after a different one would therefore create a second menu of that name.
        if (u(c.menu) != menuTitle) {
            menuTitle = u(c.menu);
            menu = bar->addMenu(menuTitle);
            sub = nullptr;
            subName.clear();
        }
        const QString thisSub = c.sub ? u(c.sub) : QString();
        // Going back to a null sub sends later entries to the top menu again. A separator flag on
        // the first entry of a submenu goes before the submenu in the parent menu, not inside it.
        if (thisSub != subName) {
            subName = thisSub;
            sub = nullptr;
            if (!thisSub.isEmpty()) {
                if (c.separatorBefore)
                    menu->addSeparator();
                sub = menu->addMenu(subCaptions.value(thisSub));
                sub->setObjectName(thisSub + QStringLiteral("Menu"));
                sub->menuAction()->setObjectName(thisSub);
                m_subMenus << sub;
            }
        } else if (c.separatorBefore) {
            menu->addSeparator();
        }
        QMenu *target = sub ? sub : menu;
        QAction *a = target->addAction(u(c.caption));
        a->setObjectName(u(c.name));
        const QString name = u(c.name);
        // The opener is looked up when the entry fires, so one set or removed later with setOpener
        // is used without reconnecting.
        connect(a, &QAction::triggered, this, [this, name] {
            // Only reachable while enabled, i.e. with the right and a screen.
            if (auto f = m_openers.value(name))
                f();
        });
        m_menuActions.insert(name, a);
    }
    QStyle *st = style();
    // Icons are set by command name after all actions exist; a name not found is skipped.
    auto icon = [&](const char *name, QStyle::StandardPixmap pm) {
        if (QAction *a = m_menuActions.value(u(name)))
            a->setIcon(st->standardIcon(pm));
    };
    icon("N_Quit", QStyle::SP_DialogCloseButton);
    icon("N_IntroduceOfUse", QStyle::SP_DialogHelpButton);
    icon("N_About", QStyle::SP_MessageBoxInformation);
    icon("N_DIYBackImage", QStyle::SP_DirOpenIcon);
    icon("N_BackupData", QStyle::SP_DialogSaveButton);
}

QToolButton *MainWindow::makeButton(const char *name, const QString &caption, const QString &command)
{
    auto *b = new QToolButton(this);
    b->setObjectName(u(name));
    b->setText(caption);
    b->setAutoRaise(true);
    // A button with no command is neither connected nor tracked, so applyStates never disables it.
    // The drop-down and quit buttons wire themselves afterwards.
    if (!command.isEmpty()) {
        connect(b, &QToolButton::clicked, this, [this, command] { runFromTrigger(command); });
        m_triggerWidgets.append({b, QStringList{command}});
    }
    return b;
}

QToolButton *MainWindow::makeDropDown(const char *name, const QString &caption, const char *menuName,
                                    const QList<std::pair<const char *, const char *>> &entries)
{
    auto *b = makeButton(name, caption, QString());
    auto *menu = new QMenu(b);
    menu->setObjectName(u(menuName));
    QStringList cmds;
    for (const auto &[entryName, entryCaption] : entries) {
        QAction *a = menu->addAction(u(entryCaption));
        a->setObjectName(u(entryName));
        // Each entry's command comes from triggers() by the entry's own name; for example, N18
        // runs N_FindBookRentInfor.
        const QString command = triggerCommand(entryName);
        connect(a, &QAction::triggered, this, [this, command] { runFromTrigger(command); });
        m_entryActions.append({a, command});
        cmds << command;
    }
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    // The button is tracked with all of its entries' commands, so it stays enabled while any of
    // them has an opener.
    m_triggerWidgets.append({b, cmds});
    return b;
}

void MainWindow::buildTopToolBar()
{
    auto *bar = new QToolBar(QStringLiteral("工具栏"), this);
    bar->setObjectName(QStringLiteral("TopToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    QStyle *st = style();
    auto add = [&](QToolButton *b, QStyle::StandardPixmap pm) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(st->standardIcon(pm));
        b->setMinimumWidth(55);
        bar->addWidget(b);
    };
    auto plain = [&](const char *name, const char *caption, QStyle::StandardPixmap pm) {
        add(makeButton(name, u(caption), triggerCommand(name)), pm);
    };
    plain("TB_BookManager", "图书管理", QStyle::SP_FileDialogDetailedView);
    plain("TB_MagazineManager", "期刊管理", QStyle::SP_FileDialogListView);
    plain("TB_ReaderManager", "读者管理", QStyle::SP_DirHomeIcon);
    bar->addSeparator();
    add(makeDropDown("TB_FindBookInfor", QStringLiteral("书籍查询"), "BookFindMenu",
                     {{"N5", "图书资料数据查询"}, {"N15", "期刊资料数据查询"}}),
        QStyle::SP_FileDialogContentsView);
    add(makeDropDown("TB_FindMagazineInfor", QStringLiteral("借阅查询"), "RentInforMenu",
                     {{"N18", "图书借阅信息查询"}, {"N19", "期刊借阅信息查询"}}),
        QStyle::SP_FileDialogInfoView);
    plain("TB_FindReaderInfor", "读者查询", QStyle::SP_FileDialogStart);
    bar->addSeparator();
    plain("TB_LostControl", "挂失解挂", QStyle::SP_MessageBoxWarning);
    plain("TB_LogOut", "读者注销", QStyle::SP_DialogDiscardButton);
    bar->addSeparator();
    plain("TB_DaysDataCount", "今日数据", QStyle::SP_FileDialogNewFolder);
    plain("TB_MoneyCount", "资金统计", QStyle::SP_DriveHDIcon);
    add(makeDropDown("TB_TaxisAboutRent", QStringLiteral("借阅排名"), "TaxisCountMenu",
                     {{"N20", "图书借阅排名分析"}, {"N21", "期刊借阅排名分析"}, {"N22", "读者借阅排名分析"}}),
        QStyle::SP_ArrowUp);
    bar->addSeparator();
    // Quit goes through close(), so closeEvent asks the exit question and runs the exit backup.
    auto *quit = makeButton("TB_QuitSys", QStringLiteral("退出系统"), QString());
    connect(quit, &QToolButton::clicked, this, &MainWindow::close);
    add(quit, QStyle::SP_DialogCloseButton);
    addToolBar(Qt::TopToolBarArea, bar);
}

void MainWindow::buildLeftToolBar()
{
    auto *bar = new QToolBar(QStringLiteral("常用操作"), this);
    bar->setObjectName(QStringLiteral("LeftToolBar"));
    bar->setMovable(false);
    bar->setOrientation(Qt::Vertical);
    // The fixed width makes the horizontally expanding buttons all the same width.
    bar->setFixedWidth(165);
    bar->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 8px; }"));
    static const std::pair<const char *, const char *> buttons[] = {
        {"TB_RentBook", "借阅图书【F1】"}, {"TB_ReletBook", "续借图书【F2】"}, {"TB_BackBook", "归还图书【F3】"},
        {nullptr, nullptr},
        {"TB_RentMagazine", "借阅期刊【F4】"}, {"TB_ReletMagazine", "续借期刊【F5】"}, {"TB_BackMagazine", "归还期刊【F6】"},
        {nullptr, nullptr},
        {"TB_AddBook", "新增图书【F7】"}, {"TB_AddMagazine", "新增期刊【F8】"}, {"TB_AddReader", "新增读者【F9】"},
        {"TB_ActiveFixedRent", "包租充值【F10】"},
    };
    // A null pair in the array adds a separator.
    for (const auto &[name, caption] : buttons) {
        if (!name) {
            bar->addSeparator();
            continue;
        }
        QToolButton *b = makeButton(name, u(caption), triggerCommand(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(34);
        bar->addWidget(b);
    }
    addToolBar(Qt::LeftToolBarArea, bar);
}

void MainWindow::buildKeys()
{
    for (int i = 1; i <= 10; ++i) {
        const QString key = QStringLiteral("F%1").arg(i);
        auto *a = new QAction(key, this);
        a->setObjectName(key);
        // Qt::Key_F1 to Qt::Key_F10 are consecutive key codes, so adding i-1 gives F1 for i 1 and
        // F10 for i 10.
        a->setShortcut(QKeySequence(Qt::Key_F1 + (i - 1)));
        // The keys fire anywhere in this window. The actions belong to the window rather than to a
        // menu or bar, so applyStates never disables them, and they rely on runFromTrigger's
        // checks.
        a->setShortcutContext(Qt::WindowShortcut);
        const QString command = triggerCommand(key.toLatin1().constData());
        connect(a, &QAction::triggered, this, [this, command] { runFromTrigger(command); });
        addAction(a);
    }
}

void MainWindow::applyStates()
{
    for (const CommandDef &c : commands()) {
        const QString name = u(c.name);
        QAction *a = m_menuActions.value(name);
        if (!a)
            continue;
        const bool available = m_openers.contains(name);
        // A menu entry needs both an opener and the right. A missing opener also adds the not-yet
        // tooltip, while a missing right only greys the entry.
        a->setEnabled(available && m_rights.has(c.right ? u(c.right) : QString()));
        a->setToolTip(available ? QString() : NotYetText);
        a->setStatusTip(available ? QString() : NotYetText);
    }
    // A submenu whose entries are all unavailable is greyed as a whole.
    for (QMenu *sub : std::as_const(m_subMenus)) {
        bool any = false;
        for (QAction *a : sub->actions())
            any = any || a->isEnabled();
        // any starts false, so a submenu with no enabled entry is disabled.
        sub->menuAction()->setEnabled(any);
    }
    // Buttons and entries carry no right of their own (they re-check it
    // when pressed), but one whose screen does not exist must not look usable.
    for (const auto &[w, cmds] : std::as_const(m_triggerWidgets)) {
        // Example: the 借阅排名 drop-down stays enabled while just one of N_BookRentDataTaxis,
        // N_MagazineRentDataTaxis and N_ReaderRentDataTaxis has an opener.
        bool any = false;
        for (const QString &c : cmds)
            any = any || m_openers.contains(c);
        w->setEnabled(any);
        w->setToolTip(any ? QString() : NotYetText);
    }
    // Drop-down entries are judged one by one, so a single entry may be greyed inside an enabled
    // button.
    for (const auto &[a, cmd] : std::as_const(m_entryActions)) {
        a->setEnabled(m_openers.contains(cmd));
        a->setToolTip(a->isEnabled() ? QString() : NotYetText);
    }
}

void MainWindow::setOpener(const QString &command, std::function<void()> open)
{
    // An empty function removes the opener, making the command show as not yet provided.
    if (open)
        m_openers.insert(command, std::move(open));
    else
        m_openers.remove(command);
    applyStates();
}

void MainWindow::runFromTrigger(const QString &command)
{
    const CommandDef *c = find(command);
    // An unknown or empty command does nothing.
    if (!c)
        return;
    // The right is checked here because buttons and keys are enabled by opener alone.
    if (!m_rights.has(c->right ? u(c->right) : QString())) {
        m_hub.messages().show(NoRightText, MessageKind::Warning);
        return;
    }
    // With no opener, the status bar shows the not-yet text for 3000 ms instead of a message box.
    if (auto f = m_openers.value(command))
        f();
    else
        statusBar()->showMessage(NotYetText, 3000);
}

void MainWindow::prepare()
{
    // Runs once per window, so later shows keep the rights and background from the first one.
    if (m_prepared)
        return;
    m_prepared = true;
    // Without a database, m_rights keeps whatever it held after construction.
    if (Database *db = m_hub.db()) {
        try {
            m_rights = OperatorRights::load(*db, m_hub.g.currentUser);
        } catch (const DbError &e) {
            // Without the rights row nothing gated may be offered.
            m_rights = OperatorRights::nothing();
            m_hub.messages().showDbError(e);
        }
    }
    applyStates();
    m_operatorPanel->setText(QStringLiteral("当前操作员：") + m_hub.g.currentUser);
    loadBackground();
    // The title comes from the system parameters already held on the hub.
    setWindowTitle(mainWindowTitle(m_hub.sysParams));
}

void MainWindow::loadBackground()
{
    QString path;
    try {
        path = m_hub.ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH"));
    } catch (const IniError &) {
        return; // no set.ini: the built-in picture stays
    }
    // An empty entry and the text NULL both leave the built-in picture.
    if (path.trimmed().isEmpty() || path == QLatin1String("NULL"))
        return;
    // A picture that cannot be loaded is ignored: the built-in one stays.
    m_back->loadPicture(path.trimmed());
}

void MainWindow::showEvent(QShowEvent *event)
{
    // prepare runs before QMainWindow::showEvent, so rights, states and title are set when the
    // base class handles the show.
    prepare();
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only the first activation counts. The queued call runs openWarnings after this event has
    // been handled, so the overdue lists open over an already active main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activatedOnce) {
        m_activatedOnce = true;
        QMetaObject::invokeMethod(this, &MainWindow::openWarnings, Qt::QueuedConnection);
    }
}

void MainWindow::openWarnings()
{
    // Each list opens at most once per run: the flags are cleared as used.
    if (m_hub.g.warnBookOverdue) {
        // The flag is cleared before the list opens. An unset callback just clears the flag, and
        // the list is not offered again this run.
        m_hub.g.warnBookOverdue = false;
        if (openBookOverdueAuto)
            openBookOverdueAuto();
    }
    if (m_hub.g.warnMagazineOverdue) {
        m_hub.g.warnMagazineOverdue = false;
        if (openMagazineOverdueAuto)
            openMagazineOverdueAuto();
    }
}

template <class Screen>
void MainWindow::openScreen()
{
    // A fresh screen every time, freed when it closes.
    try {
        // The dialog lives on the stack for the length of exec, so each call builds a new one and
        // destroys it when exec returns. A DbError from its constructor or from exec is shown, and
        // the main window carries on.
        Screen screen(m_hub, this);
        screen.exec();
    } catch (const DbError &e) {
        m_hub.messages().showDbError(e);
    }
}

void MainWindow::openUserSet() { openScreen<OperatorAccountsDialog>(); }
void MainWindow::openSysParameterSet()
{
    openScreen<SystemParametersDialog>();
    setWindowTitle(mainWindowTitle(m_hub.sysParams)); // the library's name may have changed
}
void MainWindow::openChangePas() { openScreen<ChangePasswordDialog>(); }
void MainWindow::openPlacards() { openScreen<PlacardDialog>(); }

void MainWindow::openAbout()
{
    AboutDialog about(m_hub.g.appPath, this);
    about.exec();
}

void MainWindow::setDefaultBackground()
{
    try {
        // An empty PICPATH is what loadBackground treats as the built-in picture.
        m_hub.ini.writeString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH"), QString());
    } catch (const IniError &e) {
        m_hub.messages().show(e.message(), MessageKind::Error);
        return;
    }
    // The current picture stays until the next start.
    m_hub.messages().show(QStringLiteral("设置完成，该设置在下次启动软件时生效！"), MessageKind::Information);
}

bool MainWindow::applyChosenBackground(const QString &path)
{
    // The picture is loaded before anything is stored, so a file that will not load never reaches
    // set.ini. An IniError after a good load leaves the new picture shown for this run without
    // saving it.
    if (!m_back->loadPicture(path)) {
        m_hub.messages().show(QStringLiteral("无法打开所选的图片文件，背景未更改！"), MessageKind::Warning);
        return false;
    }
    try {
        m_hub.ini.writeString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH"),
                                QFileInfo(path).absoluteFilePath());
    } catch (const IniError &e) {
        m_hub.messages().show(e.message(), MessageKind::Error);
        return false;
    }
    return true;
}

void MainWindow::chooseBackground()
{
    // The dialog starts in the application path. A cancelled dialog gives an empty path and
    // changes nothing.
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择背景图片"), m_hub.g.appPath,
        QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"));
    if (!path.isEmpty())
        applyChosenBackground(path);
}

bool MainWindow::reconfigure()
{
    if (!m_hub.messages().ask(QStringLiteral("您确定要重新配制数据库么？这样软件将启动数据库\n配置界面！确定请按【是】,退出请按【否】！"),QuestionKind::YesNo))
        return false;
    try {
        // The flag is written before any restart, so a failed write stops here with nothing
        // changed.
        m_hub.ini.writeBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"), true);
    } catch (const IniError &e) {
        m_hub.messages().show(e.message(), MessageKind::Error);
        return false;
    }
    // A missing or failed restart is reported, but the window still closes below.
    if (!restartProgram || !restartProgram()) {
        m_hub.messages().show(QStringLiteral("无法重新启动本程序，请手动启动后进行数据库配置！"), MessageKind::Warning);
    }
    // This run ends without the exit question; the next start opens the set-up.
    m_forceExit = true;
    // With m_forceExit set, closeEvent goes straight to saving the geometry and emitting finished.
    close();
    return true;
}

void MainWindow::quitAfterReconfigure() { reconfigure(); }

QString MainWindow::findHelpFile(const QString &executableDir)
{
    // The help travels with the program, not with the data folder QANDOR_HOME names.
    return DataFolders::findResource(executableDir, QStringLiteral("help.htm"));
}

bool MainWindow::openHelp()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // When no file is found, the message names help.htm in the executable's folder.
    const QString file = findHelpFile(exeDir);
    if (file.isEmpty()) {
        m_hub.messages().show(QStringLiteral("找不到帮助文件：")
                                  + QDir::toNativeSeparators(QDir(exeDir).filePath(QStringLiteral("help.htm"))),
                              MessageKind::Warning);
        return false;
    }
    // openUrl hands the file to the desktop's handler. False means no handler accepted it.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        m_hub.messages().show(QStringLiteral("无法打开帮助文件，请用浏览器打开：") + QDir::toNativeSeparators(file),MessageKind::Warning);
        return false;
    }
    return true;
}

void MainWindow::openHelpCommand() { openHelp(); }

void MainWindow::quitCommand() { close(); }

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Cancel ignores the event, so the window stays open and finished is not emitted.
    if (!m_forceExit) {
        if (!m_hub.messages().ask(QStringLiteral("确定要退出系统么?"), QuestionKind::OkCancel)) {
            event->ignore();
            return;
        }
        // The program ends whatever the backup says.
        try {
            m_hub.runExitBackup();
        } catch (...) {
        }
    }
    // The operator's size and place for the next start at this desk.
    try {
        // The geometry is saved even on a forced exit, as base64 text under DESK/MAINWINDOW, which
        // execModal reads back.
        m_hub.ini.writeString(QStringLiteral("DESK"), QStringLiteral("MAINWINDOW"), QString::fromLatin1(saveGeometry().toBase64()));
    } catch (const IniError &) {
    }
    event->accept();
    // finished ends execModal's event loop, with m_exitCode as its result.
    emit finished(m_exitCode);
}

void MainWindow::childEvent(QChildEvent *event)
{
    // Each dialog created as a child of this window gets this window as its event filter, so
    // eventFilter notices when it hides.
    if (event->added())
        if (auto *dialog = qobject_cast<QDialog *>(event->child()))
            dialog->installEventFilter(this);
    QMainWindow::childEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && qobject_cast<QDialog *>(watched)) {
        // The check waits one turn of the event loop so the closing dialog has finished
        // deactivating. Only when no window and no modal widget is active is the main window
        // raised and activated again.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !QApplication::activeWindow() && !QApplication::activeModalWidget()) {
                raise();
                activateWindow();
            }
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

int MainWindow::execModal()
{
    QEventLoop loop;
    // finished carries the exit code into QEventLoop::exit, which becomes the value loop.exec
    // returns.
    connect(this, &MainWindow::finished, &loop, &QEventLoop::exit);
    // Being application modal, the window blocks input to other top-level windows, such as the
    // hidden login dialog, while it is open.
    setWindowModality(Qt::ApplicationModal);
    // Opened as the operator left it at this desk, else filling the screen.
    QByteArray geometry;
    try {
        const QString saved = m_hub.ini.readString(QStringLiteral("DESK"), QStringLiteral("MAINWINDOW"));
        // The text NULL means no saved geometry; anything else is decoded from base64. A value
        // that restoreGeometry rejects falls back to a maximized window.
        if (saved != QStringLiteral("NULL"))
            geometry = QByteArray::fromBase64(saved.trimmed().toLatin1());
    } catch (const IniError &) {
    }
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        show();
    else
        showMaximized();
    return loop.exec();
}

} // namespace qandor
