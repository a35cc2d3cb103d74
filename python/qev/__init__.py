"""qev: the flowsheet engine from Python.

    import qev
    fs = qev.Flowsheet.from_file("drum-recycle.json")   # or from_dict({...})
    fs.solve()
    fs.streams["GAS"].T                 # K
    fs.streams["GAS"].x                 # mole fractions, a numpy array
    fs["DRUM.duty"]                     # any value by name (W)
    fs["DRUM.T"] = 250.0                # a value the case fixes; the next
    fs.solve()                          # solve starts from the last answer
    table = fs.sweep("DRUM.T", 230, 260, 6, ["GAS.flow", "DRUM.duty"])
    table.plot()                        # SVG, shown inline in a notebook

Every answer is the one `qev solve --json` gives for the same case. Faults
are exceptions carrying the command's exit code as ``code``: InputError
(2, a fault of the case or of a name; the message names the field),
NotConverged (1, no verified answer to read from), EngineError (3, the model
library or the component table cannot be used). A solve that does not
converge is no exception: its Solution says so (``bool(solution)`` is False).
Units of measure: K, Pa, kmol/s, J/kmol, W.
"""

import html as _html
import json as _json

from ._qev import EngineError, InputError, NotConverged, __version__  # noqa: F401
from ._qev import Engine as _Engine

__all__ = ["Flowsheet", "SVG", "Sweep", "InputError", "NotConverged", "EngineError", "__version__"]


class SVG:
    """An SVG picture; shown inline by Jupyter, written out by save()."""

    def __init__(self, data):
        self.data = data

    def _repr_svg_(self):
        return self.data

    def save(self, path):
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.data)

    def __str__(self):
        return self.data


class Sweep:
    """A sweep of one value: columns ready for a table.

    ``columns`` maps each name (the swept value first, then the outputs,
    then ``converged``, ``phase``, ``iterations``) to its column; numbers are
    numpy arrays (NaN where a point failed). ``pandas.DataFrame(s.columns)``
    is the table; ``units`` gives each column's unit of measure.
    """

    def __init__(self, raw):
        self._raw = raw
        self.swept = raw.swept
        self.columns = {raw.swept: raw.values}
        self.units = {raw.swept: raw.swept_unit}
        for name, unit, column in zip(raw.names, raw.units, raw.columns):
            self.columns[name] = column
            self.units[name] = unit
        self.columns["converged"] = list(raw.converged)
        self.columns["phase"] = list(raw.phase)
        self.columns["iterations"] = list(raw.iterations)
        self.messages = list(raw.messages)

    def __getitem__(self, name):
        return self.columns[name]

    def __len__(self):
        return len(self._raw.values)

    def to_dict(self):
        return dict(self.columns)

    def plot(self):
        """Each output against the swept value, as SVG."""
        return SVG(self._raw.svg())

    def _repr_html_(self):
        """The table (a notebook shows it); plot() draws it."""
        head = "".join("<th>%s</th>" % _html.escape(n + (" (%s)" % self.units[n] if self.units.get(n) else ""))
                       for n in self.columns)
        rows = []
        for i in range(len(self)):
            cells = []
            for column in self.columns.values():
                v = column[i]
                cells.append("<td>%s</td>" % _html.escape("%.6g" % v if isinstance(v, float) else str(v)))
            rows.append("<tr>%s</tr>" % "".join(cells))
        return "<table><tr>%s</tr>%s</table>" % (head, "".join(rows))


class Flowsheet:
    """A flowsheet (or a single flash) of the engine, built from a case."""

    def __init__(self, engine):
        self._e = engine

    @classmethod
    def from_file(cls, path):
        """A case file: a flowsheet, a single flash, or a case to optimise."""
        return cls(_Engine.from_file(str(path)))

    @classmethod
    def from_dict(cls, case, name="case"):
        """A case as a Python dict in the case-file format."""
        return cls(_Engine.from_text(_json.dumps(case), name))

    @classmethod
    def from_json(cls, text, name="case"):
        return cls(_Engine.from_text(text, name))

    def solve(self, block=None):
        """Solves the case (after a set(), from the last answer); block
        "two-phase" or "general" puts every flash-type unit on that block."""
        return self._e.solve(block or "")

    @property
    def solution(self):
        return self._e.solution

    def set(self, name, value):
        """A value the case fixes (the names of `qev sweep --vary`)."""
        self._e.set(name, float(value))

    def value(self, name):
        """A number of the last answer (the names of `qev sweep --output`)."""
        return self._e.value(name)

    def values(self):
        return self._e.values()

    def __getitem__(self, name):
        return self._e.value(name)

    def __setitem__(self, name, value):
        self.set(name, value)

    @property
    def components(self):
        return list(self._e.components)

    @property
    def streams(self):
        """The last answer's streams by name (empty when it failed)."""
        return {s.name: s for s in self._e.streams()}

    @property
    def units(self):
        return {u.name: u for u in self._e.units()}

    @property
    def columns(self):
        """The columns' stage profiles by name: arrays over the stages."""
        return {c.name: c for c in self._e.columns()}

    def to_dict(self):
        """The last answer as `qev solve --json` writes it."""
        return _json.loads(self._e.to_json())

    def case_dict(self):
        """The case as it stands, every set() applied."""
        return _json.loads(self._e.case_json())

    def sweep(self, name, start, stop, steps, outputs=None):
        """The value `name` from start to stop in `steps` intervals, each
        point from the one before; outputs by name (None: every number)."""
        return Sweep(self._e.sweep(name, float(start), float(stop), int(steps), list(outputs or [])))

    def envelope(self):
        """The phase envelope of the feed: bubble_T, bubble_P, dew_T, dew_P
        (numpy arrays, each side from 1 bar up to the critical point),
        critical_point, cricondentherm, cricondenbar (found, T, P), partial
        and why (where the trace stopped short)."""
        return self._e.envelope()

    def optimise(self):
        """The case's "optimisation" object, from a converged base case; the
        flowsheet then holds the optimum."""
        return self._e.optimise()

    def spy(self):
        """The sparsity pattern of the equation system, as SVG."""
        return SVG(self._e.spy_svg())

    def plot(self):
        """The columns' profiles (temperature, x and y by stage), as SVG."""
        return SVG(self._e.column_plot_svg())

    def __repr__(self):
        s = self._e.solution
        state = "not solved" if s.iterations == 0 and not s.converged and not s.message else repr(s)
        return "<qev.Flowsheet of %s: %s>" % (", ".join(self.components), state)
