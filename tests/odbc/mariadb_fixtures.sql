-- The tests' users and tables in MariaDB. The passwords are those of a throwaway server on a
-- private socket.
SET NAMES utf8mb4;
CREATE DATABASE morlin CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE DATABASE scratch CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE USER morlin_reader@localhost IDENTIFIED BY 'reader-secret';
GRANT SELECT ON morlin.* TO morlin_reader@localhost;

-- every kind of value the script must carry back; reserved words as names
CREATE TABLE morlin.`values` (
  id int NOT NULL,
  `select` varchar(40),
  big bigint,
  d decimal(12,3),
  f double,
  day date,
  at datetime,
  c char(4),
  t text
);
INSERT INTO morlin.`values` VALUES
  (1, 'O''Neil', 9007199254740993, 1.5, 0.25, '1961-03-02', '2000-01-01 12:34:56', 'ab',
   'back\\slash "quoted" ''single'''),
  (2, 'tab\tline\nfeed\rcr', -7, -1234567.125, -1.5e-10, '0044-03-15', '1999-12-31 23:59:59',
   'é', CONCAT('soh', CHAR(1), 'byte', CHAR(26), 'ctrl-z')),
  (3, 'Ünïcødé ✓ 漢字', 0, 0, 1e20, '1582-10-15', '1582-10-04 00:00:00', '', ''),
  (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE morlin.`order` (`group` int, `Key` varchar(10));
INSERT INTO morlin.`order` VALUES (1, 'a'), (2, 'b');

-- more rows than a first chunk of a keyed read, the keys with gaps and below zero; and the
-- same rows, in the same order, in a table without a key, which is read whole
CREATE TABLE morlin.keyed (id int PRIMARY KEY, v varchar(20), day date);
INSERT INTO morlin.keyed
  SELECT CAST(seq AS SIGNED) * 3 - 40000, CONCAT('v', seq), DATE '2000-01-01' + INTERVAL seq % 400 DAY
  FROM morlin.seq_1_to_25000;
CREATE TABLE morlin.unkeyed AS SELECT * FROM morlin.keyed ORDER BY id;
