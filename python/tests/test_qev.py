"""The Python module against the command: the same bundled cases give the
answers `qev solve --json` and `qev optimise --json` write, arrays have the
shapes of the case, faults are exceptions with the command's codes.

Run by CTest (python_module); by hand, from the build tree:
    PYTHONPATH=$(bin/qev --python-path) /usr/bin/python3 -m pytest ../python/tests
with QEV_COMMAND naming the qev command and QEV_EXAMPLES the examples folder.
"""

import json
import math
import os
import subprocess

import numpy as np
import pytest

import qev

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.environ.get("QEV_EXAMPLES", os.path.join(HERE, "..", "..", "examples"))
COMMAND = os.environ.get("QEV_COMMAND", "qev")


def example(name):
    return os.path.join(EXAMPLES, name)


def command(*args):
    run = subprocess.run([COMMAND, *args], capture_output=True, text=True, check=False)
    return run.returncode, run.stdout, run.stderr


def close(a, b):
    return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)


@pytest.mark.parametrize("case", ["flowsheets/drum-recycle.json", "columns/benzene-toluene.json",
                                  "flowsheets/purity-spec.json"])
def test_solves_as_the_command_does(case):
    fs = qev.Flowsheet.from_file(example(case))
    s = fs.solve()
    assert s and s.code == 0 and not s.warm
    status, out, err = command("solve", example(case), "--json")
    assert status == 0, err
    want = json.loads(out)
    got = fs.to_dict()
    assert got["iterations"] == want["iterations"] == s.iterations
    assert len(fs.streams) == len(want["streams"])
    for w in want["streams"]:
        st = fs.streams[w["name"]]
        assert close(st.T, w["T"]) and close(st.P, w["P"]) and close(st.flow, w["flow"])
        assert isinstance(st.x, np.ndarray) and st.x.shape == (len(fs.components),)
        assert np.allclose(st.x, w["mole_fractions"], rtol=1e-9, atol=1e-15)
        assert close(fs[w["name"] + ".T"], w["T"])
    for w in want["units"]:
        u = fs.units[w["name"]]
        for k, v in w.items():
            if isinstance(v, float):
                assert close(getattr(u, k), v), (w["name"], k)
    for w in want.get("columns", []):
        col = fs.columns[w["name"]]
        n = len(w["stages"])
        assert col.T.shape == (n,) and col.x.shape == (n, len(fs.components))
        assert np.allclose(col.T, [g["T"] for g in w["stages"]], rtol=1e-9)
        assert np.allclose(col.y, [g["y"] for g in w["stages"]], rtol=1e-9, atol=1e-15)
        assert close(col.reboiler_duty, w["reboiler_duty"])


def test_single_flash_as_the_command_does():
    fs = qev.Flowsheet.from_file(example("demo.json"))
    assert fs.solve()
    status, out, err = command("solve", example("demo.json"), "--json")
    assert status == 0, err
    want = json.loads(out)
    for k in ("T", "P", "VF", "duty"):
        assert close(fs[k], want[k])
    assert np.allclose(fs.streams["VAPOUR"].x, want["y"], rtol=1e-9, atol=1e-15)
    assert fs.to_dict()["verification"] == want["verification"]


@pytest.mark.parametrize("case", ["optimisation/least-cooling-for-methane-purity.json",
                                  "optimisation/least-reboiler-duty-for-two-purities.json"])
def test_optimises_as_the_command_does(case):
    fs = qev.Flowsheet.from_file(example(case))
    o = fs.optimise()
    status, out, err = command("optimise", example(case), "--json")
    assert status == 0, err
    want = json.loads(out)
    assert o.optimal and o.status == want["status"] and o.verified
    assert math.isclose(o.objective, want["objective"], rel_tol=1e-9)
    assert [d.name for d in o.decisions] == [d["name"] for d in want["decisions"]]
    for d, w in zip(o.decisions, want["decisions"]):
        assert math.isclose(d.value, w["value"], rel_tol=1e-9, abs_tol=1e-9)
        assert d.activity == w["activity"]
    assert fs.solution.converged and fs.values()


def test_set_and_solve_warm_lands_on_the_fresh_answer():
    fs = qev.Flowsheet.from_file(example("columns/benzene-toluene.json"))
    assert fs.solve()
    before = fs["D.x.BENZENE"]
    fs["C1.reflux_ratio"] = 3.0
    s = fs.solve()
    assert s and s.warm
    fresh = qev.Flowsheet.from_dict(fs.case_dict())
    assert fresh.solve()
    assert fresh["D.x.BENZENE"] != before
    assert math.isclose(fs["D.x.BENZENE"], fresh["D.x.BENZENE"], rel_tol=1e-8)


def test_a_flowsheet_built_from_a_dict():
    case = {
        "components": ["METHANE", "PROPANE"],
        "thermo": {"model": "peng-robinson"},
        "units": [
            {"name": "FEED", "type": "feed", "outlet": "F", "flows": [0.7, 0.3], "T": 300.0, "P": 3.0e6},
            {"name": "DRUM", "type": "flash", "inlet": "F", "vapour": "GAS", "liquid": "LIQ", "T": 230.0, "P": 2.5e6},
        ],
    }
    fs = qev.Flowsheet.from_dict(case)
    assert fs.solve()
    gas, liq = fs.streams["GAS"], fs.streams["LIQ"]
    # The component balance over the drum, from the streams alone.
    assert np.allclose(gas.flows + liq.flows, [0.7, 0.3], rtol=1e-9)
    assert gas.x[0] > liq.x[0]
    assert fs.case_dict() == case


def test_sweep_gives_the_commands_points_as_columns():
    fs = qev.Flowsheet.from_file(example("flowsheets/drum-recycle.json"))
    sw = fs.sweep("DRUM.T", 230, 260, 3, ["GAS.flow", "DRUM.duty"])
    assert list(sw.columns) == ["DRUM.T", "GAS.flow", "DRUM.duty", "converged", "phase", "iterations"]
    assert len(sw) == 4 and sw.units["DRUM.duty"] == "W"
    status, out, err = command("sweep", example("flowsheets/drum-recycle.json"), "--vary", "DRUM.T=230:260:3",
                               "--output", "GAS.flow,DRUM.duty", "--json")
    assert status == 0, err
    points = json.loads(out)["points"]
    assert np.allclose(sw["GAS.flow"], [p["outputs"]["GAS.flow"] for p in points], rtol=1e-9)
    assert sw["phase"] == [p["phase"] if isinstance(p["phase"], str) else "two-phase (every unit)" for p in points]
    assert "<svg" in sw.plot()._repr_svg_()
    table = sw._repr_html_()
    assert table.count("<tr>") == 5 and "GAS.flow (kmol/s)" in table


def test_envelope_gives_the_commands_curve():
    env = qev.Flowsheet.from_file(example("natural-gas-tp.json")).envelope()
    status, out, err = command("envelope", example("natural-gas-tp.json"), "--json")
    assert status == 0, err
    want = json.loads(out)
    assert env.partial == want["partial"] is False
    for side, curve in (("bubble", want["curves"][0]), ("dew", want["curves"][1])):
        assert np.allclose(getattr(env, side + "_T"), [p["T"] for p in curve["points"]], rtol=1e-12)
        assert np.allclose(getattr(env, side + "_P"), [p["P"] for p in curve["points"]], rtol=1e-12)
        assert list(getattr(env, side + "_stable")) == [p["stable"] for p in curve["points"]]
    for name in ("critical_point", "cricondentherm", "cricondenbar"):
        got = getattr(env, name)
        assert got.found and close(got.T, want[name]["T"]) and close(got.P, want[name]["P"])


def test_pictures_are_svg():
    fs = qev.Flowsheet.from_file(example("columns/benzene-toluene.json"))
    assert "<svg" in fs.spy()._repr_svg_()
    with pytest.raises(qev.NotConverged):
        fs.plot()
    fs.solve()
    assert "x BENZENE" in fs.plot()._repr_svg_()


@pytest.mark.parametrize("build, exception, code, where", [
    (lambda: qev.Flowsheet.from_dict({"components": ["METHANE"], "thermo": {"model": "ideal"}, "units": [
        {"name": "F", "type": "feed", "outlet": "S", "flows": [1.0], "T": -3, "P": 1e6}]}),
     qev.InputError, 2, "units[0].T"),
    (lambda: qev.Flowsheet.from_file(example("no-such-case.json")), qev.InputError, 2, "no-such-case.json"),
    (lambda: qev.Flowsheet.from_file(example("flowsheets/drum-recycle.json")).set("NOPE.T", 1), qev.InputError, 2,
     "NOPE"),
    (lambda: qev.Flowsheet.from_file(example("flowsheets/drum-recycle.json")).value("GAS.T"), qev.InputError, 2,
     "solve"),
    (lambda: qev.Flowsheet.from_file(example("flowsheets/drum-recycle.json")).solve(block="sideways"),
     qev.InputError, 2, "block"),
])
def test_faults_carry_the_commands_codes(build, exception, code, where):
    with pytest.raises(exception) as e:
        build()
    assert e.value.code == code
    assert where in str(e.value)


def test_a_failed_solve_is_no_exception():
    with open(example("flowsheets/drum-recycle.json"), encoding="utf-8") as f:
        case = json.load(f)
    case["solver"] = {"max_iterations": 1}
    fs = qev.Flowsheet.from_dict(case)
    s = fs.solve()
    assert not s and s.code == 1 and s.message
    assert fs.streams == {}
    with pytest.raises(qev.NotConverged):
        fs["GAS.T"]


def test_the_command_names_the_package_folder():
    status, out, err = command("--python-path")
    assert status == 0, err
    assert os.path.samefile(out.strip(), os.path.dirname(os.path.dirname(qev.__file__)))
