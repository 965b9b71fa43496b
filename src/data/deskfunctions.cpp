/*
 * Builds the PL/pgSQL text of the desk's lend, return, renew and top-up functions and lays it on
 * the server. Each action's text is written once with brace tokens. fill() swaps in one Kind's
 * table and column names and the quoted status words, so one text yields both a book function and
 * a magazine function. install() compares the number read back from a small version function with
 * Version and, when they differ, replaces every function and then the version function. name() and
 * isDeskFunction() give the names callers and a backup's list need. Nothing is laid on the file.
 */
#include "data/deskfunctions.h"
#include "data/database.h"
#include "data/statuswords.h"

namespace qandor {
namespace DeskFunctions {

namespace {

// Reads the literal as UTF-8, because the Kind names below are non-ASCII identifiers that
// fromLatin1 would garble.
QString s(const char *t) { return QString::fromUtf8(t); }

// The tables and columns of one kind of item (the desk's ItemTerms names
// the same ones for its own statements).
struct Kind {
    // When this is set, fill() adds the issue column and the item's 's' field to the loan and
    // renewal inserts; for books both tokens become empty.
    bool magazine;
    // suffix ends the function names, as in qandor_lend_book. reservationKind is the value the
    // reservation table's kind column holds for this kind; fill() quotes it with Status::literal.
    QString suffix, itemTable, numberColumn, titleColumn, loanTable, renewalTable, limitColumn, daysColumn, reservationKind;
};

// Book and Magazine have the same shape, so install() loops over both and name() takes only their
// suffix.
const Kind Book{false, s("book"), s("图书资料"), s("图书编号"), s("图书名称"), s("图书借阅信息"), s("图书续借记录"),
                s("图书可借数量"), s("图书可借天数"), s("图书")};
const Kind Magazine{true, s("magazine"), s("期刊资料"), s("期刊编号"), s("期刊名称"), s("期刊借阅信息"), s("期刊续借记录"),
                    s("期刊可借数量"), s("期刊可借天数"), s("期刊")};

// Fills the kind's names and the status words into a function's text.
QString fill(QString sql, const Kind &k)
{
    // Each token becomes a table or column name, a status word already quoted as an SQL literal,
    // or, for {REFUSE}, the start of a raise statement. The function text then appends a JSON
    // array, so the error carries SQLSTATE RefusalState and a message of RefusalMarker followed by
    // that array. {ISSUECOL} carries its own comma, so the column list stays well formed when it
    // is empty.
    const std::pair<const char *, QString> words[] = {
        {"{ITEMS}", k.itemTable},
        {"{NUMBER}", k.numberColumn},
        {"{TITLE}", k.titleColumn},
        {"{LOANS}", k.loanTable},
        {"{RENEWALS}", k.renewalTable},
        {"{LIMIT}", k.limitColumn},
        {"{DAYS}", k.daysColumn},
        {"{RESKIND}", Status::literal(k.reservationKind)},
        {"{ISSUECOL}", k.magazine ? s("刊次,") : QString()},
        {"{ISSUEVAL}", k.magazine ? s("e.value->>'s',") : QString()},
        {"{SUFFIX}", k.suffix},
        {"{LENT}", Status::literal(Status::Copy::Lent)},
        {"{ONSHELF}", Status::literal(Status::Copy::OnShelf)},
        {"{RESERVED}", Status::literal(Status::Copy::Reserved)},
        {"{OPEN}", Status::literal(Status::Loan::Open)},
        {"{RETURNED}", Status::literal(Status::Loan::Returned)},
        {"{NORMAL}", Status::literal(Status::Card::Normal)},
        {"{EXPIRED}", Status::literal(Status::Card::Expired)},
        {"{CARDLOST}", Status::literal(Status::Card::Lost)},
        {"{CANCELLED}", Status::literal(Status::Card::Cancelled)},
        {"{RESVALID}", Status::literal(Status::Reservation::Valid)},
        {"{RESDONE}", Status::literal(Status::Reservation::Fulfilled)},
        {"{RESVOID}", Status::literal(Status::Reservation::Void)},
        {"{TOPVALID}", Status::literal(Status::TopUp::Valid)},
        {"{TOPVOID}", Status::literal(Status::TopUp::Void)},
        {"{REFUSE}", s("raise exception using errcode='") + QString::fromLatin1(RefusalState) + s("', message='")
                         + QString::fromLatin1(RefusalMarker) + s("' || ")},
    };
    // Plain replacement of every occurrence. Each token includes both braces, so no token is part
    // of another.
    for (const auto &[token, value] : words)
        sql.replace(QString::fromLatin1(token), value);
    return sql;
}

// p_items, in the order of the lending list: n number, t title, i ISBN,
// s issue, c class, o place in the claim order (by number), p the waiting
// reservations of other readers the operator passed over. Returns the
// reservations voided, for the desk's note to the operator.
const char *LendSql = R"SQL(
create or replace function qandor_lend_{SUFFIX}(p_reader text, p_items json, p_day date, p_operator text) returns text
language plpgsql as $f$
declare
  v_n int := json_array_length(p_items);
  v_got int; v_status text; v_holder text;
  v_quota_left int; v_limit int; v_rental boolean; v_type text; v_name text; v_sex text; v_days int; v_allowance int;
  e record; v_res record; v_top record; v_id bigint; v_owed int; v_take int;
  v_voided jsonb := '[]';
begin
  -- The reader row first: the lock that keeps two desks from spending the
  -- same allowance or quota, and the card checked again.
  update 读者资料 set 借阅次数=coalesce(借阅次数,0)+v_n where 编号=p_reader and 状态={NORMAL};
  get diagnostics v_got = row_count;
  if v_got <> 1 then
    select 状态 into v_status from 读者资料 where 编号=p_reader;
    if not found then {REFUSE} json_build_array('unknown-reader')::text; end if;
    {REFUSE} json_build_array('card', v_status)::text;
  end if;
  select 当前可用量,{LIMIT},读者类型.包租,读者类型.类型名称,读者资料.姓名,读者资料.性别,{DAYS}
    into v_quota_left,v_limit,v_rental,v_type,v_name,v_sex,v_days
    from 读者资料,读者类型 where 读者资料.类型=读者类型.类型名称 and 编号=p_reader;
  if not found then {REFUSE} json_build_array('unknown-reader')::text; end if;
  select count(id) into v_allowance from {LOANS} where 状态={OPEN} and 读者编号=p_reader;
  v_allowance := coalesce(v_limit,0) - v_allowance;
  if v_allowance < v_n then {REFUSE} json_build_array('allowance', v_allowance)::text; end if;
  if coalesce(v_rental,false) and coalesce(v_quota_left,0) < v_n then
    {REFUSE} json_build_array('quota', coalesce(v_quota_left,0))::text;
  end if;

  for e in select value from json_array_elements(p_items) order by (value->>'o')::int loop
    update {ITEMS} set 状态={LENT},借出次数=coalesce(借出次数,0)+1
      where {NUMBER}=e.value->>'n' and (状态 is null or trim(状态)='' or 状态={ONSHELF} or (状态={RESERVED} and not exists
        (select 1 from 预定记录 where 书籍编号=e.value->>'n' and 类型={RESKIND} and 状态={RESVALID} and 读者编号<>p_reader
           and id not in (select x::bigint from json_array_elements_text(e.value->'p') x))));
    get diagnostics v_got = row_count;
    v_holder := null;
    if v_got = 1 then
      select 读者编号 into v_holder from {LOANS} where 状态={OPEN} and {NUMBER}=trim(e.value->>'n') limit 1;
    end if;
    if v_got <> 1 or coalesce(trim(v_holder),'') <> '' then
      select coalesce(状态,'') into v_status from {ITEMS} where {NUMBER}=e.value->>'n';
      if not found then {REFUSE} json_build_array('item-gone', e.value->>'n')::text; end if;
      {REFUSE} json_build_array('item', e.value->>'n', v_status)::text;
    end if;
    -- The reservations passed over end with this lend.
    for v_id in select x::bigint from json_array_elements_text(e.value->'p') x loop
      select 读者编号,读者姓名,预定日期 into v_res from 预定记录 where id=v_id and 状态={RESVALID};
      if not found then continue; end if;
      update 预定记录 set 状态={RESVOID} where id=v_id and 状态={RESVALID};
      get diagnostics v_got = row_count;
      if v_got = 1 then
        v_voided := v_voided || jsonb_build_array(jsonb_build_object('n', e.value->>'n', 'w', trim(v_res.读者编号),
                      'm', trim(v_res.读者姓名), 'd', to_char(v_res.预定日期, 'YYYY-MM-DD')));
      end if;
    end loop;
  end loop;

  for e in select value from json_array_elements(p_items) loop
    insert into {LOANS} (状态,读者类型,读者编号,姓名,性别,{NUMBER},{TITLE},标准ISBN,{ISSUECOL}分类名,借出日期,应还日期,操作员)
      values ({OPEN},v_type,p_reader,v_name,v_sex,e.value->>'n',e.value->>'t',e.value->>'i',{ISSUEVAL}e.value->>'c',
              p_day,p_day+coalesce(v_days,0),p_operator);
    update 预定记录 set 状态={RESDONE} where 读者编号=p_reader and 状态={RESVALID} and 类型={RESKIND} and 书籍编号=e.value->>'n';
  end loop;

  if coalesce(v_rental,false) then
    -- One quota for books and magazines; the valid top-ups are used oldest first.
    update 读者资料 set 当前可用量=当前可用量-v_n,当前已用量=coalesce(当前已用量,0)+v_n where 编号=p_reader;
    v_owed := v_n;
    for v_top in select id,可用量 from 包租充值 where 读者编号=p_reader and 状态={TOPVALID} and 可用量>0 order by id loop
      exit when v_owed <= 0;
      v_take := least(v_owed, v_top.可用量);
      update 包租充值 set 可用量=可用量-v_take,已用量=coalesce(已用量,0)+v_take where id=v_top.id;
      v_owed := v_owed - v_take;
    end loop;
    if coalesce(v_quota_left,0) - v_n <= 0 then
      update 读者资料 set 状态={EXPIRED} where 编号=p_reader;
      update 包租充值 set 状态={TOPVOID} where 状态={TOPVALID} and 读者编号=p_reader;
    end if;
  end if;
  return v_voided::text;
end $f$
)SQL";

// p_loans, in the order of the copy numbers: id, n number, sd days shown,
// r rent, od overdue days, f fine, l lent, d due (the dates the charges
// were computed from).
const char *ReturnSql = R"SQL(
create or replace function qandor_return_{SUFFIX}(p_reader text, p_loans json, p_day date, p_operator text) returns void
language plpgsql as $f$
declare
  e record; v_got int; v_status text;
begin
  update 读者资料 set 借阅次数=借阅次数 where 编号=p_reader;
  for e in select value from json_array_elements(p_loans) loop
    update {LOANS} set 状态={RETURNED},实还日期=p_day,借阅天数=(e.value->>'sd')::int,借阅租金=(e.value->>'r')::numeric,
        超期天数=(e.value->>'od')::int,超期罚金=(e.value->>'f')::numeric,操作员=p_operator
      where id=(e.value->>'id')::bigint and 状态={OPEN}
        and 借出日期 is not distinct from (e.value->>'l')::date and 应还日期 is not distinct from (e.value->>'d')::date;
    get diagnostics v_got = row_count;
    if v_got <> 1 then
      select 状态 into v_status from {LOANS} where id=(e.value->>'id')::bigint;
      {REFUSE} json_build_array('loan', e.value->>'n', trim(v_status))::text;
    end if;
    update {ITEMS} set 状态={ONSHELF} where {NUMBER}=e.value->>'n';
  end loop;
end $f$
)SQL";

// p_loans, in the order of the copy numbers: id, n number, t title, i ISBN,
// s issue, c class, l lent, d due, nd the new due day.
const char *RenewSql = R"SQL(
create or replace function qandor_renew_{SUFFIX}(p_reader text, p_type text, p_name text, p_sex text, p_loans json,
    p_day date, p_operator text) returns void
language plpgsql as $f$
declare
  e record; v_got int;
begin
  update 读者资料 set 借阅次数=coalesce(借阅次数,0)+json_array_length(p_loans) where 编号=p_reader;
  for e in select value from json_array_elements(p_loans) loop
    update {LOANS} set 应还日期=(e.value->>'nd')::date where id=(e.value->>'id')::bigint and 状态={OPEN};
    get diagnostics v_got = row_count;
    if v_got <> 1 then {REFUSE} json_build_array('renew-returned', e.value->>'n')::text; end if;
    perform 1 from {RENEWALS} where {NUMBER}=e.value->>'n' and 续借日期=p_day;
    if found then {REFUSE} json_build_array('once-a-day', e.value->>'n')::text; end if;
    insert into {RENEWALS} (续借日期,读者编号,读者类型,读者姓名,读者性别,{NUMBER},{TITLE},标准ISBN,{ISSUECOL}分类名,借阅日期,续借前应还日期,续借后应还日期,操作员)
      values (p_day,p_reader,p_type,p_name,p_sex,e.value->>'n',e.value->>'t',e.value->>'i',{ISSUEVAL}e.value->>'c',
              (e.value->>'l')::date,(e.value->>'d')::date,(e.value->>'nd')::date,p_operator);
  end loop;
end $f$
)SQL";

// One pool of quota for both kinds: one function. Returns the new record's id.
const char *TopUpSql = R"SQL(
create or replace function qandor_topup(p_reader text, p_name text, p_sex text, p_type text, p_day date, p_amount numeric,
    p_quota int, p_active date, p_lose date, p_memo text, p_operator text) returns bigint
language plpgsql as $f$
declare
  v_got int; v_status text; v_id bigint;
begin
  -- Only a card that still needs a top-up gets one.
  update 读者资料 set 截止日期=p_lose,包租=true,状态={NORMAL}
    where 编号=p_reader and (状态<>{NORMAL} or 当前可用量<=0) and 状态<>{CARDLOST} and 状态<>{CANCELLED};
  get diagnostics v_got = row_count;
  if v_got <> 1 then
    select 状态 into v_status from 读者资料 where 编号=p_reader;
    if not found then {REFUSE} json_build_array('unknown-reader')::text; end if;
    {REFUSE} json_build_array('card', trim(v_status))::text;
  end if;
  insert into 包租充值 (状态,读者编号,姓名,性别,读者类型,充值日期,充值金额,包租量,可用量,已用量,生效日期,失效日期,备注,操作员)
    values ({TOPVALID},p_reader,p_name,p_sex,p_type,p_day,p_amount,p_quota,p_quota,0,p_active,p_lose,p_memo,p_operator)
    returning id into v_id;
  update 读者资料 set 当前包租量=(select coalesce(sum(包租量),0) from 包租充值 where 读者编号=p_reader and 状态={TOPVALID}),
      当前可用量=(select coalesce(sum(可用量),0) from 包租充值 where 读者编号=p_reader and 状态={TOPVALID}),
      当前已用量=(select coalesce(sum(已用量),0) from 包租充值 where 读者编号=p_reader and 状态={TOPVALID})
    where 编号=p_reader;
  return v_id;
end $f$
)SQL";

// This is the one function whose body holds the version number; installedVersion and drop name it
// with an empty argument list.
QString versionFunction() { return s("qandor_desk_version"); }

} // namespace

// Joins qandor_, the action and the kind's suffix: ("renew", true) gives qandor_renew_magazine.
// The action is read as Latin-1, so it has to be ASCII to match the laid names.
QString name(const char *action, bool magazine)
{
    return s("qandor_") + QString::fromLatin1(action) + QLatin1Char('_') + (magazine ? Magazine.suffix : Book.suffix);
}

bool isDeskFunction(const QString &fn)
{
    // The accepted set is the version function, the shared top-up function and the six action
    // names from name(). Any other name, such as one with an unknown suffix, gives false.
    if (fn == versionFunction() || fn == s("qandor_topup"))
        return true;
    for (const char *action : {"lend", "return", "renew"})
        for (const bool magazine : {false, true})
            if (fn == name(action, magazine))
                return true;
    return false;
}

int installedVersion(Database &db)
{
    // There are no functions on the file, so the version there is 0.
    if (!db.isServer())
        return 0;
    // The version is the body of a small function, read without calling it
    // (a server without it would fail the call).
    const QVariant body = db.scalar(s("select prosrc from pg_proc where oid=to_regprocedure(?)"),
                                    {QVariant(versionFunction() + s("()"))}, "DeskFunctions::installedVersion");
    // to_regprocedure gives null for an unknown signature, so a server without the function
    // returns no row and the result is 0. Otherwise the body, such as select 1, is trimmed and its
    // last space-separated word is parsed; a last word that is not a number also gives 0.
    return body.isValid() ? body.toString().trimmed().section(QLatin1Char(' '), -1).toInt() : 0;
}

bool install(Database &db)
{
    // Nothing is done on the file or when the server already holds this Version. An older or
    // missing set (0) is replaced whole.
    if (!db.isServer() || installedVersion(db) == Version)
        return false;
    // Lays six functions: lend, return and renew for each kind. Lend first locks the reader row by
    // updating it only while the card is normal. It then refuses when the allowance (the kind's
    // limit less the open loans) is short: limit 5 with 3 open leaves 2, so three items refuse
    // with ['allowance', 2]. Copies are claimed in the 'o' order, and the passed-over reservations
    // are voided. Return and renew match each loan by id only while it is still open. A refusal
    // raises an error, so the whole call is rolled back.
    for (const Kind *k : {&Book, &Magazine})
        for (const char *sql : {LendSql, ReturnSql, RenewSql})
            db.exec(fill(QString::fromUtf8(sql), *k), {}, "DeskFunctions::install");
    // The top-up text names no per-kind table, because both kinds draw on one quota; filling it
    // with Book only expands its status and refusal tokens. After the insert it sets the reader's
    // quota totals to sums over the valid top-ups, so the new one is counted.
    db.exec(fill(QString::fromUtf8(TopUpSql), Book), {}, "DeskFunctions::install");
    // The body is select followed by the number, which installedVersion reads back as the last
    // word. It is created after all the other functions, so the number changes only once every
    // other statement has run.
    db.exec(s("create or replace function ") + versionFunction() + s("() returns int language sql immutable as 'select ")
                + QString::number(Version) + s("'"),
            {}, "DeskFunctions::install");
    return true;
}

void drop(Database &db)
{
    if (!db.isServer())
        return;
    // Functions are dropped by signature, so these argument lists must follow the parameter lists
    // in the texts above. With if exists, a list that differs leaves the function in place without
    // any error.
    for (const bool magazine : {false, true}) {
        db.exec(s("drop function if exists ") + name("lend", magazine) + s("(text,json,date,text)"), {}, "DeskFunctions::drop");
        db.exec(s("drop function if exists ") + name("return", magazine) + s("(text,json,date,text)"), {}, "DeskFunctions::drop");
        db.exec(s("drop function if exists ") + name("renew", magazine) + s("(text,text,text,text,json,date,text)"), {},
                "DeskFunctions::drop");
    }
    db.exec(s("drop function if exists qandor_topup(text,text,text,text,date,numeric,int,date,date,text,text)"), {}, "DeskFunctions::drop");
    // After this, installedVersion reports 0 and the next install lays the full set.
    db.exec(s("drop function if exists ") + versionFunction() + s("()"), {}, "DeskFunctions::drop");
}

} // namespace DeskFunctions
} // namespace qandor
