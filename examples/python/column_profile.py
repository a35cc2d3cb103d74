"""A distillation column from Python: solve it, read its profile as numpy
arrays, change the reflux ratio and solve again from the answer, sweep it,
and draw the profile (in a notebook the pictures show inline).

    PYTHONPATH=$(qev --python-path) python3 column_profile.py [OUT_DIR]
"""

import os
import sys

import qev

HERE = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else "."

fs = qev.Flowsheet.from_file(os.path.join(HERE, "..", "columns", "benzene-toluene.json"))
solution = fs.solve()
print(solution)
if not solution:
    sys.exit(solution.code)

column = fs.columns["C1"]
print("stage   T (K)    x BENZENE  y BENZENE")
for stage, t, x, y in zip(column.stage, column.T, column.x[:, 0], column.y[:, 0]):
    print("%5d  %8.3f  %9.5f  %9.5f" % (stage, t, x, y))
print("distillate benzene fraction %.6f, reboiler duty %.6g W" % (fs["D.x.BENZENE"], column.reboiler_duty))

# A value the case fixes, changed; the solve starts from the last answer.
fs["C1.reflux_ratio"] = 3.0
print("reflux ratio 3:", fs.solve(), "distillate benzene fraction %.6f" % fs["D.x.BENZENE"])

# A sweep as columns of a table (pandas.DataFrame(sweep.columns) makes one).
sweep = fs.sweep("C1.reflux_ratio", 1.5, 3.0, 6, ["D.x.BENZENE", "C1.reboiler_duty"])
for r, x, q in zip(sweep["C1.reflux_ratio"], sweep["D.x.BENZENE"], sweep["C1.reboiler_duty"]):
    print("reflux %.2f: x_D %.6f, reboiler %.6g W" % (r, x, q))

fs.plot().save(os.path.join(out, "column-profile.svg"))
sweep.plot().save(os.path.join(out, "reflux-sweep.svg"))
print("wrote column-profile.svg and reflux-sweep.svg")
