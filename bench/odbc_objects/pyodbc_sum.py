# The peer of the script benchmark: fetches every row of the five columns
# through pyodbc and sums one of them; prints the sum and the seconds the
# query took (connection, fetch and sum), without the interpreter's start.
import sys
import time

import pyodbc

start = time.perf_counter()
connection = pyodbc.connect(sys.argv[1])
cursor = connection.cursor()
cursor.execute("SELECT id, amount, code, name, day FROM t")
total = 0.0
for row in cursor:
    total += row[1]
connection.close()
print(total, time.perf_counter() - start)
