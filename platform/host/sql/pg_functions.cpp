// The host database's functions on PostgreSQL: what the translator's PostgreSQL spelling calls,
// created in the database once (kvhost init-db) rather than registered per connection. Dates
// are the host's day numbers (double precision days since 1900-01-01) in columns of the
// `datetime` domain, so a column's declared type tells a date.
#include <string>

#include "platform/host/sql/pg_functions.h"

namespace kv::sql {

// Supplies the SQL script that gives PostgreSQL the functions translated statements call; nothing
// is executed here, the caller sends the text. Overloads on text and double precision let the
// server pick the host's behaviour by argument type. Calendar work turns a day number into a
// timestamp with kv_ts, which rounds to the millisecond, and comes back through kv_day. Text
// ordering folds with kv_fold and then compares the bytes from kv_order, while LIKE lowers pattern
// and text alike before matching a regular expression. By default the server checks SQL-language
// bodies as they are created, so a definition must stand after those it calls.
const std::string& PostgresHostFunctions() {
  // The raw literal hands quotes and backslashes to the server unchanged, so its closing delimiter
  // must not occur inside the SQL. The script can be run again: the domain block swallows
  // duplicate_object and the rest replaces, though CREATE OR REPLACE FUNCTION refuses a changed
  // return type or a renamed parameter. Day 0 is Monday 1900-01-01, so datediff adds 1 before
  // dividing by 7 for weeks: Saturday, day 5, gives 0 and Sunday, day 6, gives 1, one boundary
  // crossed. In kv_like the pattern A%[0-9] is lowered and becomes ^a.*[0-9]$, anchored so that
  // the whole text must match.
  static const std::string script = R"SQL(
DO $$ BEGIN CREATE DOMAIN datetime AS double precision; EXCEPTION WHEN duplicate_object THEN NULL; END $$;

CREATE OR REPLACE FUNCTION kv_ts(d double precision) RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT timestamp '1900-01-01' + make_interval(secs => round((d * 86400)::numeric, 3)::double precision) $$;
CREATE OR REPLACE FUNCTION kv_day(t timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT extract(epoch FROM t - timestamp '1900-01-01')::double precision / 86400 $$;

-- The host's +: two texts join, a NULL gives NULL, anything else adds as numbers.
CREATE OR REPLACE FUNCTION kv_add(a double precision, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION kv_add(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION kv_add(a text, b double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trim(a)::double precision + b $$;
CREATE OR REPLACE FUNCTION kv_add(a double precision, b text) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a + trim(b)::double precision $$;

-- Texts compare case-blind and blind to trailing blanks; a number compares as it is. The Polish
-- capitals are lowered by name, whatever the database's character classes.
CREATE OR REPLACE FUNCTION kv_lower(s text) RETURNS text LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT lower(translate(s, 'ĄĆĘŁŃÓŚŹŻ', 'ąćęłńóśźż')) $$;
CREATE OR REPLACE FUNCTION kv_fold(s text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT kv_lower(rtrim(s, ' ')) $$;
CREATE OR REPLACE FUNCTION kv_fold(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT x $$;

-- The sort key of a folded text, compared byte by byte whatever the database's collation: each
-- Polish letter right after its base letter and everything that follows it (ź before ż).
CREATE OR REPLACE FUNCTION kv_order(s text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT convert_to(replace(replace(replace(replace(replace(replace(replace(replace(replace(s,
    'ą', 'a' || chr(1114111)), 'ć', 'c' || chr(1114111)), 'ę', 'e' || chr(1114111)),
    'ł', 'l' || chr(1114111)), 'ń', 'n' || chr(1114111)), 'ó', 'o' || chr(1114111)),
    'ś', 's' || chr(1114111)), 'ź', 'z' || chr(1114111)), 'ż', 'z' || chr(1114111) || chr(1114111)), 'UTF8') $$;
CREATE OR REPLACE FUNCTION kv_order(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT x $$;

-- min and max of texts as the host orders them; of numbers as they are.
CREATE OR REPLACE FUNCTION kv_least(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT CASE WHEN kv_order(kv_fold(b)) < kv_order(kv_fold(a)) THEN b ELSE a END $$;
CREATE OR REPLACE FUNCTION kv_greatest(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT CASE WHEN kv_order(kv_fold(b)) > kv_order(kv_fold(a)) THEN b ELSE a END $$;
CREATE OR REPLACE AGGREGATE kv_min(text) (SFUNC = kv_least, STYPE = text);
CREATE OR REPLACE AGGREGATE kv_max(text) (SFUNC = kv_greatest, STYPE = text);
CREATE OR REPLACE AGGREGATE kv_min(integer) (SFUNC = int4smaller, STYPE = integer);
CREATE OR REPLACE AGGREGATE kv_max(integer) (SFUNC = int4larger, STYPE = integer);
CREATE OR REPLACE AGGREGATE kv_min(bigint) (SFUNC = int8smaller, STYPE = bigint);
CREATE OR REPLACE AGGREGATE kv_max(bigint) (SFUNC = int8larger, STYPE = bigint);
CREATE OR REPLACE AGGREGATE kv_min(double precision) (SFUNC = float8smaller, STYPE = double precision);
CREATE OR REPLACE AGGREGATE kv_max(double precision) (SFUNC = float8larger, STYPE = double precision);

-- The host's LIKE: a pattern made a regular expression (kv_like_re, as the statement translator
-- makes one of a written pattern), matched against the folded text as it is or without its
-- trailing blanks.
CREATE OR REPLACE FUNCTION kv_like_match(t text, re text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT kv_lower(t) ~ re OR rtrim(kv_lower(t), ' ') ~ re $$;
CREATE OR REPLACE FUNCTION kv_like_match(x double precision, re text) RETURNS boolean LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT kv_like_match(x::text, re) $$;
CREATE OR REPLACE FUNCTION kv_re_char(c text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN c ~ '^[A-Za-z0-9]$' THEN c WHEN ascii(c) < 65536 THEN '\u' || lpad(to_hex(ascii(c)), 4, '0')
              ELSE '\U' || lpad(to_hex(ascii(c)), 8, '0') END $$;
CREATE OR REPLACE FUNCTION kv_like_re(p text, esc text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $kv$
DECLARE
  n integer := length(p);
  i integer := 1;
  j integer;
  closing integer;
  c text;
  lo text;
  hi text;
  members text;
  negated boolean;
  after_run boolean := false;
  run boolean;
  re text := '^';
BEGIN
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    run := false;
    IF esc IS NOT NULL AND c = esc AND i < n THEN
      i := i + 1;
      re := re || kv_re_char(substr(p, i, 1));
    ELSIF c = '%' THEN
      IF NOT after_run THEN re := re || '.*'; END IF;
      run := true;
    ELSIF c = '_' THEN
      re := re || '.';
    ELSIF c = '[' THEN
      closing := i + 1;
      IF closing <= n AND substr(p, closing, 1) = '^' THEN closing := closing + 1; END IF;
      IF closing <= n THEN closing := closing + 1; END IF;
      WHILE closing <= n AND substr(p, closing, 1) <> ']' LOOP closing := closing + 1; END LOOP;
      IF closing > n THEN
        re := re || kv_re_char('[');
      ELSE
        j := i + 1;
        negated := false;
        IF substr(p, j, 1) = '^' AND j + 1 < closing THEN negated := true; j := j + 1; END IF;
        members := '';
        WHILE j < closing LOOP
          lo := substr(p, j, 1);
          hi := lo;
          IF j + 2 < closing AND substr(p, j + 1, 1) = '-' THEN hi := substr(p, j + 2, 1); j := j + 2; END IF;
          IF lo = hi THEN members := members || kv_re_char(lo);
          ELSIF ascii(lo) < ascii(hi) THEN members := members || kv_re_char(lo) || '-' || kv_re_char(hi);
          END IF;
          j := j + 1;
        END LOOP;
        IF members = '' THEN
          re := re || CASE WHEN negated THEN '.' ELSE '[^\u0001-\U0010ffff]' END;
        ELSE
          re := re || '[' || CASE WHEN negated THEN '^' ELSE '' END || members || ']';
        END IF;
        i := closing;
      END IF;
    ELSE
      re := re || kv_re_char(c);
    END IF;
    after_run := run;
    i := i + 1;
  END LOOP;
  RETURN re || '$';
END
$kv$;
CREATE OR REPLACE FUNCTION kv_like(t text, p text, esc text DEFAULT NULL) RETURNS boolean LANGUAGE sql IMMUTABLE
  AS $$ SELECT CASE WHEN t IS NULL OR p IS NULL THEN NULL ELSE kv_like_match(t, kv_like_re(kv_lower(p), kv_lower(esc))) END $$;
CREATE OR REPLACE FUNCTION kv_like(x double precision, p text, esc text DEFAULT NULL) RETURNS boolean
  LANGUAGE sql IMMUTABLE AS $$ SELECT kv_like(x::text, p, esc) $$;

-- A date text ('' is day 0) or a day number as a day number.
CREATE OR REPLACE FUNCTION kv_datetime(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION kv_datetime(s text) RETURNS double precision LANGUAGE sql STABLE STRICT
  AS $$ SELECT CASE WHEN trim(s) = '' THEN 0 ELSE kv_day(trim(s)::timestamp) END $$;
CREATE OR REPLACE FUNCTION kv_date(x double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT floor(x) $$;
CREATE OR REPLACE FUNCTION kv_date(s text) RETURNS double precision LANGUAGE sql STABLE STRICT
  AS $$ SELECT floor(kv_datetime(s)) $$;
CREATE OR REPLACE FUNCTION kv_coerce(other double precision, s text) RETURNS double precision
  LANGUAGE sql STABLE STRICT AS $$ SELECT kv_datetime(s) $$;
CREATE OR REPLACE FUNCTION kv_coerce(other text, s text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT s $$;

CREATE OR REPLACE FUNCTION getdate() RETURNS double precision LANGUAGE sql STABLE
  AS $$ SELECT kv_day(localtimestamp(3)::timestamp) $$;

CREATE OR REPLACE FUNCTION datepart(part text, d double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE part
    WHEN 'year' THEN extract(year FROM kv_ts(d))::integer
    WHEN 'quarter' THEN extract(quarter FROM kv_ts(d))::integer
    WHEN 'month' THEN extract(month FROM kv_ts(d))::integer
    WHEN 'dayofyear' THEN extract(doy FROM kv_ts(d))::integer
    WHEN 'day' THEN extract(day FROM kv_ts(d))::integer
    WHEN 'week' THEN ((extract(doy FROM kv_ts(d))::integer + extract(dow FROM date_trunc('year', kv_ts(d)))::integer - 1) / 7) + 1
    WHEN 'weekday' THEN extract(dow FROM kv_ts(d))::integer + 1
    WHEN 'hour' THEN extract(hour FROM kv_ts(d))::integer
    WHEN 'minute' THEN extract(minute FROM kv_ts(d))::integer
    WHEN 'second' THEN floor(extract(second FROM kv_ts(d)))::integer
    WHEN 'millisecond' THEN (extract(milliseconds FROM kv_ts(d))::integer % 1000)
  END $$;
CREATE OR REPLACE FUNCTION year(d double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT datepart('year', d) $$;
CREATE OR REPLACE FUNCTION month(d double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT datepart('month', d) $$;
CREATE OR REPLACE FUNCTION day(d double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT datepart('day', d) $$;

-- Boundaries crossed between two dates, as the host counts them.
CREATE OR REPLACE FUNCTION datediff(part text, a double precision, b double precision) RETURNS integer
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT (CASE part
    WHEN 'year' THEN datepart('year', b) - datepart('year', a)
    WHEN 'quarter' THEN (datepart('year', b) * 4 + datepart('quarter', b)) - (datepart('year', a) * 4 + datepart('quarter', a))
    WHEN 'month' THEN (datepart('year', b) * 12 + datepart('month', b)) - (datepart('year', a) * 12 + datepart('month', a))
    WHEN 'week' THEN floor((floor(b) + 1) / 7) - floor((floor(a) + 1) / 7)
    WHEN 'hour' THEN floor(round((b * 24)::numeric, 6)) - floor(round((a * 24)::numeric, 6))
    WHEN 'minute' THEN floor(round((b * 1440)::numeric, 6)) - floor(round((a * 1440)::numeric, 6))
    WHEN 'second' THEN floor(round((b * 86400)::numeric, 3)) - floor(round((a * 86400)::numeric, 3))
    WHEN 'millisecond' THEN round((b * 86400000)::numeric) - round((a * 86400000)::numeric)
    ELSE floor(b) - floor(a) END)::integer $$;
CREATE OR REPLACE FUNCTION datediff(part text, a text, b double precision) RETURNS integer
  LANGUAGE sql STABLE STRICT AS $$ SELECT datediff(part, kv_datetime(a), b) $$;
CREATE OR REPLACE FUNCTION datediff(part text, a double precision, b text) RETURNS integer
  LANGUAGE sql STABLE STRICT AS $$ SELECT datediff(part, a, kv_datetime(b)) $$;

CREATE OR REPLACE FUNCTION datediff(part text, a text, b text) RETURNS integer
  LANGUAGE sql STABLE STRICT AS $$ SELECT datediff(part, kv_datetime(a), kv_datetime(b)) $$;

CREATE OR REPLACE FUNCTION dateadd(part text, n double precision, d double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE part
    WHEN 'year' THEN kv_day(kv_ts(d) + make_interval(years => trunc(n)::integer))
    WHEN 'quarter' THEN kv_day(kv_ts(d) + make_interval(months => 3 * trunc(n)::integer))
    WHEN 'month' THEN kv_day(kv_ts(d) + make_interval(months => trunc(n)::integer))
    WHEN 'week' THEN d + 7 * trunc(n)
    WHEN 'hour' THEN d + trunc(n) / 24
    WHEN 'minute' THEN d + trunc(n) / 1440
    WHEN 'second' THEN d + trunc(n) / 86400
    WHEN 'millisecond' THEN d + trunc(n) / 86400000
    ELSE d + trunc(n) END $$;
CREATE OR REPLACE FUNCTION dateadd(part text, n double precision, d text) RETURNS double precision
  LANGUAGE sql STABLE STRICT AS $$ SELECT dateadd(part, n, kv_datetime(d)) $$;

-- round half away from zero; a third argument other than 0 cuts instead.
CREATE OR REPLACE FUNCTION round(x double precision, n integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT round(x::numeric, n)::double precision $$;
CREATE OR REPLACE FUNCTION round(x double precision, n integer, f integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN f = 0 THEN round(x::numeric, n) ELSE trunc(x::numeric, n) END::double precision $$;
CREATE OR REPLACE FUNCTION ceiling(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT ceil(x) $$;

-- str(x[, length[, decimals]]): right-aligned, stars when it does not fit.
CREATE OR REPLACE FUNCTION str(x double precision, width integer DEFAULT 10, places integer DEFAULT 0) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN length(v) > width THEN repeat('*', width) ELSE lpad(v, width) END
  FROM (SELECT round(x::numeric, greatest(least(places, 16), 0))::text AS v) s $$;

CREATE OR REPLACE FUNCTION len(s text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT length(rtrim(s, ' ')) $$;
CREATE OR REPLACE FUNCTION len(x double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT length(x::text) $$;
CREATE OR REPLACE FUNCTION charindex(sub text, s text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT strpos(s, sub) $$;
CREATE OR REPLACE FUNCTION charindex(sub text, s text, start integer) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN strpos(substr(s, greatest(start, 1)), sub) = 0 THEN 0
              ELSE strpos(substr(s, greatest(start, 1)), sub) + greatest(start, 1) - 1 END $$;
CREATE OR REPLACE FUNCTION space(n integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT repeat(' ', n) $$;
CREATE OR REPLACE FUNCTION replicate(s text, n integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT repeat(s, n) $$;

-- cast(x as int) cuts toward zero, as for a date's day.
CREATE OR REPLACE FUNCTION kv_int(x double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trunc(x)::bigint $$;
CREATE OR REPLACE FUNCTION kv_int(s text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT trunc(trim(s)::numeric)::bigint $$;

-- cast(x as decimal(p, s)), cast(x as varchar(n)) and convert with a date style.
CREATE OR REPLACE FUNCTION kv_decimal(x double precision, scale integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT round(x::numeric, scale)::double precision $$;
CREATE OR REPLACE FUNCTION kv_decimal(s text, scale integer) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT round(trim(s)::numeric, scale)::double precision $$;
CREATE OR REPLACE FUNCTION kv_text(s text, len integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT CASE WHEN len > 0 THEN left(s, len) ELSE s END $$;
CREATE OR REPLACE FUNCTION kv_text(x double precision, len integer) RETURNS text LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT kv_text(x::text, len) $$;
CREATE OR REPLACE FUNCTION kv_text(x double precision, len integer, style integer) RETURNS text
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT kv_text(to_char(kv_ts(x), CASE style
    WHEN 102 THEN 'YYYY.MM.DD' WHEN 104 THEN 'DD.MM.YYYY' WHEN 108 THEN 'HH24:MI:SS'
    WHEN 112 THEN 'YYYYMMDD' WHEN 23 THEN 'YYYY-MM-DD' WHEN 120 THEN 'YYYY-MM-DD HH24:MI:SS'
    ELSE 'YYYY-MM-DD HH24:MI:SS.MS' END), len) $$;
)SQL";
  // The reference is to the function's own static, built on the first call and shared by later
  // ones, so a caller may hold it without copying. Sent in a single PQexec, as
  // PgConnection::ExecuteScript sends its text, the statements share one implicit transaction: a
  // definition that fails leaves none of the earlier ones behind. A COMMIT command added between
  // the statements would break that; the BEGIN inside a plpgsql body only opens a block. Functions
  // marked IMMUTABLE may be used in expression indexes, so after a change to what one returns, an
  // index built on it has to be rebuilt.
  return script;
}

}  // namespace kv::sql
