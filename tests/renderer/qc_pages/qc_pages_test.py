"""The QC pages in a real browser: the single-render page and the catalogue index are loaded by
headless Chromium, and what it shows is checked against the JSON reports written in the same run.
  python3 qc_pages_test.py PROGRAM [KEEP_DIR]"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PROGRAM = None
WORK = None


def numbers(text):
    return [float("nan") if v == "nan" else float(v) for v in text.split()]


def shown(value, decimals=1):
    """A stored figure as the summary and the pages print it: rounded half away from zero."""
    scale = 10 ** decimals
    rounded = math.floor(abs(value) * scale + 0.5) / scale
    return "%.*f" % (decimals, math.copysign(rounded, value) if rounded else 0.0)


def close(a, b, tolerance=0.006):
    if a is None or b is None:
        return a is None and b is None
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return abs(a - b) <= tolerance


def setUpModule():
    subprocess.run(["bash", os.path.join(ROOT, "tools", "qc-pages", "make-example-pages.sh"), PROGRAM, WORK], check=True)


class SinglePageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(WORK, "demo.json")) as f:
            cls.report = json.load(f)["files"][0]
        cls.page = os.path.join(WORK, "demo.html")
        cls.probe, dom, cls.log = browser.probe(cls.page)
        cls.tree = browser.Tree(dom)
        # The page as shipped, without the probe: its own console must stay quiet too.
        _, cls.plain_log = browser.dump_dom(cls.page)

    def test_verdict_and_figures_agree_with_the_json_report(self):
        summary = self.report["summary"]
        self.assertEqual(self.tree.by_id("verdict").all_text().strip(), summary["verdict"])
        self.assertEqual(summary["verdict"], "APPLE QC PASS", "the demo is rendered with the delivery setting")
        figures = {e.attrs["data-figure"]: e.all_text() for e in self.tree.where("data-figure")}
        self.assertIn("%s %%" % shown(summary["end"]["ituMatchPercent"]), figures["ituMatch"])
        self.assertIn("furthest %s dB" % shown(summary["worst"]["downmixErrorDb"]), figures["downmixError"])
        self.assertIn("lowest %s" % shown(summary["worst"]["monoCompatibility"], 2), figures["monoCompatibility"])
        for which in ("input", "bed"):
            loudness = self.report["loudness"][which]
            self.assertIn("%s LUFS" % shown(loudness["integratedLufs"]), figures["loudness-" + which])
            self.assertIn("%s dBTP" % shown(loudness["truePeakDbtp"]), figures["truePeak-" + which])
        self.assertEqual(int(self.tree.by_id("worstSecond").attrs["data-second"]) in range(len(self.report["timeline"])), True)

    def test_every_plot_is_drawn_from_the_timeline_with_its_limits(self):
        timeline = self.report["timeline"]
        expected = {
            "shortTermLoudness": {"input": [s["shortTermLufs"]["input"] for s in timeline], "bed": [s["shortTermLufs"]["bed"] for s in timeline]},
            "ituMatch": {"ITU match": [s["worst"]["ituMatchPercent"] for s in timeline]},
            "downmixError": {"downmix error": [s["worst"]["downmixErrorDb"] for s in timeline]},
            "monoCompatibility": {"mono compatibility": [s["worst"]["monoCompatibility"] for s in timeline]},
            "clipping": {"loudest channel": [max(s["peakDbfs"].values()) for s in timeline]},
        }
        limits = {"downmixError": [3.0, -3.0], "monoCompatibility": [0.4], "clipping": [0.0]}
        plots = {e.attrs["data-plot"]: e for e in self.tree.where("data-plot")}
        self.assertEqual(set(plots), set(expected) | {"channelPeaks"})
        for name, series in expected.items():
            svg = plots[name]
            self.assertEqual(int(svg.attrs["data-count"]), len(timeline), name)
            drawn = {g.attrs["data-series"]: numbers(g.attrs["data-values"]) for g in svg.find_all(lambda e: "data-series" in e.attrs)}
            self.assertEqual(set(drawn), set(series), name)
            for label, values in series.items():
                self.assertTrue(all(close(a, b) for a, b in zip(drawn[label], values)) and len(drawn[label]) == len(values), name + " " + label)
                self.assertTrue(svg.find_all(lambda e: e.tag == "polyline"), name + ": no line drawn")
            drawn_limits = sorted(float(e.attrs["data-limit"]) for e in svg.find_all(lambda e: "data-limit" in e.attrs))
            self.assertEqual(drawn_limits, sorted(limits.get(name, [])), name)

    def test_every_time_axis_is_labelled_to_the_end_of_the_file(self):
        duration = self.report["lengthSamples"] / self.report["sampleRate"]
        self.assertEqual(duration, 20.0)
        for plot in self.tree.where("data-plot"):
            if plot.attrs["data-plot"] == "channelPeaks":
                continue
            ticks = [float(t.attrs["data-t"]) for t in plot.find_all(lambda e: e.attrs.get("class") == "tick")]
            self.assertEqual(ticks[0], 0.0, plot.attrs["data-plot"])
            self.assertEqual(ticks[-1], duration, plot.attrs["data-plot"])

    def test_input_loudness_stays_visible_on_top_of_the_bed(self):
        # The demo rendered for delivery keeps its loudness: the two lines run on top of each other.
        svg = self.tree.where("data-plot", "shortTermLoudness")[0]
        groups = svg.find_all(lambda e: "data-series" in e.attrs)
        self.assertEqual([g.attrs["data-series"] for g in groups], ["bed", "input"], "the input is drawn last, on top")
        lines = {g.attrs["data-series"]: g.find_all(lambda e: e.tag == "polyline")[0].attrs for g in groups}
        self.assertIn("stroke-dasharray", lines["input"], "a dashed input lets the bed show through")
        self.assertNotIn("stroke-dasharray", lines["bed"])

        def rgb(colour):
            return [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
        distance = math.dist(rgb(lines["input"]["stroke"]), rgb(lines["bed"]["stroke"]))
        self.assertGreater(distance, 150, "the two colours are told apart at a glance")

    def test_peak_chart_draws_and_labels_every_channel_that_is_not_silent(self):
        # The demo's heights sit near -70 to -78 dBFS, below the usual -60 dB floor.
        chart = self.tree.where("data-plot", "channelPeaks")[0]
        values = [v for g in self.tree.where("data-label") for v in numbers(g.attrs["data-values"]) if not math.isnan(v)]
        silent_below = -6.0206 * 24  # half a step of the 24-bit file
        audible = [v for v in values if v > silent_below]
        self.assertLess(min(audible), -75.0, "the example has quiet heights")
        grid = [float(t.all_text()) for t in chart.find_all(lambda e: e.attrs.get("class") == "grid")]
        self.assertLess(min(grid), min(audible), "the axis reaches below the quietest channel")
        bars = [r for g in self.tree.where("data-label") for r in g.find_all(lambda e: e.tag == "rect")]
        self.assertEqual(len(bars), len(audible))
        self.assertTrue(all(float(b.attrs["height"]) > 1.0 for b in bars), "every bar can be seen")
        labels = sorted(t.all_text() for t in chart.find_all(lambda e: e.attrs.get("class") == "value"))
        expected = sorted([shown(v) for v in audible] + ["silent"] * (len(values) - len(audible)))
        self.assertEqual(labels, expected)

    def test_names_the_renderer_version_and_the_render_time(self):
        with open(os.path.join(WORK, "demo.json")) as f:
            version = json.load(f)["version"]
        stamp = self.tree.by_id("renderedBy").all_text()
        self.assertIn("halvane-upmix " + version, stamp)
        rendered = self.report["renderedAt"]
        self.assertIn(rendered[:10] + " " + rendered[11:19], stamp)

    def test_peak_chart_has_a_bar_group_per_channel_with_peak_and_true_peak(self):
        summary = self.report["summary"]
        true_peaks = self.report["loudness"]["bed"]["truePeakDbtpPerChannel"]
        groups = self.tree.where("data-label")
        self.assertEqual([g.attrs["data-label"] for g in groups], summary["channels"])
        for g in groups:
            channel = g.attrs["data-label"]
            sample, true = numbers(g.attrs["data-values"])
            self.assertTrue(close(sample, summary["peakDbfs"][channel]), channel)
            if true_peaks[channel] is None:
                self.assertTrue(math.isnan(true), channel)
            else:
                self.assertTrue(close(true, true_peaks[channel]), channel)
        bars = [r for g in groups for r in g.find_all(lambda e: e.tag == "rect")]
        self.assertGreater(len(bars), len(groups), "most channels should show both bars")

    def test_settings_are_listed_by_name_with_their_ids(self):
        rows = {tr.attrs["data-setting"]: tr for tr in self.tree.by_id("settings").find_all(lambda e: "data-setting" in e.attrs)}
        self.assertEqual(list(rows), list(self.report["settings"]), "every setting, in the plug-in's order")
        for key, value in self.report["settings"].items():
            name = rows[key].find_all(lambda e: e.tag == "th")[0].all_text().strip()
            cells = [c.all_text().strip() for c in rows[key].find_all(lambda e: e.tag == "td")]
            self.assertEqual(name, self.report["parameterNames"][key], key)
            self.assertEqual(cells, [str(value), key], key)
        self.assertEqual(rows["lfeMode"].find_all(lambda e: e.tag == "th")[0].all_text().strip(), "LFE Mode")

    def test_reads_at_1280_pixels_without_scrolling_sideways_or_errors(self):
        self.assertLessEqual(self.probe["scrollWidth"], self.probe["clientWidth"])
        self.assertEqual(self.probe["errors"], [])
        self.assertEqual(browser.console_errors(self.plain_log), [])

    def test_content_needs_no_script_or_network(self):
        with open(self.page, encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn("<script", text)
        for reference in ("http://", "https://", "src=", "<link"):
            self.assertNotIn(reference, text)

    def test_screenshot_at_1280(self):
        png = os.path.join(WORK, "demo.png")
        browser.screenshot(self.page, png)
        self.assertEqual(browser.png_size(png), (1280, 900))
        self.assertGreater(os.path.getsize(png), 20000, "a blank page compresses to almost nothing")


class MixStemPageTest(unittest.TestCase):
    """A master from a mix's stems: its page lists every stem with its role, level and QC, and the
    stems' sum against the reference, as its JSON report does."""

    @classmethod
    def setUpClass(cls):
        folder = os.path.join(WORK, "mix")
        stems = os.path.join(folder, "song")
        os.makedirs(stems, exist_ok=True)
        for name, synth in (("LeadVox.wav", ["sine", "330"]), ("Bass.wav", ["sine", "55"]), ("Reverb.wav", ["pinknoise"])):
            subprocess.run(["sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", os.path.join(stems, name), "synth", "3"] + synth + ["vol", "0.05"],
                           check=True)
        reference = os.path.join(folder, "master.wav")
        subprocess.run(["sox", "-m"] + [os.path.join(stems, n) for n in ("Bass.wav", "LeadVox.wav", "Reverb.wav")] + [reference], check=True)
        subprocess.run([PROGRAM, "--quiet", "--mix-stems", stems, "--adm-profile", "atmos", "--reference", reference, "-o", os.path.join(folder, "atmos.wav"),
                        "--report", os.path.join(folder, "atmos.json"), "--report-html", os.path.join(folder, "atmos.html")], check=True, capture_output=True)
        with open(os.path.join(folder, "atmos.json")) as f:
            cls.report = json.load(f)["files"][0]
        cls.probe, dom, _ = browser.probe(os.path.join(folder, "atmos.html"))
        cls.tree = browser.Tree(dom)

    def test_lists_every_stem_with_its_role_level_and_qc(self):
        rows = self.tree.where("data-stem")
        self.assertEqual([r.attrs["data-stem"] for r in rows], [s["file"] for s in self.report["mixStems"]])
        for row, stem in zip(rows, self.report["mixStems"]):
            cells = [c.all_text().strip() for c in row.find_all(lambda e: e.tag == "td")]
            self.assertEqual(cells[1], stem["role"])
            self.assertEqual(cells[2], "objects and bed" if stem["objects"] else "bed")
            self.assertEqual(cells[3], shown(stem["peakDb"]))
            self.assertEqual(cells[4], "%s %%" % shown(stem["qcWorst"]["ituMatchPercent"]))
        self.assertEqual([s["role"] for s in self.report["mixStems"]], ["bass", "lead-vocal", "returns"])
        self.assertLessEqual(self.probe["scrollWidth"], self.probe["clientWidth"])

    def test_gives_the_stems_sum_against_the_reference(self):
        reference = self.report["reference"]
        text = self.tree.where("data-figure", "referenceResidual")[0].all_text()
        self.assertIn("null residual %s dB" % shown(reference["nullResidualDb"]), text)
        self.assertLess(reference["nullResidualDb"], -40.0, "the reference is the stems' own sum, rounded to 24 bits")
        self.assertFalse(reference["warning"])


class AdmMasterPageTest(unittest.TestCase):
    """A store master's page lists what the master holds, as its JSON report does."""

    @classmethod
    def setUpClass(cls):
        folder = os.path.join(WORK, "adm")
        os.makedirs(folder, exist_ok=True)
        master = os.path.join(folder, "master.wav")
        subprocess.run(["sox", "-R", "-n", "-r", "48000", "-b", "24", master, "synth", "3", "pinknoise", "vol", "0.2", "remix", "1", "1"], check=True)
        subprocess.run([PROGRAM, "--quiet", "--adm-profile", "atmos", "--stems", "--loudness-target", "-20", master, "-o", os.path.join(folder, "atmos.wav"),
                        "--report", os.path.join(folder, "atmos.json"), "--report-html", os.path.join(folder, "atmos.html")], check=True, capture_output=True)
        with open(os.path.join(folder, "atmos.json")) as f:
            cls.report = json.load(f)["files"][0]
        cls.probe, dom, _ = browser.probe(os.path.join(folder, "atmos.html"))
        cls.tree = browser.Tree(dom)

    def test_lists_every_object_with_its_tracks_and_the_profile(self):
        adm = self.report["adm"]
        rows = self.tree.where("data-object")
        self.assertEqual([r.attrs["data-object"] for r in rows], [o["id"] for o in adm["objects"]])
        for row, obj in zip(rows, adm["objects"]):
            cells = [c.all_text().strip() for c in row.find_all(lambda e: e.tag == "td")]
            self.assertEqual(cells[0], obj["name"])
            self.assertEqual(cells[2], ", ".join(str(t) for t in obj["tracks"]))
        self.assertEqual(self.tree.by_id("admProfile").all_text().strip(), adm["profile"])
        loudness = self.tree.where("data-figure", "programmeLoudness")[0].all_text()
        self.assertIn("%s LUFS" % shown(adm["programmeLoudness"]["integratedLufs"]), loudness)
        self.assertLessEqual(self.probe["scrollWidth"], self.probe["clientWidth"])

    def test_an_empty_bed_reads_empty_and_the_programme_carries_the_figures(self):
        # The stems play as objects, so the bed keeps only the LFE, which loudness does not weigh.
        loudness, programme = self.report["loudness"], self.report["adm"]["programmeLoudness"]
        self.assertIsNone(loudness["bed"]["integratedLufs"])
        self.assertTrue(loudness["bed"]["empty"])
        self.assertFalse(loudness["input"]["empty"])
        self.assertIsNone(loudness["changeLu"], "the bed against the input has no figure")
        figures = {e.attrs["data-figure"]: e.all_text() for e in self.tree.where("data-figure")}
        self.assertNotIn("-inf", self.tree.by_id("figures").all_text())
        self.assertIn("empty (its content plays as objects)", figures["loudness-bed"])
        self.assertIn("%s LUFS" % shown(programme["integratedLufs"]), figures["loudness-programme"])
        self.assertIn("%s dBTP" % shown(programme["truePeakDbtp"]), figures["truePeak-programme"])
        change = programme["changeLu"]
        self.assertIn(("+" if change >= 0 else "") + shown(change) + " LU (programme against input", figures["loudnessChange"])

    def test_the_loudness_plot_draws_the_programme_as_normalised(self):
        svg = self.tree.where("data-plot", "shortTermLoudness")[0]
        drawn = {g.attrs["data-series"]: numbers(g.attrs["data-values"]) for g in svg.find_all(lambda e: "data-series" in e.attrs)}
        self.assertEqual(set(drawn), {"programme", "input"}, "an empty bed has no line")
        timeline = self.report["timeline"]
        self.assertTrue(all(close(a, s["shortTermLufs"]["programme"]) for a, s in zip(drawn["programme"], timeline)))
        self.assertEqual(len(drawn["programme"]), len(timeline))
        target = self.report["normalisation"]["targetLufs"]
        self.assertAlmostEqual(self.report["adm"]["programmeLoudness"]["integratedLufs"], target, delta=0.05)
        # Steady noise: once the 3 s window is full, each second reads near the target it was brought to.
        settled = drawn["programme"][2:]
        self.assertTrue(settled and all(abs(v - target) < 1.5 for v in settled), settled)
        limits = [float(e.attrs["data-limit"]) for e in svg.find_all(lambda e: "data-limit" in e.attrs)]
        self.assertEqual(limits, [target])

    def test_says_beside_the_verdict_that_the_store_checks_passed(self):
        self.assertEqual(self.report["storeChecks"], {"passed": True, "failed": []})
        badge = self.tree.by_id("storeChecks")
        self.assertEqual(badge.all_text().strip(), "store checks: passed")
        self.assertIs(badge.parent, self.tree.by_id("verdict").parent, "in the verdict's line")
        self.assertIn("passed", self.tree.by_id("storeChecksDetail").all_text())

    def test_true_peaks_cover_every_track_of_the_master(self):
        per_track = self.report["adm"]["programmeLoudness"]["truePeakDbtpPerChannel"]
        channels = self.report["summary"]["channels"]
        self.assertEqual(list(per_track), channels)
        self.assertEqual(len(channels), 16)
        self.assertAlmostEqual(max(v for v in per_track.values() if v is not None),
                               self.report["adm"]["programmeLoudness"]["truePeakDbtp"], delta=0.006)
        for g in self.tree.where("data-label"):
            sample, true = numbers(g.attrs["data-values"])
            expected = per_track[g.attrs["data-label"]]
            self.assertTrue(math.isnan(true) if expected is None else close(true, expected), g.attrs["data-label"])


class CatalogueIndexTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(WORK, "catalogue.json")) as f:
            cls.catalogue = json.load(f)
        cls.page = os.path.join(WORK, "catalogue.html")
        # Column 3 is the bed's loudness: the probe clicks it twice.
        cls.probe, _, cls.log = browser.probe(cls.page, click_column=3)
        # The rows as written, before the probe's clicks sorted them.
        dom, cls.plain_log = browser.dump_dom(cls.page)
        cls.tree = browser.Tree(dom)
        cls.rows = cls.tree.by_id("jobs").find_all(lambda e: e.tag == "tr" and e.parent.tag == "tbody")

    def test_counts_per_verdict_agree_with_the_json_report(self):
        counts = {e.attrs["data-verdict"]: int(e.attrs["data-count"]) for e in self.tree.where("data-verdict")}
        c = self.catalogue
        self.assertEqual(counts["failed"], c["failed"])
        self.assertEqual(counts["notrun"], len(c["notRun"]))
        self.assertEqual(counts["warn"], len(c["qcWarnings"]))
        self.assertEqual(counts["pass"], c["jobs"] - c["failed"] - len(c["qcWarnings"]))
        self.assertEqual(len(self.rows), c["jobs"] + len(c["notRun"]))
        self.assertEqual(sorted(counts.values()), [1, 1, 1, 2], "the example has one failure, one not run, one warning and two passes")

    def test_failures_come_first_and_rows_match_each_jobs_report(self):
        ranks = {"failed": 0, "notrun": 1, "warn": 2, "pass": 3}
        order = [ranks[r.attrs["class"]] for r in self.rows]
        self.assertEqual(order, sorted(order))
        for row in self.rows:
            cells = row.find_all(lambda e: e.tag == "td")
            links = row.find_all(lambda e: e.tag == "a")
            if row.attrs["class"] in ("pass", "warn"):
                output = links[0].all_text().strip()
                with open(output + ".json") as f:
                    report = json.load(f)["report"]
                bed = report["loudness"]["bed"]
                self.assertTrue(close(float(cells[3].attrs["data-v"]), bed["integratedLufs"], 0.06), output)
                self.assertTrue(close(float(cells[4].attrs["data-v"]), bed["truePeakDbtp"], 0.06), output)
                self.assertEqual(cells[0].all_text().strip(), report["summary"]["verdict"])
                self.assertIn(int(cells[5].attrs["data-v"]), range(len(report["timeline"])))
            if links:
                target = os.path.join(WORK, links[0].attrs["href"])
                self.assertTrue(os.path.isfile(target), target)
        failed = [r for r in self.rows if r.attrs["class"] == "failed"]
        self.assertIn("missing.wav", failed[0].all_text())

    def test_a_job_page_agrees_with_its_sidecar(self):
        row = next(r for r in self.rows if r.attrs["class"] == "warn")
        link = row.find_all(lambda e: e.tag == "a")[0]
        with open(link.all_text().strip() + ".json") as f:
            report = json.load(f)["report"]
        probe, dom, _ = browser.probe(os.path.join(WORK, link.attrs["href"]))
        tree = browser.Tree(dom)
        self.assertEqual(tree.by_id("verdict").all_text().strip(), report["summary"]["verdict"])
        self.assertEqual(len(tree.where("data-plot")), 6)
        self.assertLessEqual(probe["scrollWidth"], probe["clientWidth"])
        # The seconds beyond a limit are marked on that plot; this job's wide master fails some.
        timeline = report["timeline"]
        expected = {
            "downmixError": [s["second"] for s in timeline if abs(s["worst"]["downmixErrorDb"]) >= 3.0],
            "monoCompatibility": [s["second"] for s in timeline if s["worst"]["monoCompatibility"] <= 0.4],
        }
        self.assertTrue(expected["downmixError"] or expected["monoCompatibility"])
        for plot, seconds in expected.items():
            svg = tree.where("data-plot", plot)[0]
            marked = [int(e.attrs["data-second"]) for e in svg.find_all(lambda e: "data-second" in e.attrs)]
            self.assertEqual(marked, seconds, plot)

    def test_sorts_by_a_column_both_ways(self):
        def key(v):
            return math.inf if v in ("", None) else float(v)
        ascending = [key(v) for v in self.probe["sortedAscending"]]
        descending = [key(v) for v in self.probe["sortedDescending"]]
        self.assertEqual(ascending, sorted(ascending))
        self.assertEqual(descending, sorted(descending, reverse=True))
        self.assertEqual(len(ascending), len(self.rows))

    def test_reads_at_1280_pixels_without_scrolling_sideways_or_errors(self):
        self.assertLessEqual(self.probe["scrollWidth"], self.probe["clientWidth"])
        self.assertEqual(self.probe["errors"], [])
        self.assertEqual(browser.console_errors(self.plain_log), [])

    def test_screenshot_at_1280(self):
        png = os.path.join(WORK, "catalogue.png")
        browser.screenshot(self.page, png)
        self.assertEqual(browser.png_size(png), (1280, 900))
        self.assertGreater(os.path.getsize(png), 10000)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv[1])
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    WORK = os.path.abspath(keep) if keep else tempfile.mkdtemp(prefix="qc-pages-")
    try:
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    finally:
        if not keep:
            shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)
