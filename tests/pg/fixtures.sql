-- The tests' roles, schemas and tables. Loaded by pg_server.sh as the administrator.
-- The passwords are those of a throwaway server on a private socket.

CREATE ROLE morlin_reader LOGIN PASSWORD 'reader-secret';
CREATE ROLE morlin_ro LOGIN PASSWORD 'ro-secret';
ALTER ROLE morlin_ro SET default_transaction_read_only = on;
-- dates shown another way than the driver reads them, and read day first
ALTER ROLE morlin_ro SET DateStyle = 'SQL, DMY';
CREATE ROLE morlin_loader LOGIN PASSWORD 'loader-secret';
REVOKE CREATE ON SCHEMA public FROM PUBLIC;

-- shop: every type, readable by the reader and the read-only role.
CREATE SCHEMA shop;
CREATE TABLE shop.person (
  id numeric,
  name varchar(20),
  born date,
  note varchar(40)
);
INSERT INTO shop.person VALUES
  (1, 'O''Neil', '1961-03-02', 'line 1' || chr(10) || 'line 2'),
  (2.5, 'Smith', NULL, '50% off'),
  (-0.5, 'Åsa', '1582-10-15', NULL);

CREATE TABLE shop.types (
  v varchar(20), c char(5), n numeric(10,2), i integer, b bigint, s smallint,
  f double precision, r real, t text, d date,
  ts timestamp, tz timestamptz, bo boolean, u uuid, j json, by bytea, a integer[],
  vx varchar, nx numeric
);
INSERT INTO shop.types VALUES
  ('abc', 'ab', 1.50, 42, 9007199254740993, -7, 1.5e20, 0.25, 'long text', '2000-01-01',
   '2000-01-01 12:34:56', '2000-01-01 12:34:56+00', true, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
   '{"k": 1}', '\x00ff', '{1,2}', 'free', 0.5),
  (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- types outside the six whose text forms need no CHR() in a script
CREATE TABLE shop.others (id integer, ts timestamp, bo boolean, u uuid, by bytea,
                          iv interval, f real);
INSERT INTO shop.others VALUES
  (1, '1999-12-31 23:59:59.5', false, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\x0001ff',
   '1 day 02:03:04', -1.5e-10),
  (2, NULL, NULL, NULL, NULL, NULL, NULL);

CREATE TABLE shop.texts (
  id integer NOT NULL,
  v varchar(300),
  c char(4),
  t text,
  n numeric(12,3)
);
-- every byte from 1 to 127 and the awkward ones: quotes, blanks, line ends, non-ASCII
INSERT INTO shop.texts
  SELECT b, 'x' || chr(b) || 'y', chr(b), repeat(chr(b), 3), b / 8.0 FROM generate_series(1, 127) b;
INSERT INTO shop.texts VALUES
  (200, 'O''Neil "quoted" $1 %s || ; -- /* */', 'ab', '', -1234567.125),
  (201, 'Ünïcødé ✓ 漢字', 'é', 'tab	and' || chr(13) || chr(10) || 'crlf', 0),
  (202, NULL, NULL, NULL, NULL),
  (203, '   ', '  ', 'trailing   ', 100);

CREATE TABLE shop.many AS SELECT g AS id, 'row ' || g AS label FROM generate_series(1, 5000) g;

-- nextval() writes, though it is called in a query
CREATE SEQUENCE shop.counter;

CREATE SCHEMA hr;
CREATE TABLE hr.emp (id integer, name varchar(30));
INSERT INTO hr.emp VALUES (1, 'Ann'), (2, 'Bob');

-- Not readable by the reader: the schema is closed to it.
CREATE SCHEMA secret;
CREATE TABLE secret.payroll (id integer, amount numeric);
INSERT INTO secret.payroll VALUES (1, 100);

-- Readable schema with one closed table: listed, but without that table.
CREATE SCHEMA mixed;
CREATE TABLE mixed.open_table (id integer);
CREATE TABLE mixed.closed_table (id integer);
CREATE TABLE mixed."Odd Name" ("Col A" integer, "it's" text);
INSERT INTO mixed."Odd Name" VALUES (1, 'x');

-- A schema without tables is no user.
CREATE SCHEMA empty_schema;

-- A schema whose name needs quotes and holds an apostrophe.
CREATE SCHEMA "O'Brien";
CREATE TABLE "O'Brien".t (id integer);

-- Values larger than any define buffer: 10 MB of text, 1 MB of bytea (every fourth byte a
-- NUL), 200 KB of jsonb. Only the loader reads them, so the reader's catalogue stays as the
-- tests of the dictionary know it.
CREATE SCHEMA sizes;
CREATE TABLE sizes.large (id integer, t text, b bytea, j jsonb);
INSERT INTO sizes.large VALUES
  (1, (SELECT string_agg(i::text, ',') FROM generate_series(1, 1500000) i),
   (SELECT string_agg(int4send(i), ''::bytea) FROM generate_series(1, 262144) i),
   (SELECT jsonb_agg(jsonb_build_object('n', i, 's', 'x' || i)) FROM generate_series(1, 8000) i)),
  (2, NULL, NULL, NULL),
  (3, 'short', '\x00', '{}');
GRANT USAGE ON SCHEMA sizes TO morlin_loader;
GRANT SELECT ON sizes.large TO morlin_loader;

GRANT USAGE ON SCHEMA shop, hr, mixed, "O'Brien", empty_schema TO morlin_reader;
GRANT SELECT ON ALL TABLES IN SCHEMA shop, hr, "O'Brien" TO morlin_reader;
GRANT USAGE ON SEQUENCE shop.counter TO morlin_reader;
GRANT SELECT ON mixed.open_table, mixed."Odd Name" TO morlin_reader;

GRANT USAGE ON SCHEMA shop TO morlin_ro;
GRANT SELECT ON ALL TABLES IN SCHEMA shop TO morlin_ro;

-- The loader runs exported scripts back into empty copies.
CREATE SCHEMA scratch AUTHORIZATION morlin_loader;
GRANT USAGE ON SCHEMA shop TO morlin_loader;
GRANT SELECT ON ALL TABLES IN SCHEMA shop TO morlin_loader;
GRANT USAGE ON SCHEMA mixed TO morlin_loader;
GRANT SELECT ON mixed."Odd Name" TO morlin_loader;

-- specials: what PostgreSQL holds and Oracle does not, read by the loader only, so that the
-- other roles' catalogues stay as they are.
CREATE SCHEMA specials;
CREATE TABLE specials.days (id integer, d date);
INSERT INTO specials.days VALUES
  (1, '1582-10-04'), (2, '0001-12-31'), (3, '0044-03-15 BC'), (4, '0001-01-01 BC'),
  (5, 'infinity'), (6, '-infinity'), (7, '12345-06-07'), (8, '1582-10-15'), (9, NULL);
CREATE TABLE specials.numbers (id integer, n numeric, f double precision, r real);
INSERT INTO specials.numbers VALUES
  (1, 'NaN', 'NaN', 'NaN'), (2, 'Infinity', 'Infinity', 'Infinity'),
  (3, '-Infinity', '-Infinity', '-Infinity'), (4, -2.25, 1.5, 0.5);
CREATE TABLE specials.parent (id integer, label text);
CREATE TABLE specials.child (extra integer) INHERITS (specials.parent);
INSERT INTO specials.parent VALUES (1, 'parent''s own');
INSERT INTO specials.child VALUES (2, 'child', 20);
CREATE TABLE specials.parted (id integer, label text) PARTITION BY RANGE (id);
CREATE TABLE specials.parted_low PARTITION OF specials.parted FOR VALUES FROM (0) TO (10);
CREATE TABLE specials.parted_high PARTITION OF specials.parted FOR VALUES FROM (10) TO (100);
INSERT INTO specials.parted VALUES (1, 'low'), (50, 'high');
GRANT USAGE ON SCHEMA specials TO morlin_loader;
GRANT SELECT ON ALL TABLES IN SCHEMA specials TO morlin_loader;
-- a large object the loader may change and remove, which no export may
SELECT pg_catalog.lo_from_bytea(4242, 'original'::bytea);
ALTER LARGE OBJECT 4242 OWNER TO morlin_loader;
