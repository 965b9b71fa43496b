#pragma once

#include "data/database.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace qandor::test {

// A data folder for a command-line entry: set.ini naming the stand-alone
// file, the delivered schema in it, and an operator 前台 (password 1234)
// without `deniedRight`. Runs a command on it and keeps what it printed.
class CommandHome {
public:
    using Command = int (*)(const QString &, const QStringList &, QTextStream &, QTextStream &);

    // The open database, or nullptr with `error` set.
    std::unique_ptr<Database> create(const QString &deniedRight, QString *error)
    {
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir->filePath(QStringLiteral("database")));
        QFile ini(dir->filePath(QStringLiteral("database/set.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            *error = ini.errorString();
            return nullptr;
        }
        ini.write(toGbk(QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\nISFIRSTRUN=0\r\n")));
        ini.close();
        auto db = Database::openFile(dir->filePath(QStringLiteral("database/db.dat")), error);
        if (!db)
            return nullptr;
        Schema::createDelivered(*db);
        db->exec(QStringLiteral("insert into 用户管理 (用户名,密码) values (?,?)"),
                 {QStringLiteral("前台"), PasswordHash::make(QStringLiteral("1234"))});
        db->exec(QStringLiteral("update 用户管理 set ") + deniedRight + QStringLiteral("=? where 用户名=?"),
                 {db->toBind(false), QStringLiteral("前台")});
        return db;
    }

    int run(Command command, const QStringList &args)
    {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        const int code = command(dir->path() + QLatin1Char('/'), args, o, e);
        o.flush();
        e.flush();
        return code;
    }

    QString filePath(const QString &name) const { return dir->filePath(name); }
    QString path() const { return dir->path(); }

    std::unique_ptr<QTemporaryDir> dir;
    QString out, err;
};

} // namespace qandor::test
