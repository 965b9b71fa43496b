#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <optional>

namespace qandor {

// A library catalogue that hands out records over Z39.50 or SRU (table
// Z3950Target): where it is, what it speaks and how long to wait for it.
struct Z3950Target {
    enum class Protocol { Z3950, Sru };
    enum class Syntax { Unimarc, Marc21 };   // CNMARC is UNIMARC on the wire
    enum class Charset { Utf8, Gbk, Marc8 }; // of the records it sends

    int id = 0;
    QString name;
    QString host;
    int port = 210;
    QString database;
    Protocol protocol = Protocol::Z3950;
    Syntax syntax = Syntax::Unimarc;
    Charset charset = Charset::Utf8;
    QString user;
    QString password;
    int timeoutSeconds = 15;
    int order = 0;
    bool enabled = true;

    static QString protocolName(Protocol p);
    static QString syntaxName(Syntax s);
    static QString charsetName(Charset c);
    static std::optional<Protocol> protocolFromName(const QString &text);
    static std::optional<Syntax> syntaxFromName(const QString &text);
    static std::optional<Charset> charsetFromName(const QString &text);
    // What is wrong with the settings, in the operator's words; empty when
    // they can be used.
    QString problem() const;
};

// The targets of the table, in their order.
namespace Z3950Targets {
// Every target, ordered; throws DbError.
QList<Z3950Target> all(Database &db);
// The enabled ones.
QList<Z3950Target> enabled(Database &db);
// Replaces the table's rows with `targets` (their order as given), in one
// transaction; throws DbError (nothing written then).
void saveAll(Database &db, const QList<Z3950Target> &targets);
// The two commented examples a new list starts from: disabled, so nothing
// is fetched from them until the operator checks their addresses.
QList<Z3950Target> examples();
} // namespace Z3950Targets

} // namespace qandor
