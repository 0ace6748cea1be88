#include "platform/host/sql/translator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "common/krvrun.h"
#include "platform/host/sql/datetime.h"
#include "platform/host/sql/tokenizer.h"
#include "platform/host/sql/unicode.h"
#include "platform/host/sql/values.h"

namespace kv::sql {
namespace {

// What an expression is known to give before it runs. Unknown: a column, a parameter, a
// function of the schema; only the value at run time tells.
enum class Ty { Unknown, Number, Date, Text, Null };

// Binding strength of what an expression's text ends with; an operand weaker than a primary
// is put in parentheses when it goes into another operator.
enum Prec { kOr = 1, kAnd, kNot, kCompare, kBitwise, kAdditive, kMultiplicative, kUnary, kPrimary };

struct Expr {
  std::string sql;
  Ty type = Ty::Unknown;
  int prec = kPrimary;
  bool column = false;       // a plain column reference
  bool textLiteral = false;  // a '...' literal; literal holds its value
  std::string literal;
  std::string qualifier, name;  // a column: its table or alias as written, and its own name
};

bool IsNumeric(Ty t) { return t == Ty::Number || t == Ty::Date; }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string QuoteName(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// PostgreSQL folds a bare name to lower case; the host's names are case-blind, so a name is
// written in lower case, quoted when it is one of PostgreSQL's reserved words.
std::string PostgresName(std::string_view name) {
  static const char* const kReserved[] = {
      "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
      "binary", "both", "case", "cast", "check", "collate", "collation", "column", "concurrently",
      "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
      "current_schema", "current_time", "current_timestamp", "current_user", "default", "deferrable",
      "desc", "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign", "freeze",
      "from", "full", "grant", "group", "having", "ilike", "in", "initially", "inner", "intersect",
      "into", "is", "isnull", "join", "lateral", "leading", "left", "like", "limit", "localtime",
      "localtimestamp", "natural", "not", "notnull", "null", "offset", "on", "only", "or", "order",
      "outer", "overlaps", "placing", "primary", "references", "returning", "right", "select",
      "session_user", "similar", "some", "symmetric", "table", "tablesample", "then", "to",
      "trailing", "true", "union", "unique", "user", "using", "variadic", "verbose", "when", "where",
      "window", "with"};
  std::string lower = Lower(name);
  bool plain = !lower.empty() && !std::isdigit(static_cast<unsigned char>(lower[0]));
  for (char c : lower)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) plain = false;
  if (plain)
    for (const char* w : kReserved)
      if (lower == w) plain = false;
  return plain ? lower : QuoteName(lower);
}

std::string Wrap(const Expr& e) { return e.prec >= kUnary ? e.sql : "(" + e.sql + ")"; }

Expr Make(std::string sql, Ty type, int prec) {
  Expr e;
  e.sql = std::move(sql);
  e.type = type;
  e.prec = prec;
  return e;
}

// Words that end an expression or a name list, so they are never read as an alias.
bool IsReserved(std::string_view word) {
  static const char* const kWords[] = {
      "select", "from", "where", "group", "order", "having", "union", "all", "except",
      "intersect", "on", "join", "inner", "left", "right", "full", "outer", "cross", "as",
      "and", "or", "not", "in", "is", "like", "between", "when", "then", "else", "end", "case",
      "by", "asc", "desc", "with", "values", "set", "into", "exists", "null", "top", "distinct",
      "option", "for", "natural", "using", "limit", "offset", "fetch", "escape", "collate",
      "apply", "over", "default"};
  for (const char* w : kWords)
    if (EqualsNoCase(word, w)) return true;
  return false;
}

bool IsTableHint(std::string_view word) {
  static const char* const kHints[] = {
      "nolock", "readuncommitted", "readcommitted", "repeatableread", "serializable",
      "holdlock", "updlock", "rowlock", "paglock", "tablock", "tablockx", "xlock", "readpast",
      "nowait", "noexpand", "forceseek", "index", "fastfirstrow", "readcommittedlock"};
  for (const char* h : kHints)
    if (EqualsNoCase(word, h)) return true;
  return false;
}

// The host's functions as each target spells them: built-ins of the target, or the functions
// the host database adds to it (registered on SQLite, created by init-db on PostgreSQL).
struct FunctionRule {
  const char* host;
  const char* sqlite;
  const char* postgres;
  Ty type;
};

constexpr FunctionRule kFunctionRules[] = {
        {"isnull", "ifnull", "coalesce", Ty::Unknown},
        {"count", "count", "count", Ty::Number},
        {"sum", "sum", "sum", Ty::Number},
        {"avg", "avg", "avg", Ty::Number},
        {"len", "len", "len", Ty::Number},
        {"charindex", "charindex", "charindex", Ty::Number},
        {"ascii", "ascii", "ascii", Ty::Number},
        {"unicode", "unicode", "ascii", Ty::Number},
        {"year", "year", "year", Ty::Number},
        {"month", "month", "month", Ty::Number},
        {"day", "day", "day", Ty::Number},
        {"round", "round", "round", Ty::Number},
        {"abs", "abs", "abs", Ty::Number},
        {"floor", "floor", "floor", Ty::Number},
        {"ceiling", "ceiling", "ceiling", Ty::Number},
        {"sign", "sign", "sign", Ty::Number},
        {"datediff", "datediff", "datediff", Ty::Number},
        {"datepart", "datepart", "datepart", Ty::Number},
        {"dateadd", "dateadd", "dateadd", Ty::Date},
        {"getdate", "getdate", "getdate", Ty::Date},
        {"sysdatetime", "getdate", "getdate", Ty::Date},
        {"str", "str", "str", Ty::Text},
        {"ltrim", "ltrim", "ltrim", Ty::Text},
        {"rtrim", "rtrim", "rtrim", Ty::Text},
        {"trim", "trim", "trim", Ty::Text},
        {"upper", "upper", "upper", Ty::Text},
        {"lower", "lower", "lower", Ty::Text},
        {"substring", "substring", "substring", Ty::Text},
        {"left", "kv_left", "left", Ty::Text},
        {"right", "kv_right", "right", Ty::Text},
        {"char", "char", "chr", Ty::Text},
        {"nchar", "char", "chr", Ty::Text},
        {"replace", "replace", "replace", Ty::Text},
        {"space", "space", "space", Ty::Text},
        {"replicate", "replicate", "replicate", Ty::Text},
        {"reverse", "kv_reverse", "reverse", Ty::Text},
        {"scope_identity", "last_insert_rowid", "lastval", Ty::Number},
};

const FunctionRule* FindFunctionRule(std::string_view host) {
  for (const FunctionRule& r : kFunctionRules)
    if (host == r.host) return &r;
  return nullptr;
}

// One character of a regular expression of PostgreSQL, as itself.
std::string RegexChar(char32_t c) {
  if (c < 0x80 && std::isalnum(static_cast<int>(c))) return std::string(1, static_cast<char>(c));
  char buf[16];
  std::snprintf(buf, sizeof buf, c < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(c));
  return buf;
}

// The host's LIKE pattern (% any run, _ one character, [abc], [a-z], [^a], an escape making the
// next character plain) as an anchored regular expression over case-folded text, matching what
// the host's pattern matches.
std::string LikeRegex(std::string_view pattern, char32_t escape) {
  using Element = LikePattern::Element;
  const LikePattern like(pattern, escape);
  std::string re = "^";
  for (const Element& e : like.Elements()) {
    switch (e.kind) {
      case Element::Literal: re += RegexChar(e.c); break;
      case Element::AnyOne: re += "."; break;
      case Element::AnyRun: re += ".*"; break;
      case Element::Set: {
        std::string members;
        for (const LikePattern::Range& r : e.ranges) {
          if (r.low == r.high) members += RegexChar(r.low);
          else if (r.low < r.high) members += RegexChar(r.low) + "-" + RegexChar(r.high);
        }
        if (members.empty()) re += e.negated ? "." : "[^\\u0001-\\U0010ffff]";  // a set of nothing
        else re += "[" + std::string(e.negated ? "^" : "") + members + "]";
        break;
      }
    }
  }
  return re + "$";
}

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const SchemaInfo* schema, Dialect dialect)
      : t_(tokens), schema_(schema), dialect_(dialect) {}

  Translation Run() {
    Translation out;
    try {
      while (true) {
        while (AcceptSym(";")) {}
        if (AtEnd()) break;
        out.statements.push_back(Statement());
        if (!AtEnd() && !IsSym(";")) Fail();
      }
    } catch (const ParseError& e) {
      out.statements.clear();
      out.error = e.what();
    }
    return out;
  }

 private:
  // ---- tokens ----
  const Token& Peek(size_t k = 0) const {
    size_t i = std::min(pos_ + k, t_.size() - 1);
    return t_[i];
  }
  bool AtEnd() const { return Peek().kind == TokenKind::End; }
  bool IsWord(const char* w, size_t k = 0) const {
    const Token& t = Peek(k);
    return t.kind == TokenKind::Word && EqualsNoCase(t.text, w);
  }
  bool IsSym(const char* s, size_t k = 0) const {
    const Token& t = Peek(k);
    return t.kind == TokenKind::Symbol && t.text == s;
  }
  bool AcceptWord(const char* w) {
    if (!IsWord(w)) return false;
    ++pos_;
    return true;
  }
  bool AcceptSym(const char* s) {
    if (!IsSym(s)) return false;
    ++pos_;
    return true;
  }
  void ExpectWord(const char* w) {
    if (!AcceptWord(w)) Fail();
  }
  void ExpectSym(const char* s) {
    if (!AcceptSym(s)) Fail();
  }
  [[noreturn]] void Fail() const {
    const Token& t = Peek();
    if (t.kind == TokenKind::End) throw ParseError("Incorrect syntax near the end of the statement.");
    std::string shown = t.kind == TokenKind::String ? SqlText(t.text) : t.text;
    throw ParseError("Incorrect syntax near '" + shown + "'.");
  }
  bool IsNameToken(size_t k = 0) const {
    const Token& t = Peek(k);
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !IsReserved(t.text));
  }

  // A name part: quoted when SQLite would read it as a keyword.
  std::string Name() {
    const Token& t = Peek();
    if (t.kind == TokenKind::QuotedName) {
      ++pos_;
      return dialect_ == Dialect::Postgres ? QuoteName(Lower(t.text)) : QuoteName(t.text);
    }
    if (t.kind != TokenKind::Word) Fail();
    ++pos_;
    if (dialect_ == Dialect::Postgres) return PostgresName(t.text);
    if (sqlite3_keyword_check(t.text.data(), static_cast<int>(t.text.size()))) return QuoteName(t.text);
    return t.text;
  }

  // A dotted name; the "dbo" owner is dropped (SQLite has one schema per file).
  std::string DottedName(bool isObject, std::string* rawName = nullptr, std::string* rawQualifier = nullptr) {
    std::vector<std::string> parts;
    std::vector<std::string> raw;
    raw.push_back(Peek().text);
    parts.push_back(Name());
    while (IsSym(".") && (Peek(1).kind == TokenKind::Word || Peek(1).kind == TokenKind::QuotedName)) {
      ++pos_;
      raw.push_back(Peek().text);
      parts.push_back(Name());
    }
    size_t first = 0;
    if (isObject) {
      // server.db.owner.name, db.owner.name, owner.name: only the name counts.
      first = parts.size() - 1;
    } else if (parts.size() >= 3) {
      first = parts.size() - 2;  // owner.table.column
    }
    if (rawName) *rawName = raw.back();
    if (rawQualifier) *rawQualifier = raw.size() >= 2 ? raw[raw.size() - 2] : std::string();
    std::string r;
    for (size_t i = first; i < parts.size(); ++i) {
      if (!r.empty()) r += '.';
      r += parts[i];
    }
    return r;
  }

  // A value written into a column: into a DATETIME column a text becomes a day number.
  std::string Stored(const std::string& table, const std::string& column, const Expr& value) const {
    if (!schema_ || IsNumeric(value.type) || value.type == Ty::Null || column.empty() ||
        !schema_->IsDateColumn(table, column))
      return value.sql;
    return "kv_datetime(" + value.sql + ")";
  }

  // ---- statements ----
  TranslatedStatement Statement() {
    if (IsSym("{")) {  // ODBC call escape: {call name(args)}
      ++pos_;
      TranslatedStatement s = Call();
      ExpectSym("}");
      return s;
    }
    TranslatedStatement s;
    if (IsWord("select") || IsWord("with") || IsSym("(")) {
      s.sql = SelectStatement();
    } else if (IsWord("insert")) {
      s.sql = Insert();
    } else if (IsWord("update")) {
      s.sql = Update();
    } else if (IsWord("delete")) {
      s.sql = Delete();
    } else if (IsWord("call") || IsWord("exec") || IsWord("execute")) {
      return Call();
    } else if (IsWord("begin") || IsWord("commit") || IsWord("rollback")) {
      s.sql = Transaction();
    } else {
      s.sql = PassThrough();
    }
    return s;
  }

  std::string Transaction() {
    std::string verb = Lower(Peek().text);
    ++pos_;
    if (AcceptWord("tran") || AcceptWord("transaction") || AcceptWord("work")) {
      if (Peek().kind == TokenKind::Word) ++pos_;  // a transaction name
    }
    if (verb == "begin") return "BEGIN";
    return verb == "commit" ? "COMMIT" : "ROLLBACK";
  }

  // Statements of no host form (the schema's own): names unbracketed, the rest as written.
  std::string PassThrough() {
    std::string out;
    bool glue = true;  // no blank before the first token, nor around a dot
    while (!AtEnd() && !IsSym(";")) {
      const Token& t = Peek();
      if (t.kind == TokenKind::Word && EqualsNoCase(t.text, "dbo") && IsSym(".", 1)) {
        pos_ += 2;
        continue;
      }
      bool dot = t.kind == TokenKind::Symbol && t.text == ".";
      if (!glue && !dot) out += ' ';
      glue = dot;
      if (t.kind == TokenKind::QuotedName) out += QuoteName(t.text);
      else if (t.kind == TokenKind::String) out += SqlText(t.text);
      else if (dialect_ == Dialect::Postgres && t.kind == TokenKind::Word && EqualsNoCase(t.text, "real"))
        out += "double precision";  // the host's REAL columns hold doubles, as on the embedded database
      else out += t.text;
      ++pos_;
    }
    return out;
  }

  TranslatedStatement Call() {
    ++pos_;  // call / exec / execute
    TranslatedStatement s;
    s.kind = TranslatedStatement::Kind::Call;
    if (!(Peek().kind == TokenKind::Word || Peek().kind == TokenKind::QuotedName)) Fail();
    // The procedure's own name, without owner.
    s.procedure = Peek().text;
    ++pos_;
    while (AcceptSym(".")) {
      if (!(Peek().kind == TokenKind::Word || Peek().kind == TokenKind::QuotedName)) Fail();
      s.procedure = Peek().text;
      ++pos_;
    }
    if (s.procedure.empty()) Fail();  // "[]": a procedure without a name
    std::vector<std::string> args;
    bool parens = AcceptSym("(");
    if (!(parens && IsSym(")")) && !AtEnd() && !IsSym(";") && !IsSym("}")) {
      do {
        args.push_back(Expression().sql);
      } while (AcceptSym(","));
    }
    if (parens) ExpectSym(")");
    if (!args.empty()) {
      s.sql = "SELECT ";
      for (size_t i = 0; i < args.size(); ++i) s.sql += (i ? ", " : "") + args[i];
    }
    return s;
  }

  std::string Insert() {
    ++pos_;
    AcceptWord("into");
    std::string table;
    std::string out = "INSERT INTO " + DottedName(true, &table);
    SkipHints();
    std::vector<std::string> columns;
    if (IsSym("(") && !IsWord("select", 1)) {
      ++pos_;
      out += " (";
      do {
        if (!columns.empty()) out += ", ";
        columns.push_back(Peek().text);
        out += Name();
      } while (AcceptSym(","));
      ExpectSym(")");
      out += ")";
    }
    if (AcceptWord("values")) {
      if (columns.empty() && schema_) columns = schema_->ColumnNames(table);
      out += " VALUES ";
      bool firstRow = true;
      do {
        ExpectSym("(");
        out += firstRow ? "(" : ", (";
        firstRow = false;
        size_t i = 0;
        do {
          Expr value = Expression();
          out += (i ? ", " : "") + Stored(table, i < columns.size() ? columns[i] : std::string(), value);
          ++i;
        } while (AcceptSym(","));
        ExpectSym(")");
        out += ")";
      } while (AcceptSym(","));
    } else if (AcceptWord("default")) {
      ExpectWord("values");
      out += " DEFAULT VALUES";
    } else {
      out += " " + SelectStatement();
    }
    return out;
  }

  std::string Update() {
    ++pos_;
    std::string table;
    std::string out = "UPDATE " + DottedName(true, &table);
    SkipHints();
    ExpectWord("set");
    out += " SET ";
    bool first = true;
    do {
      if (!first) out += ", ";
      first = false;
      // "t.col = ..." names the target's column; SQLite wants it bare.
      std::string raw = Peek().text;
      std::string column = Name();
      while (AcceptSym(".")) {
        raw = Peek().text;
        column = Name();
      }
      ExpectSym("=");
      out += column + " = " + Stored(table, raw, Expression());
    } while (AcceptSym(","));
    if (AcceptWord("from")) out += " FROM " + FromList();
    if (AcceptWord("where")) out += " WHERE " + Expression().sql;
    return out;
  }

  std::string Delete() {
    ++pos_;
    AcceptWord("from");
    std::string out = "DELETE FROM " + DottedName(true);
    SkipHints();
    if (AcceptWord("where")) out += " WHERE " + Expression().sql;
    return out;
  }

  // ---- select ----
  // One item of a select list: an expression with its alias, or a star.
  struct SelectItem {
    Expr expr;
    std::string alias;     // as written out; empty without
    std::string rawAlias;  // as the statement wrote it
    std::string star;      // "*" or "t.*"; empty for an expression
    bool aggregate = false;
  };

  struct Core {
    std::string sql;
    std::string top;  // the LIMIT of "top N", empty without
    std::vector<SelectItem> items;
    bool plainDistinct = false;  // PostgreSQL: a DISTINCT left as written
    std::vector<SelectItem> shown;  // PostgreSQL: the items as written out, between head and tail
    std::string head, tail;
  };

  // A table of a FROM list, by the name the select refers to it by.
  struct FromTable {
    std::string table;  // empty for a derived table
    std::string alias;
  };

  std::string SelectStatement() {
    Nesting guard(depth_);
    ++selects_;
    // A select inside another has columns of its own.
    const std::vector<std::string>* outerGrouped = groupedColumns_;
    const int outerAggregate = inAggregate_;
    groupedColumns_ = nullptr;
    inAggregate_ = 0;
    std::string sql = SelectBody();
    --selects_;
    groupedColumns_ = outerGrouped;
    inAggregate_ = outerAggregate;
    return sql;
  }

  std::string SelectBody() {
    std::string with;
    if (AcceptWord("with")) {
      with = "WITH ";
      bool first = true;
      do {
        if (!first) with += ", ";
        first = false;
        with += Name();
        if (AcceptSym("(")) {
          with += " (";
          bool firstCol = true;
          do {
            if (!firstCol) with += ", ";
            firstCol = false;
            with += Name();
          } while (AcceptSym(","));
          ExpectSym(")");
          with += ")";
        }
        ExpectWord("as");
        ExpectSym("(");
        with += " AS (" + SelectStatement() + ")";
        ExpectSym(")");
      } while (AcceptSym(","));
      with += " ";
    }
    std::vector<Core> cores;
    std::vector<std::string> ops;
    cores.push_back(CoreOrParenthesized());
    while (true) {
      std::string op;
      if (AcceptWord("union")) op = AcceptWord("all") ? "UNION ALL" : "UNION";
      else if (AcceptWord("except")) op = "EXCEPT";
      else if (AcceptWord("intersect")) op = "INTERSECT";
      else break;
      ops.push_back(op);
      cores.push_back(CoreOrParenthesized());
    }
    std::string order;
    if (IsWord("order") && IsWord("by", 1)) {
      pos_ += 2;
      order = " ORDER BY ";
      bool first = true;
      do {
        if (!first) order += ", ";
        first = false;
        Expr key = Expression();
        const bool ascending = AcceptWord("asc");
        const bool descending = !ascending && AcceptWord("desc");
        if (dialect_ == Dialect::Postgres) {
          order += PostgresOrderKey(key, cores) + (descending ? " DESC NULLS LAST" : " NULLS FIRST");
        } else {
          order += Sorted(key);
          if (ascending) order += " ASC";
          else if (descending) order += " DESC";
        }
      } while (AcceptSym(","));
    }
    std::string limit;
    if (AcceptWord("offset")) {  // offset n rows [fetch next m rows only]
      std::string offset = Expression().sql;
      if (!AcceptWord("rows")) AcceptWord("row");
      std::string count = "-1";
      if (AcceptWord("fetch")) {
        if (!AcceptWord("next")) ExpectWord("first");
        count = Expression().sql;
        if (!AcceptWord("rows")) AcceptWord("row");
        ExpectWord("only");
      }
      limit = " LIMIT " + count + " OFFSET " + offset;
    }
    std::string out = with;
    if (cores.size() == 1 && selects_ == 1 && dialect_ == Dialect::Postgres) NamedAsWritten(cores[0]);
    if (cores.size() == 1) {
      out += cores[0].sql + order;
      if (!cores[0].top.empty()) {
        if (!limit.empty()) Fail();
        limit = " LIMIT " + cores[0].top;
      }
      return out + limit;
    }
    // In a compound, "top" belongs to its own member: a member with a LIMIT of its own
    // must stand in a subquery.
    std::string compound;
    for (size_t i = 0; i < cores.size(); ++i) {
      if (i > 0) compound += " " + ops[i - 1] + " ";
      if (cores[i].top.empty()) compound += cores[i].sql;
      else compound += "SELECT * FROM (" + cores[i].sql + " LIMIT " + cores[i].top + ")" + SubqueryAlias();
    }
    // PostgreSQL orders a compound by its output columns only: the keys of the host's order
    // stand over it.
    if (dialect_ == Dialect::Postgres && !order.empty()) return out + "SELECT * FROM (" + compound + ") kv_u" + order + limit;
    return out + compound + order + limit;
  }

  Core CoreOrParenthesized() {
    if (AcceptSym("(")) {
      Core c;
      c.sql = "SELECT * FROM (" + SelectStatement() + ")" + SubqueryAlias();
      ExpectSym(")");
      return c;
    }
    return SelectCore();
  }

  Core SelectCore() {
    ExpectWord("select");
    Core c;
    bool distinct = AcceptWord("distinct");
    if (!distinct) AcceptWord("all");
    if (AcceptWord("top")) {
      bool parens = AcceptSym("(");
      c.top = parens ? Expression().sql : Primary().sql;
      if (parens) ExpectSym(")");
      if (IsWord("percent") || (IsWord("with") && IsWord("ties", 1)))
        throw ParseError("TOP PERCENT and WITH TIES are not supported.");
    }
    frames_.emplace_back();
    const size_t listStart = pos_;
    c.items = SelectList();
    std::string rest;
    if (AcceptWord("from")) rest += " FROM " + FromList();
    if (AcceptWord("where")) rest += " WHERE " + Expression().sql;
    std::vector<Expr> groups;
    if (IsWord("group") && IsWord("by", 1)) {
      pos_ += 2;
      do {
        groups.push_back(Expression());
      } while (AcceptSym(","));
    }
    if (dialect_ == Dialect::Postgres) RereadGroupedList(c, listStart, groups);
    std::string having;
    if (AcceptWord("having")) having = " HAVING " + Expression().sql;
    if (dialect_ == Dialect::Postgres) {
      c.sql = PostgresCore(c, distinct, rest, groups) + having;
      c.tail += having;
    } else {
      c.sql = std::string("SELECT ") + (distinct ? "DISTINCT " : "") + Rendered(c.items) + rest;
      for (size_t i = 0; i < groups.size(); ++i) c.sql += (i ? ", " : " GROUP BY ") + Sorted(groups[i]);
      c.sql += having;
    }
    frames_.pop_back();
    return c;
  }

  // A computed text sorts and groups as the host database does (a column brings its own
  // collation; a number or a column position needs none).
  std::string Sorted(const Expr& e) {
    if (e.column || IsNumeric(e.type) || e.type == Ty::Null) return e.sql;
    return Collated(e);
  }

  static std::string Rendered(const std::vector<SelectItem>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
      const SelectItem& item = items[i];
      out += i ? ", " : "";
      out += item.star.empty() ? item.expr.sql + (item.alias.empty() ? "" : " AS " + item.alias) : item.star;
    }
    return out;
  }

  // The statement's own result columns keep the names as it spells them (PostgreSQL would
  // lower a bare name); inside a statement the lowered names are the ones referred to.
  void NamedAsWritten(Core& c) {
    for (SelectItem& item : c.shown) {
      if (!item.star.empty()) continue;
      if (!item.rawAlias.empty()) item.alias = QuoteName(item.rawAlias);
      else if (item.expr.column) item.alias = QuoteName(item.expr.name);
    }
    c.sql = c.head + Rendered(c.shown) + c.tail;
  }

  // ---- texts grouped and ordered on PostgreSQL ----
  // No collation there is blind to trailing blanks, so texts group by their folded form
  // (kv_fold) and sort by a key of it (kv_order) that puts the Polish letters where the host
  // database does. A grouped column is shown through min(), which picks one of the spellings
  // of its group, as the host database does; a date column stays as it is, so that it still
  // prints as a date. A DISTINCT over plain values groups the same way.
  std::string PostgresCore(Core& c, bool distinct, const std::string& rest, std::vector<Expr> groups) {
    bool anyStar = false, anyAggregate = false;
    for (const SelectItem& item : c.items) {
      anyStar |= !item.star.empty();
      anyAggregate |= item.aggregate;
    }
    if (distinct && groups.empty() && !anyStar && !anyAggregate) {
      for (const SelectItem& item : c.items) groups.push_back(item.expr);
      distinct = false;
    }
    c.plainDistinct = distinct;
    std::vector<std::string> keys;
    auto addKey = [&keys](const std::string& key) {
      if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const Expr& g : groups) addKey(GroupKey(g));
    std::vector<SelectItem> shown = c.items;
    if (!groups.empty()) {
      for (SelectItem& item : shown) {
        if (!item.star.empty() || item.aggregate || IsNumeric(item.expr.type) || item.expr.type == Ty::Null) continue;
        if (IsDateColumn(item.expr)) {
          addKey(item.expr.sql);
          continue;
        }
        const bool grouped = std::any_of(groups.begin(), groups.end(), [&](const Expr& g) { return g.sql == item.expr.sql; });
        if (!item.expr.column && !grouped) continue;
        if (item.alias.empty() && item.expr.column) item.alias = PostgresName(item.expr.name);
        if (item.expr.sql.rfind("min(", 0) != 0 || !item.expr.column) item.expr.sql = "min(" + item.expr.sql + ")";
      }
    }
    c.head = std::string("SELECT ") + (distinct ? "DISTINCT " : "");
    c.tail = rest;
    for (size_t i = 0; i < keys.size(); ++i) c.tail += (i ? ", " : " GROUP BY ") + keys[i];
    c.shown = shown;
    return c.head + Rendered(shown) + c.tail;
  }

  // A grouped text column stands in the select list through min() wherever it is not inside an
  // aggregate already (case when x is null then sum(y) end): the list is read again knowing them.
  void RereadGroupedList(Core& c, size_t listStart, const std::vector<Expr>& groups) {
    std::vector<std::string> grouped;
    for (const Expr& g : groups)
      if (g.column && GroupKey(g) != g.sql) grouped.push_back(g.sql);
    if (grouped.empty()) return;
    const size_t end = pos_;
    pos_ = listStart;
    groupedColumns_ = &grouped;
    c.items = SelectList();
    groupedColumns_ = nullptr;
    pos_ = end;
  }

  std::string GroupKey(const Expr& g) const {
    if (IsNumeric(g.type) || g.type == Ty::Null || IsDateColumn(g)) return g.sql;
    return "kv_fold(" + g.sql + ")";
  }

  // The key of one ORDER BY term: a name of the select list stands for its expression (PostgreSQL
  // knows an output name only as a bare term); over a compound, the output column by its name.
  std::string PostgresOrderKey(Expr key, const std::vector<Core>& cores) const {
    if (IsNumeric(key.type) || key.type == Ty::Null) return key.sql;
    if (cores.size() > 1) {
      if (key.column) key.sql = PostgresName(key.name);
    } else if (cores[0].plainDistinct) {
      return key.sql;
    } else if (key.column && key.qualifier.empty()) {
      for (const SelectItem& item : cores[0].items)
        if (!item.rawAlias.empty() && EqualsNoCase(item.rawAlias, key.name)) {
          if (IsNumeric(item.expr.type) || item.expr.type == Ty::Null) return item.expr.sql;
          key = item.expr;
          break;
        }
    }
    return "kv_order(kv_fold(" + key.sql + "))";
  }

  // Whether the expression is a column of a table of the current select that holds dates.
  bool IsDateColumn(const Expr& e) const {
    if (!e.column || !schema_ || frames_.empty()) return false;
    for (const FromTable& t : frames_.back()) {
      if (t.table.empty()) continue;
      if (!e.qualifier.empty() && !EqualsNoCase(e.qualifier, t.alias) && !EqualsNoCase(e.qualifier, t.table)) continue;
      if (schema_->IsDateColumn(t.table, e.name)) return true;
    }
    return false;
  }

  std::string SubqueryAlias() { return dialect_ == Dialect::Postgres ? " kv_q" + std::to_string(++subqueries_) : ""; }

  std::vector<SelectItem> SelectList() {
    std::vector<SelectItem> items;
    do {
      SelectItem item;
      if (AcceptSym("*")) {
        item.star = "*";
        items.push_back(std::move(item));
        continue;
      }
      if (IsNameToken() && IsSym(".", 1) && IsSym("*", 2)) {
        item.star = Name() + ".*";
        pos_ += 2;
        items.push_back(std::move(item));
        continue;
      }
      const int aggregatesBefore = aggregates_;
      // "alias = expr" is the host's other way to name a column.
      if (IsNameToken() && IsSym("=", 1) && !IsSym("=", 2)) {
        item.rawAlias = Peek().text;
        item.alias = Name();
        ++pos_;
        item.expr = Expression();
      } else {
        item.expr = Expression();
        if (auto alias = Alias()) {
          item.alias = *alias;
          item.rawAlias = t_[pos_ - 1].text;
        }
      }
      item.aggregate = aggregates_ != aggregatesBefore;
      items.push_back(std::move(item));
    } while (AcceptSym(","));
    return items;
  }

  std::optional<std::string> Alias() {
    if (AcceptWord("as")) {
      if (Peek().kind == TokenKind::String) {
        std::string a = QuoteName(Peek().text);
        ++pos_;
        return a;
      }
      return Name();
    }
    if (Peek().kind == TokenKind::String) {
      std::string a = QuoteName(Peek().text);
      ++pos_;
      return a;
    }
    if (IsNameToken()) return Name();
    return std::nullopt;
  }

  // ---- from ----
  std::string FromList() {
    std::string out = JoinedTable();
    while (AcceptSym(",")) out += ", " + JoinedTable();
    return out;
  }

  std::string JoinedTable() {
    std::string out = TableRef();
    while (true) {
      std::string kind;
      if (IsWord("join")) {
        kind = "JOIN";
      } else if (IsWord("inner") && IsWord("join", 1)) {
        kind = "INNER JOIN";
        ++pos_;
      } else if (IsWord("cross") && IsWord("join", 1)) {
        kind = "CROSS JOIN";
        ++pos_;
      } else if (IsWord("left") || IsWord("right") || IsWord("full")) {
        kind = Lower(Peek().text) == "left" ? "LEFT" : (Lower(Peek().text) == "right" ? "RIGHT" : "FULL");
        if (IsWord("outer", 1)) {
          ++pos_;
          kind += " OUTER";
        }
        if (!IsWord("join", 1)) break;
        ++pos_;
        kind += " JOIN";
      } else if (IsWord("cross") || IsWord("outer")) {
        if (IsWord("apply", 1)) throw ParseError("APPLY is not supported.");
        break;
      } else {
        break;
      }
      ++pos_;  // join
      out += " " + kind + " " + TableRef();
      if (AcceptWord("on")) out += " ON " + Expression().sql;
    }
    return out;
  }

  std::string TableRef() {
    std::string out;
    FromTable from;
    if (AcceptSym("(")) {
      Nesting guard(depth_);
      if (IsWord("select") || IsWord("with") || (IsSym("(") && StartsSelect())) {
        out = "(" + SelectStatement() + ")";
      } else {
        out = "(" + FromList() + ")";
      }
      ExpectSym(")");
    } else {
      out = DottedName(true, &from.table);
      from.alias = from.table;
      if (IsSym("(") && !IsHintList(0)) {  // a table-valued function
        from.table.clear();
        ++pos_;
        out += "(" + (IsSym(")") ? std::string() : ExpressionList()) + ")";
        ExpectSym(")");
      }
    }
    SkipHints();
    if (auto alias = TableAlias()) {
      out += " " + *alias;
      from.alias = t_[pos_ - 1].text;
    } else if (out.front() == '(' && dialect_ == Dialect::Postgres) {
      out += SubqueryAlias();  // PostgreSQL wants every derived table named
    }
    SkipHints();
    if (!frames_.empty()) frames_.back().push_back(from);
    return out;
  }

  bool StartsSelect() const {
    size_t k = 0;
    while (IsSym("(", k)) ++k;
    return IsWord("select", k);
  }

  std::optional<std::string> TableAlias() {
    if (AcceptWord("as")) return Name();
    if (IsNameToken() && !IsWord("with")) return Name();
    return std::nullopt;
  }

  // "(nolock)" or "(nolock, index(x))" starting at Peek(k) == "(".
  bool IsHintList(size_t k) const {
    if (!IsSym("(", k)) return false;
    size_t i = k + 1;
    int depth = 0;
    bool any = false;
    while (true) {
      const Token& t = Peek(i);
      if (t.kind == TokenKind::End) return false;
      if (t.kind == TokenKind::Symbol && t.text == "(") ++depth;
      else if (t.kind == TokenKind::Symbol && t.text == ")") {
        if (depth == 0) return any;
        --depth;
      } else if (depth == 0 && t.kind == TokenKind::Word) {
        if (!IsTableHint(t.text)) return false;
        any = true;
      } else if (depth == 0 && !(t.kind == TokenKind::Symbol && (t.text == "," || t.text == "="))) {
        return false;
      }
      ++i;
    }
  }

  // Table hints say how the host database locks; SQLite has nothing to do with them.
  void SkipHints() {
    while (true) {
      size_t k = IsWord("with") ? 1 : 0;
      if (!IsHintList(k)) return;
      pos_ += k + 1;
      int depth = 0;
      while (!(depth == 0 && IsSym(")"))) {
        if (IsSym("(")) ++depth;
        else if (IsSym(")")) --depth;
        ++pos_;
      }
      ++pos_;
    }
  }

  // ---- expressions ----
  std::string ExpressionList() {
    std::string out;
    bool first = true;
    do {
      if (!first) out += ", ";
      first = false;
      out += Expression().sql;
    } while (AcceptSym(","));
    return out;
  }

  // Nesting is bounded, so that no statement can exhaust the stack of the thread running it:
  // every way back into the parser (a statement, an expression, a unary operator, NOT, a
  // parenthesised table) counts a level.
  class Nesting {
   public:
    explicit Nesting(int& depth) : depth_(depth) {
      if (++depth_ > 200) {
        --depth_;
        throw ParseError("The statement is nested too deeply.");
      }
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& depth_;
  };

  Expr Expression() {
    Nesting guard(depth_);
    return Or();
  }

  Expr Or() {
    Expr l = And();
    while (AcceptWord("or")) {
      Expr r = And();
      l = Make((l.prec < kOr ? "(" + l.sql + ")" : l.sql) + " OR " +
                   (r.prec <= kOr ? "(" + r.sql + ")" : r.sql),
               Ty::Number, kOr);
    }
    return l;
  }

  Expr And() {
    Expr l = Not();
    while (AcceptWord("and")) {
      Expr r = Not();
      l = Make((l.prec < kAnd ? "(" + l.sql + ")" : l.sql) + " AND " +
                   (r.prec <= kAnd ? "(" + r.sql + ")" : r.sql),
               Ty::Number, kAnd);
    }
    return l;
  }

  Expr Not() {
    if (AcceptWord("not")) {
      Nesting guard(depth_);
      Expr e = Not();
      return Make("NOT " + (e.prec < kNot ? "(" + e.sql + ")" : e.sql), Ty::Number, kNot);
    }
    return Predicate();
  }

  Expr Predicate() {
    if (AcceptWord("exists")) {
      ExpectSym("(");
      std::string sub = SelectStatement();
      ExpectSym(")");
      return Make("EXISTS (" + sub + ")", Ty::Number, kPrimary);
    }
    Expr l = Additive();
    static const char* const kComparisons[] = {"=", "==", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    for (const char* op : kComparisons) {
      if (IsSym(op)) {
        ++pos_;
        if (IsWord("any") || IsWord("some") || IsWord("all"))
          throw ParseError("Comparisons with ANY, SOME or ALL are not supported.");
        Expr r = Additive();
        return Comparison(l, op, r);
      }
    }
    bool negated = false;
    if (IsWord("not") && (IsWord("between", 1) || IsWord("in", 1) || IsWord("like", 1))) {
      negated = true;
      ++pos_;
    }
    if (AcceptWord("between")) return Between(l, negated);
    if (AcceptWord("in")) return In(l, negated);
    if (AcceptWord("like")) {
      Expr pattern = Additive();
      std::optional<Expr> escape;
      if (AcceptWord("escape")) escape = Additive();
      if (dialect_ == Dialect::Postgres) return PostgresLike(l, pattern, escape, negated);
      std::string sql = Wrap(l) + (negated ? " NOT LIKE " : " LIKE ") + Wrap(pattern);
      if (escape) sql += " ESCAPE " + Wrap(*escape);
      return Make(sql, Ty::Number, kCompare);
    }
    if (AcceptWord("is")) {
      bool isNot = AcceptWord("not");
      ExpectWord("null");
      return Make(Wrap(l) + (isNot ? " IS NOT NULL" : " IS NULL"), Ty::Number, kCompare);
    }
    return l;
  }

  // PostgreSQL's LIKE knows no sets of characters: the host's pattern becomes a regular
  // expression, here for a written pattern, on the server (kv_like) for one known only then.
  Expr PostgresLike(const Expr& text, const Expr& pattern, const std::optional<Expr>& escape, bool negated) {
    const std::string no = negated ? "NOT " : "";
    std::optional<std::vector<char32_t>> escapeChar;
    if (escape && escape->textLiteral) escapeChar = CodePoints(escape->literal);
    if (pattern.textLiteral && (!escape || (escapeChar && escapeChar->size() == 1)))
      return Make(no + "kv_like_match(" + text.sql + ", " + SqlText(LikeRegex(pattern.literal, escapeChar ? (*escapeChar)[0] : 0)) + ")",
                  Ty::Number, negated ? kNot : kPrimary);
    return Make(no + "kv_like(" + text.sql + ", " + pattern.sql + (escape ? ", " + escape->sql : "") + ")", Ty::Number,
                negated ? kNot : kPrimary);
  }

  // A text literal compared with a date or a number: the host database converts the text to
  // the other side's type, so '' is day 0 (1900-01-01) or the number 0. SQLite would compare
  // a text with a number as unequal, so such literals are converted at run time by the other
  // operand's value (kv_coerce), or here when the other side is surely a number.
  Expr Coerced(const Expr& other, const Expr& lit) {
    if (!lit.textLiteral || other.type == Ty::Text || other.type == Ty::Null ||
        !LooksLikeDateText(lit.literal))
      return lit;
    if (IsNumeric(other.type)) {
      std::optional<double> day = ParseDateTime(lit.literal);
      if (!day) return lit;
      return Make(FormatReal(*day), Ty::Number, kPrimary);
    }
    Expr e = Make("kv_coerce(" + other.sql + ", " + lit.sql + ")", Ty::Unknown, kPrimary);
    e.textLiteral = false;
    return e;
  }

  // Texts compare as the host database compares them. A column brings its declared collation
  // along; between two computed values (ltrim(x) = ltrim(y), isnull(x, '') = '') SQLite would
  // compare bytes, so the host collation is named.
  static bool NeedsHostCollation(std::initializer_list<const Expr*> operands) {
    for (const Expr* e : operands)
      if (e->column || IsNumeric(e->type)) return false;
    return true;
  }

  // PostgreSQL has no collation that is blind to trailing blanks, and none it can `like` over
  // that is case-blind: texts are compared folded (kv_fold: lower case, trailing blanks cut; a
  // number stays itself). A text literal is folded here, so that it keeps PostgreSQL's unknown
  // type and still compares with a number column as a number.
  static std::string Folded(const Expr& e, const Expr& other) {
    if (IsNumeric(e.type) || IsNumeric(other.type) || e.type == Ty::Null || other.type == Ty::Null) return Wrap(e);
    if (e.textLiteral) return SqlText(FoldText(e.literal));
    return "kv_fold(" + e.sql + ")";
  }

  static std::string FoldText(const std::string& text) {
    std::string folded = LowerPl(text);
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return folded;
  }

  std::string Collated(const Expr& e) const {
    if (dialect_ == Dialect::Postgres) return "kv_fold(" + e.sql + ")";
    return (e.prec >= kPrimary ? e.sql : "(" + e.sql + ")") + " COLLATE " + kHostCollation;
  }

  Expr Comparison(const Expr& l0, std::string op, const Expr& r0) {
    if (op == "==") op = "=";
    else if (op == "!=") op = "<>";
    else if (op == "!<") op = ">=";
    else if (op == "!>") op = "<=";
    Expr l = Coerced(r0, l0);
    Expr r = Coerced(l0, r0);
    if (dialect_ == Dialect::Postgres) return Make(Folded(l, r) + " " + op + " " + Folded(r, l), Ty::Number, kCompare);
    std::string right = NeedsHostCollation({&l, &r}) ? Collated(r) : Wrap(r);
    return Make(Wrap(l) + " " + op + " " + right, Ty::Number, kCompare);
  }

  Expr Between(const Expr& x, bool negated) {
    Expr low = Coerced(x, Additive());
    ExpectWord("and");
    Expr high = Coerced(x, Additive());
    if (dialect_ == Dialect::Postgres)
      return Make(Folded(x, low) + (negated ? " NOT BETWEEN " : " BETWEEN ") + Folded(low, x) + " AND " +
                      Folded(high, x),
                  Ty::Number, kCompare);
    std::string left = NeedsHostCollation({&x, &low, &high}) ? Collated(x) : Wrap(x);
    return Make(left + (negated ? " NOT BETWEEN " : " BETWEEN ") + Wrap(low) + " AND " + Wrap(high),
                Ty::Number, kCompare);
  }

  Expr In(const Expr& x, bool negated) {
    ExpectSym("(");
    std::string list;
    bool collate = !x.column && !IsNumeric(x.type);
    bool subselect = false;
    if (IsWord("select") || IsWord("with") || (IsSym("(") && StartsSelect())) {
      list = SelectStatement();
      collate = false;
      subselect = true;
    } else {
      bool first = true;
      do {
        Expr item = Coerced(x, Expression());
        if (item.column || IsNumeric(item.type)) collate = false;
        list += (first ? "" : ", ") + (dialect_ == Dialect::Postgres ? Folded(item, x) : item.sql);
        first = false;
      } while (AcceptSym(","));
    }
    ExpectSym(")");
    if (dialect_ == Dialect::Postgres) collate = !subselect && !IsNumeric(x.type) && x.type != Ty::Null;
    std::string left = collate ? Collated(x) : Wrap(x);
    return Make(left + (negated ? " NOT IN (" : " IN (") + list + ")", Ty::Number, kCompare);
  }

  Expr Additive() {
    Expr l = Multiplicative();
    while (true) {
      const Token& t = Peek();
      if (t.kind != TokenKind::Symbol) break;
      std::string op = t.text;
      if (op != "+" && op != "-" && op != "&" && op != "|" && op != "^" && op != "||") break;
      ++pos_;
      Expr r = Multiplicative();
      l = Binary(l, op, r);
    }
    return l;
  }

  // The host's `+` adds numbers and joins texts; which one, its operands decide. When both are
  // surely numbers it is SQLite's `+`; when both are surely texts, `||`; otherwise kv_add looks
  // at the values as the statement runs (and refuses a text that is no number, where SQLite's
  // `+` would take it for 0).
  Expr Plus(const Expr& l, const Expr& r) {
    if (l.type == Ty::Null || r.type == Ty::Null) return Make("NULL", Ty::Null, kPrimary);
    if (IsNumeric(l.type) && IsNumeric(r.type)) {
      Ty type = (l.type == Ty::Date || r.type == Ty::Date) ? Ty::Date : Ty::Number;
      return Make(Wrap(l) + " + " + Wrap(r), type, kAdditive);
    }
    if (l.type == Ty::Text && r.type == Ty::Text) return Make(Wrap(l) + " || " + Wrap(r), Ty::Text, kAdditive);
    return Make("kv_add(" + l.sql + ", " + r.sql + ")", Ty::Unknown, kPrimary);
  }

  Expr Binary(const Expr& l, const std::string& op, const Expr& r) {
    if (op == "+") return Plus(l, r);
    if (op == "||") return Make(Wrap(l) + " || " + Wrap(r), Ty::Text, kAdditive);
    if (op == "-") {
      Ty type = (l.type == Ty::Date && r.type != Ty::Date) ? Ty::Date : Ty::Number;
      return Make(Wrap(l) + " - " + Wrap(r), type, kAdditive);
    }
    if (op == "^")  // SQLite has no exclusive or
      return Make("(" + Wrap(l) + " | " + Wrap(r) + ") - (" + Wrap(l) + " & " + Wrap(r) + ")",
                  Ty::Number, kAdditive);
    return Make(Wrap(l) + " " + op + " " + Wrap(r), Ty::Number, kBitwise);
  }

  Expr Multiplicative() {
    Expr l = Unary();
    while (IsSym("*") || IsSym("/") || IsSym("%")) {
      std::string op = Peek().text;
      ++pos_;
      Expr r = Unary();
      // A division by zero gives NULL, as on the embedded database, rather than failing the
      // whole statement on the server.
      const bool zeroMayDivide = op != "*" && dialect_ == Dialect::Postgres && !(r.type == Ty::Number && r.prec == kPrimary &&
                                                                                 std::strtod(r.sql.c_str(), nullptr) != 0);
      l = Make(Wrap(l) + " " + op + " " + (zeroMayDivide ? "NULLIF(" + r.sql + ", 0)" : Wrap(r)), Ty::Number, kMultiplicative);
    }
    return l;
  }

  Expr Unary() {
    if (IsSym("-") || IsSym("+") || IsSym("~")) return Signed();
    Expr e = Primary();
    if (AcceptWord("collate")) {
      if (Peek().kind != TokenKind::Word) Fail();
      std::string name = Lower(Peek().text);
      ++pos_;
      // The host's collation names: case-insensitive ones are ours, the others compare bytes.
      bool binary = name.find("_bin") != std::string::npos || name.find("_cs") != std::string::npos ||
                    name == "binary";
      if (dialect_ == Dialect::Sqlite)
        e = Make((e.prec >= kPrimary ? e.sql : "(" + e.sql + ")") + " COLLATE " +
                     (binary ? "BINARY" : kHostCollation),
                 e.type, kPrimary);
    }
    return e;
  }

  // A unary operator before an operand; each one is a level of nesting.
  Expr Signed() {
    Nesting guard(depth_);
    std::string op = Peek().text;
    ++pos_;
    Expr e = Unary();
    if (op == "+") return e;
    if (op == "~") return Make("~" + Wrap(e), Ty::Number, kUnary);
    if (e.type == Ty::Null) return e;
    return Make("-" + Wrap(e), e.type == Ty::Date ? Ty::Date : Ty::Number, kUnary);
  }

  Expr Primary() {
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::Number: {
        ++pos_;
        return Make(t.text, Ty::Number, kPrimary);
      }
      case TokenKind::String: {
        ++pos_;
        Expr e = Make(SqlText(t.text), Ty::Text, kPrimary);
        e.textLiteral = true;
        e.literal = t.text;
        return e;
      }
      case TokenKind::Variable: {
        ++pos_;
        if (EqualsNoCase(t.text, "@@identity")) return Make(std::string(Spelled("scope_identity")) + "()", Ty::Number, kPrimary);
        return Make(t.text, Ty::Unknown, kPrimary);
      }
      case TokenKind::Symbol: {
        if (!AcceptSym("(")) Fail();
        if (IsWord("select") || IsWord("with") || (IsSym("(") && StartsSelect())) {
          std::string sub = SelectStatement();
          ExpectSym(")");
          return Make("(" + sub + ")", Ty::Unknown, kPrimary);
        }
        Expr e = Expression();
        ExpectSym(")");
        e.sql = "(" + e.sql + ")";
        e.prec = kPrimary;
        e.column = false;
        return e;
      }
      case TokenKind::Word:
      case TokenKind::QuotedName:
        break;
      case TokenKind::End:
        Fail();
    }
    if (t.kind == TokenKind::Word) {
      if (IsWord("null")) {
        ++pos_;
        return Make("NULL", Ty::Null, kPrimary);
      }
      if (IsWord("case")) return Case();
      if (IsWord("cast") && IsSym("(", 1)) return Cast();
      if ((IsWord("convert") || IsWord("try_convert")) && IsSym("(", 1)) return Convert();
      if (IsWord("current_timestamp")) {
        ++pos_;
        return Make("getdate()", Ty::Date, kPrimary);
      }
      if (IsReserved(t.text) && !IsWord("left") && !IsWord("right")) Fail();
    }
    // A function (possibly owner.function) or a column.
    size_t k = 0;
    while (Peek(k + 1).kind == TokenKind::Symbol && Peek(k + 1).text == "." &&
           (Peek(k + 2).kind == TokenKind::Word || Peek(k + 2).kind == TokenKind::QuotedName))
      k += 2;
    if (IsSym("(", k + 1) && Peek(k).kind == TokenKind::Word) {
      pos_ += k;
      return Function();
    }
    std::string name, qualifier;
    Expr e = Make(DottedName(false, &name, &qualifier), Ty::Unknown, kPrimary);
    e.column = true;
    e.name = name;
    e.qualifier = qualifier;
    if (groupedColumns_ && inAggregate_ == 0 &&
        std::find(groupedColumns_->begin(), groupedColumns_->end(), e.sql) != groupedColumns_->end())
      e.sql = "min(" + e.sql + ")";
    return e;
  }

  Expr Case() {
    ++pos_;
    std::optional<Expr> base;
    if (!IsWord("when")) base = Expression();
    std::string out = "CASE";
    if (base) {
      bool collate = !base->column && !IsNumeric(base->type);
      out += " " + (collate ? Collated(*base) : Wrap(*base));
    }
    std::optional<Ty> type;
    auto merge = [&type](Ty t) {
      if (t == Ty::Null) return;
      if (!type) type = t;
      else if (*type != t) type = Ty::Unknown;
    };
    if (!IsWord("when")) Fail();
    while (AcceptWord("when")) {
      Expr when = Expression();
      if (base) when = Coerced(*base, when);
      ExpectWord("then");
      Expr then = Expression();
      merge(then.type);
      out += " WHEN " + when.sql + " THEN " + then.sql;
    }
    if (AcceptWord("else")) {
      Expr e = Expression();
      merge(e.type);
      out += " ELSE " + e.sql;
    }
    ExpectWord("end");
    return Make(out + " END", type.value_or(Ty::Null) == Ty::Null ? Ty::Unknown : *type, kPrimary);
  }

  struct TypeName {
    std::string name;  // lower case
    std::vector<std::string> args;
  };

  TypeName ReadTypeName() {
    if (Peek().kind != TokenKind::Word && Peek().kind != TokenKind::QuotedName) Fail();
    TypeName t;
    t.name = Lower(Peek().text);
    ++pos_;
    if (t.name == "double" && AcceptWord("precision")) t.name = "float";
    if (AcceptSym("(")) {
      do {
        if (Peek().kind == TokenKind::Number || IsWord("max")) {
          t.args.push_back(Lower(Peek().text));
          ++pos_;
        } else {
          Fail();
        }
      } while (AcceptSym(","));
      ExpectSym(")");
    }
    return t;
  }

  // cast/convert to a type of the host database, in SQLite's terms. Dates are day numbers,
  // so a datetime of a number is that number once kv_datetime found it in the range of dates,
  // and an int of a date is its day (truncated).
  Expr Conversion(const Expr& x, const TypeName& type, const std::string& style) {
    const std::string& n = type.name;
    if (n == "int" || n == "integer" || n == "bigint" || n == "smallint" || n == "tinyint" || n == "bit")
      return Make(dialect_ == Dialect::Postgres ? "kv_int(" + x.sql + ")" : "CAST(" + x.sql + " AS INTEGER)",
                  Ty::Number, kPrimary);
    if (n == "float" || n == "real")
      return Make("CAST(" + x.sql + (dialect_ == Dialect::Postgres ? " AS double precision)" : " AS REAL)"),
                  Ty::Number, kPrimary);
    if (n == "decimal" || n == "numeric" || n == "money" || n == "smallmoney") {
      std::string scale = type.args.size() >= 2 ? type.args[1] : (n == "money" || n == "smallmoney" ? "4" : "0");
      return Make("kv_decimal(" + x.sql + ", " + scale + ")", Ty::Number, kPrimary);
    }
    if (n == "datetime" || n == "smalldatetime" || n == "datetime2" || n == "date") {
      if (x.type == Ty::Date && n != "date") return x;
      return Make(std::string(n == "date" ? "kv_date(" : "kv_datetime(") + x.sql + ")", Ty::Date, kPrimary);
    }
    if (n == "varchar" || n == "nvarchar" || n == "char" || n == "nchar" || n == "text" || n == "ntext") {
      std::string length = type.args.empty() || type.args[0] == "max" ? "0" : type.args[0];
      if (x.type == Ty::Text && length == "0" && style.empty()) return x;
      std::string sql = "kv_text(" + x.sql + ", " + length + (style.empty() ? "" : ", " + style) + ")";
      return Make(sql, Ty::Text, kPrimary);
    }
    throw ParseError("Conversion to the type '" + n + "' is not supported.");
  }

  Expr Cast() {
    pos_ += 2;
    Expr x = Expression();
    ExpectWord("as");
    TypeName type = ReadTypeName();
    ExpectSym(")");
    return Conversion(x, type, "");
  }

  Expr Convert() {
    pos_ += 2;
    TypeName type = ReadTypeName();
    ExpectSym(",");
    Expr x = Expression();
    std::string style;
    if (AcceptSym(",")) style = Expression().sql;
    ExpectSym(")");
    return Conversion(x, type, style);
  }

  std::string DatePartArgument() {
    const Token& t = Peek();
    std::optional<std::string> part;
    if (t.kind == TokenKind::Word || t.kind == TokenKind::String || t.kind == TokenKind::QuotedName)
      part = CanonicalDatePart(t.text);
    if (!part) throw ParseError("'" + t.text + "' is not a recognized date part.");
    ++pos_;
    return SqlText(*part);
  }

  Expr Function() {
    std::string name = Lower(Peek().text);
    std::string written = Peek().text;
    pos_ += 2;  // name (
    std::vector<Expr> args;
    std::string distinct;
    if (name == "datediff" || name == "dateadd" || name == "datepart" || name == "datename") {
      Expr part = Make(DatePartArgument(), Ty::Text, kPrimary);
      args.push_back(part);
      while (AcceptSym(",")) args.push_back(Expression());
    } else if (AcceptSym("*")) {
      args.push_back(Make("*", Ty::Unknown, kPrimary));
    } else if (!IsSym(")")) {
      if (AcceptWord("distinct")) distinct = "DISTINCT ";
      else AcceptWord("all");
      const bool aggregate = IsAggregate(name);
      inAggregate_ += aggregate;
      do {
        args.push_back(Expression());
      } while (AcceptSym(","));
      inAggregate_ -= aggregate;
    }
    ExpectSym(")");
    if (IsWord("over")) throw ParseError("Window functions are not supported.");
    return CallOf(name, written, args, distinct);
  }

  static bool IsAggregate(const std::string& name) {
    return name == "count" || name == "sum" || name == "avg" || name == "min" || name == "max" || name == "group_concat";
  }

  static std::string Joined(const std::vector<Expr>& args) {
    std::string r;
    for (size_t i = 0; i < args.size(); ++i) r += (i ? ", " : "") + args[i].sql;
    return r;
  }

  static Ty Common(const std::vector<Expr>& args) {
    std::optional<Ty> type;
    for (const Expr& a : args) {
      if (a.type == Ty::Null) continue;
      if (!type) type = a.type;
      else if (*type != a.type) return Ty::Unknown;
    }
    return type.value_or(Ty::Unknown);
  }

  Expr CallOf(const std::string& name, const std::string& written, const std::vector<Expr>& args,
              const std::string& distinct) {
    if (name == "isnull") {
      if (args.size() != 2) throw ParseError("The isnull function requires 2 arguments.");
      return Make(std::string(Spelled("isnull")) + "(" + Joined(args) + ")", Common(args), kPrimary);
    }
    if (name == "coalesce") return Make("coalesce(" + Joined(args) + ")", Common(args), kPrimary);
    if (IsAggregate(name)) ++aggregates_;
    const bool text = args.size() == 1 && !IsNumeric(args[0].type) && args[0].type != Ty::Null && args[0].sql != "*";
    if (name == "min" || name == "max") {
      // On PostgreSQL the least and greatest text as the host orders texts.
      const std::string called = dialect_ == Dialect::Postgres && text ? "kv_" + name : name;
      return Make(called + "(" + distinct + Joined(args) + ")", args.size() == 1 ? args[0].type : Ty::Unknown, kPrimary);
    }
    if (name == "group_concat" && dialect_ == Dialect::Postgres && (args.size() == 1 || args.size() == 2)) {
      return Make("string_agg(" + distinct + args[0].sql + ", " + (args.size() == 2 ? args[1].sql : "','") + ")", Ty::Text,
                  kPrimary);
    }
    if (name == "count" && !distinct.empty() && text && dialect_ == Dialect::Postgres)
      return Make("count(DISTINCT kv_fold(" + args[0].sql + "))", Ty::Number, kPrimary);
    if (name == "iif") {
      if (args.size() != 3) throw ParseError("The iif function requires 3 arguments.");
      return Make("CASE WHEN " + args[0].sql + " THEN " + args[1].sql + " ELSE " + args[2].sql + " END",
                  Common({args[1], args[2]}), kPrimary);
    }
    if (const FunctionRule* r = FindFunctionRule(name))
      return Make(std::string(Spell(*r)) + "(" + distinct + Joined(args) + ")", r->type, kPrimary);
    // A function of the schema, registered by its name.
    return Make(written + "(" + distinct + Joined(args) + ")", Ty::Unknown, kPrimary);
  }

  const char* Spell(const FunctionRule& rule) const {
    return dialect_ == Dialect::Postgres ? rule.postgres : rule.sqlite;
  }
  const char* Spelled(std::string_view host) const { return Spell(*FindFunctionRule(host)); }

  const std::vector<Token>& t_;
  const SchemaInfo* schema_;
  Dialect dialect_;
  size_t pos_ = 0;
  int depth_ = 0;
  int aggregates_ = 0;   // aggregate calls read so far
  int inAggregate_ = 0;  // aggregate calls being read
  int selects_ = 0;      // selects being read, the statement's own the outermost
  const std::vector<std::string>* groupedColumns_ = nullptr;  // PostgreSQL: grouped text columns shown through min()
  int subqueries_ = 0;   // derived tables named so far
  std::vector<std::vector<FromTable>> frames_;  // the FROM lists of the selects being read
};

}  // namespace

Translation Translate(std::string_view hostSql, Dialect dialect, const SchemaInfo* schema) {
  TokenizeResult tokens = Tokenize(hostSql);
  if (!tokens.error.empty()) {
    Translation t;
    t.error = "Incorrect syntax: " + tokens.error + ".";
    return t;
  }
  return Parser(tokens.tokens, schema, dialect).Run();
}

Translation TranslateToSqlite(std::string_view hostSql, const SchemaInfo* schema) {
  return Translate(hostSql, Dialect::Sqlite, schema);
}

void TranslationCache::Clear() {
  map_.clear();
  lru_.clear();
}

std::shared_ptr<const Translation> TranslationCache::Get(std::string_view hostSql, const SchemaInfo* schema) {
  auto it = map_.find(hostSql);
  if (it != map_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  auto translation = std::make_shared<const Translation>(Translate(hostSql, dialect_, schema));
  lru_.emplace_front(std::string(hostSql), translation);
  map_.emplace(std::string_view(lru_.front().first), lru_.begin());
  while (map_.size() > capacity_) {
    map_.erase(std::string_view(lru_.back().first));
    lru_.pop_back();
  }
  return translation;
}

}  // namespace kv::sql
