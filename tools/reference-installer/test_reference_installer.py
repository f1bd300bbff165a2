"""Tests of the reference installer scripts, run as the launcher runs them: a separate Python
with "-u", the port folder as current folder, output read line by line."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = "##vesk "


class Tree(unittest.TestCase):
    """A temporary installation: <root>/port/{scripts,version.txt,build/work}."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vorrin_reference_")
        self.port = os.path.join(self.root, "port")
        self.scripts = os.path.join(self.port, "scripts")
        self.build = os.path.join(self.port, "build")
        self.work = os.path.join(self.build, "work")
        os.makedirs(os.path.join(self.scripts, "payload"))
        os.makedirs(self.work)
        for name in ("find_inputs.py", "install.py"):
            shutil.copy(os.path.join(HERE, name), self.scripts)
        self.payload = b"MZ stand-in game\0\1\2"
        self.write("scripts/payload/vorrin_native.exe", self.payload)
        self.write("version.txt", b"1.2.3\r\nnotes\r\n")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def write(self, relative, data):
        path = os.path.join(self.port, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def env(self, **extra):
        env = dict(os.environ, PYTHONIOENCODING="utf-8", PYTHONUNBUFFERED="1", PYTHONUTF8="1",
                   REFERENCE_INSTALL_DELAY="0")
        env.pop("REFERENCE_INSTALL_FAIL", None)
        env.update(extra)
        return env

    def command(self, script, *args):
        return [sys.executable, "-u", os.path.join(self.scripts, script)] + list(args)

    def run_script(self, script, *args, **env):
        done = subprocess.run(self.command(script, *args), cwd=self.port, env=self.env(**env),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        return done.returncode, done.stdout.decode("utf-8").splitlines()

    def install(self, *args, **env):
        code, lines = self.run_script("install.py", "--no-gui", "--progress-json", *args, **env)
        events = [json.loads(line[len(PREFIX):]) for line in lines if line.startswith(PREFIX)]
        return code, events, [line for line in lines if not line.startswith(PREFIX)]

    def dump(self, name="dump", main="main.elf"):
        folder = os.path.join(self.root, name)
        os.makedirs(os.path.join(folder, "romfs"))
        os.makedirs(os.path.join(folder, "exefs"))
        with open(os.path.join(folder, "exefs", main), "wb") as f:
            f.write(b"\x7fELF program")
        return folder

    def path(self, relative):
        return os.path.join(self.port, relative)

    def assert_installed(self):
        with open(self.path("build/work/vorrin_native.exe"), "rb") as f:
            self.assertEqual(f.read(), self.payload)
        self.assertTrue(os.path.isfile(self.path("build/work/vorrin_game.dll")))
        with open(self.path("build/install_state.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["version"], "1.2.3")
        self.assertFalse(os.path.exists(self.path("build/state.json")))


class FindInputs(Tree):
    def test_best_of_each_kind_as_one_json_document(self):
        downloads = os.path.join(self.root, "home", "Downloads")
        deep = os.path.join(downloads, "games", "vorrin")
        os.makedirs(os.path.join(deep, "firmware"))
        os.makedirs(os.path.join(deep, "my dump", "exefs"))
        os.makedirs(os.path.join(deep, "my dump", "romfs"))
        files = {"Vorrin Base.pkg": 1, "Vorrin Update v4.pkg": 1, "other.keys": 3,
                 "prod.keys": 2, "title.keys": 1}
        for name, age in files.items():
            path = os.path.join(deep, name)
            with open(path, "w") as f:
                f.write("x")
            os.utime(path, (1000000 * age, 1000000 * age))
        code, lines = self.run_script("find_inputs.py", "--json", VESK_SEARCH_ROOTS=downloads)
        self.assertEqual(code, 0)
        # The whole output is the document: nothing before or after it.
        result = json.loads("\n".join(lines))
        best = result["best"]
        self.assertEqual(best["base"], os.path.join(deep, "Vorrin Base.pkg"))
        self.assertEqual(best["update"], os.path.join(deep, "Vorrin Update v4.pkg"))
        self.assertEqual(best["prod_keys"], os.path.join(deep, "prod.keys"))
        self.assertEqual(best["firmware"], os.path.join(deep, "firmware"))
        self.assertEqual(best["dump"], os.path.join(deep, "my dump"))

    def test_nothing_found_is_still_a_search(self):
        code, lines = self.run_script("find_inputs.py", "--json",
                                      VESK_SEARCH_ROOTS=os.path.join(self.root, "nowhere"))
        self.assertEqual(code, 0)
        self.assertEqual(json.loads("\n".join(lines))["best"], {})


class Install(Tree):
    def test_dump_install_events_and_files(self):
        code, events, plain = self.install("--dump", self.dump(), "--firmware", self.root)
        self.assertEqual(code, 0, plain)
        self.assertEqual(events[0]["ev"], "plan")
        ids = [step["id"] for step in events[0]["steps"]]
        self.assertTrue(all(step["est_s"] >= 1 for step in events[0]["steps"]))
        steps = [(e["id"], e["state"]) for e in events if e["ev"] == "step"]
        self.assertEqual(steps, [(i, s) for i in ids for s in ("start", "done")])
        progress = [e for e in events if e["ev"] == "progress"]
        self.assertTrue(progress and all(0 < e["done"] <= e["total"] for e in progress))
        self.assertEqual(events[-1], {"ev": "done", "ok": True, "msg": "Installed."})
        self.assertIn("Installed.", plain)
        self.assert_installed()
        self.assertFalse(os.path.exists(self.path("build/binaries")))

    def test_dump_with_the_consoles_own_executable_is_converted(self):
        code, _, plain = self.install("--dump", self.dump(main="main"))
        self.assertEqual(code, 0, plain)
        self.assert_installed()
        converted = os.listdir(self.path("build/binaries"))
        self.assertEqual(len(converted), 1)
        with open(os.path.join(self.path("build/binaries"), converted[0], "main.elf"), "rb") as f:
            self.assertEqual(f.read(), b"\x7fELF program")

    def package(self, name, members):
        path = os.path.join(self.root, name)
        with zipfile.ZipFile(path, "w") as z:
            for member, data in members.items():
                z.writestr(member, data)
        return path

    def test_packages_are_unpacked_update_over_base(self):
        base = self.package("base.pkg", {"exefs/main.elf": "base", "romfs/a.bin": "a"})
        update = self.package("update.pkg", {"exefs/main.elf": "update"})
        keys = self.write("keys/prod.keys", b"header_key = 00112233\n")
        code, _, plain = self.install("--base", base, "--update", update, "--keys", keys)
        self.assertEqual(code, 0, plain)
        self.assert_installed()
        with open(self.path("build/dump/exefs/main.elf")) as f:
            self.assertEqual(f.read(), "update")
        self.assertTrue(os.path.isfile(self.path("build/dump/romfs/a.bin")))

    def test_failures_report_an_error_and_leave_the_install_unfinished(self):
        keys = self.write("keys/prod.keys", b"header_key = 00\n")
        empty_keys = self.write("keys/empty.keys", b"# nothing here\n")
        not_a_dump = os.path.join(self.root, "plain")
        os.makedirs(not_a_dump)
        evil = self.package("evil.pkg", {"exefs/main.elf": "x", "../../outside.txt": "x"})
        rows = [
            ("not a dump", ["--dump", not_a_dump], {}, "check"),
            ("keys without keys", ["--base", self.package("b.pkg", {"exefs/main.elf": "x"}),
                                   "--keys", empty_keys], {}, "check"),
            ("package that is no archive", ["--base", keys, "--keys", keys], {}, "check"),
            ("missing firmware", ["--dump", self.dump("d1"), "--firmware",
                                  os.path.join(self.root, "no firmware")], {}, "check"),
            ("member outside its folder", ["--base", evil, "--keys", keys], {}, "unpack"),
            ("asked to fail", ["--dump", self.dump("d2")], {"REFERENCE_INSTALL_FAIL": "build"},
             "build"),
        ]
        for name, args, env, failed_step in rows:
            with self.subTest(name):
                code, events, _ = self.install(*args, **env)
                self.assertEqual(code, 1)
                errors = [e for e in events if e["ev"] == "error"]
                self.assertEqual(len(errors), 1)
                self.assertTrue(errors[0]["msg"] and errors[0]["hint"])
                self.assertIn({"ev": "step", "id": failed_step, "state": "fail",
                               "msg": errors[0]["msg"]}, events)
                self.assertEqual(events[-1]["ev"], "done")
                self.assertFalse(events[-1]["ok"])
                self.assertTrue(os.path.isfile(self.path("build/state.json")))
                self.assertFalse(os.path.exists(self.path("build/install_state.json")))
        self.assertFalse(os.path.exists(os.path.join(self.root, "outside.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.port, "outside.txt")))

    def test_missing_payload_fails_the_build_step(self):
        os.remove(self.path("scripts/payload/vorrin_native.exe"))
        code, events, _ = self.install("--dump", self.dump())
        self.assertEqual(code, 1)
        self.assertIn(("build", "fail"), [(e.get("id"), e.get("state")) for e in events])

    def test_no_inputs(self):
        code, events, _ = self.install()
        self.assertEqual(code, 2)
        self.assertEqual([e["ev"] for e in events], ["error", "done"])

    def test_without_progress_json_only_plain_lines(self):
        code, lines = self.run_script("install.py", "--no-gui", "--dump", self.dump())
        self.assertEqual(code, 0)
        self.assertFalse([line for line in lines if line.startswith("##vesk")])
        self.assertIn("Installed.", lines)

    def test_stopped_install_goes_on_where_it_was(self):
        dump = self.dump()
        process = subprocess.Popen(
            self.command("install.py", "--no-gui", "--progress-json", "--dump", dump),
            cwd=self.port, env=self.env(REFERENCE_INSTALL_DELAY="0.05"),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            for raw in process.stdout:
                line = raw.decode("utf-8").rstrip("\r\n")
                if line.startswith(PREFIX):
                    event = json.loads(line[len(PREFIX):])
                    if event == {"ev": "step", "id": "convert", "state": "start",
                                 "msg": "Converting the game's program"}:
                        break
            process.kill()
        finally:
            process.wait(timeout=30)
            process.stdout.close()
        with open(self.path("build/state.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["done"], ["check", "unpack"])
        self.assertFalse(os.path.exists(self.path("build/install_state.json")))

        code, events, plain = self.install("--dump", dump)
        self.assertEqual(code, 0, plain)
        states = {e["id"]: e["state"] for e in events if e["ev"] == "step" and e["state"] != "start"}
        self.assertEqual(states, {"check": "skip", "unpack": "skip", "convert": "done",
                                  "build": "done", "finish": "done"})
        self.assert_installed()

    def test_other_inputs_start_over(self):
        self.install("--dump", self.dump("first"), REFERENCE_INSTALL_FAIL="build")
        code, events, _ = self.install("--dump", self.dump("second"))
        self.assertEqual(code, 0)
        self.assertNotIn("skip", [e.get("state") for e in events])


if __name__ == "__main__":
    unittest.main()
