-- The enterprises' accounting database of the main job: the full names of
-- the enterprises of enterprises.dbf (joined with it by EKOD) and their
-- figures by quarter, in thousands of roubles. This file is UTF-8 text;
-- demo.sh makes main_job.db from it as it is with the sqlite3 tool.
CREATE TABLE firms (
    ekod INTEGER PRIMARY KEY,
    name_full VARCHAR(60) NOT NULL,
    head VARCHAR(30)
);
INSERT INTO firms VALUES
    (1001, 'Открытое акционерное общество "Северный завод"', 'Смирнов А. В.'),
    (1002, 'Общество с ограниченной ответственностью "Ромашка"', 'Кузнецова Е. Ю.'),
    (1003, 'Закрытое акционерное общество "Стройресурс"', 'Попов Д. С.'),
    (1004, 'Государственное унитарное предприятие "Водоканал"', 'Васильев Г. Р.'),
    (1005, 'Индивидуальный предприниматель Петров Семён Ильич', 'Петров С. И.');

CREATE TABLE figures (
    ekod INTEGER NOT NULL REFERENCES firms(ekod),
    year INTEGER NOT NULL,
    quarter INTEGER NOT NULL,
    revenue REAL NOT NULL,
    wages REAL NOT NULL,
    PRIMARY KEY (ekod, year, quarter)
);
INSERT INTO figures VALUES
    (1001, 2024, 3, 51230.5, 12800.0),
    (1001, 2024, 4, 58410.25, 13650.0),
    (1002, 2024, 3, 2105.0, 610.4),
    (1002, 2024, 4, 2380.75, 655.2),
    (1003, 2024, 3, 17400.0, 5120.0),
    (1003, 2024, 4, 15975.5, 5240.8),
    (1004, 2024, 3, 9820.0, 6930.0),
    (1004, 2024, 4, 10240.0, 7015.5),
    (1005, 2024, 3, 310.0, 96.0),
    (1005, 2024, 4, 342.5, 98.0);
