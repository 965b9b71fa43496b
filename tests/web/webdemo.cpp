// A small library on a fresh file with the web catalogue in front of it,
// for the browser test: prints "PORT <n>" and serves until it is killed.
#include "data/database.h"
#include "data/readerpassword.h"
#include "data/schema.h"
#include "web/webserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTextStream>
#include <cstdio>

using namespace qandor;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Both a folder and the one-time code for reader R0001 are required. Exit code 2 means wrong
    // usage, and 1 means the database or the server could not start.
    if (argc < 3) {
        std::fprintf(stderr, "usage: qandor-webdemo FOLDER ONE-TIME-CODE\n");
        return 2;
    }
    const QString file = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("demo.dat"));
    // The old file is removed so every run starts from an empty database, whatever an earlier run
    // left behind.
    QFile::remove(file);
    QString error;
    std::unique_ptr<Database> db = Database::openFile(file, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The delivered tables must exist before the inserts below; the results of the inserts are not
    // checked.
    Schema::createDelivered(*db);
    const QDate today = QDate::currentDate();
    db->exec(QStringLiteral("insert into 读者类型 (类型名称,图书可借数量,图书可借天数,图书每日租金,图书超期罚金) values ('学生',5,30,0.1,0.5)"));
    // The password column receives what ReaderPassword::storedOneTimeCode makes from the code on
    // the command line, not the raw code.
    db->exec(QStringLiteral("insert into 读者资料 (编号,姓名,性别,类型,状态,密码,借阅次数) values ('R0001','王小明','男','学生','正常',?,0)"),
             {ReaderPassword::storedOneTimeCode(QString::fromLocal8Bit(argv[2]))});
    db->exec(QStringLiteral("update SysParameter set LibraryName='城东区图书馆'"));
    struct Book {
        const char *number, *title, *author, *publisher, *isbn, *cls, *place, *status;
    };
    const Book books[] = {
        {"B0001", "平凡的世界（全三册）", "路遥", "人民文学出版社", "9787020049295", "I247.57", "二楼文学区A3", "在馆"},
        {"B0002", "平凡的世界（全三册）", "路遥", "人民文学出版社", "9787020049295", "I247.57", "二楼文学区A3", "借出"},
        {"B0003", "平凡的世界（全三册）", "路遥", "人民文学出版社", "9787020049295", "I247.57", "二楼文学区A3", "在馆"},
        {"B0004", "围城", "钱锺书", "人民文学出版社", "9787020090006", "I246.57", "二楼文学区A2", "在馆"},
        {"B0005", "三体", "刘慈欣", "重庆出版社", "9787536692930", "I247.55", "二楼科幻区", "借出"},
        {"B0006", "乡土中国", "费孝通", "北京大学出版社", "9787301216552", "C912.82", "三楼社科区", ""},
    };
    // n numbers the books from 1. A book's call number is its class plus "/n", its entry date lies
    // 3n days back and its loan count is 10 - n. For example, B0004 gets I246.57/4, an entry date
    // twelve days ago and 6 loans.
    int n = 0;
    for (const Book &b : books) {
        // The same ISBN text fills both the ISBN column and the standard ISBN column.
        db->exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,作者信息,出版社,ISBN,标准ISBN,分类号,索书号,存放位置,状态,入库时间,借出次数,内容简介) "
                                "values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {QString::fromUtf8(b.number), QString::fromUtf8(b.title), QString::fromUtf8(b.author), QString::fromUtf8(b.publisher),
                  QString::fromUtf8(b.isbn), QString::fromUtf8(b.isbn), QString::fromUtf8(b.cls),
                  QString(QString::fromUtf8(b.cls) + QStringLiteral("/") + QString::number(++n)), QString::fromUtf8(b.place), QString::fromUtf8(b.status),
                  today.addDays(-n * 3), 10 - n, QStringLiteral("一部全景式地表现中国当代城乡社会生活的长篇小说。")});
    }
    // R0001 has one book out, due in ten days; B0002 is someone else's.
    db->exec(QStringLiteral("insert into 图书借阅信息 (状态,读者类型,读者编号,姓名,图书编号,图书名称,借出日期,应还日期) values "
                            "('未还','学生','R0001','王小明','B0005','三体',?,?)"),
             {today.addDays(-20), today.addDays(10)});
    // This loan belongs to reader R0002, who has no row in the reader table.
    db->exec(QStringLiteral("insert into 图书借阅信息 (状态,读者类型,读者编号,姓名,图书编号,图书名称,借出日期,应还日期) values "
                            "('未还','学生','R0002','李四','B0002','平凡的世界（全三册）',?,?)"),
             {today.addDays(-3), today.addDays(27)});
    db->exec(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"),
             {QStringLiteral("本馆春节期间（除夕至初三）闭馆，初四起照常开放。"), today.addDays(-1)});
    db->exec(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"),
             {QStringLiteral("读者可在网上续借和预定在馆图书，预定的图书请在3天内到馆领取。"), today});

    QTextStream log(stderr);
    web::WebServer server(*db, log);
    server.setLibraryName(QStringLiteral("城东区图书馆"));
    // Port 0 lets the system choose a free port. A start that returns 0 makes the program exit
    // with 1 instead of serving.
    const quint16 port = server.start(QHostAddress::LocalHost, 0);
    // The line is flushed at once, so a process reading the pipe sees the port while the server
    // keeps running.
    std::printf("PORT %u\n", unsigned(port));
    std::fflush(stdout);
    return port ? app.exec() : 1;
}
