"""Reference installer: keeps the installer's contract with the launcher without building a game.

  install.py --no-gui --progress-json (--dump FOLDER | --base FILE [--update FILE] --keys FILE)
             [--firmware PATH]

With --progress-json every event is one line "##vesk " + a JSON object: "plan" (the steps with
their estimated seconds), "step" (start, done or fail), "progress" (done of total), "error" (msg
and hint) and "done" (ok and msg). Other lines are plain progress text.

What it leaves when it succeeds (folders of the installation this script lies in,
<port>/scripts): vorrin_native.exe (the program in payload/ beside this script) and
vorrin_game.dll in build/work; build/install_state.json with "version" = the first line of
<port>/version.txt; for a dump that holds the console's own executable (exefs/main), a converted
build/binaries/<id>/main.elf. Game packages (--base, --update) are zip archives holding exefs/
and romfs/; they are unpacked into build/dump, the folder that the launcher plays when
launcher.ini names no other.

build/state.json exists only while an install is unfinished. It records the steps done, so a
run that was stopped goes on with the first step not done when it is started again with the
same inputs.

Environment for demos and tests: REFERENCE_INSTALL_DELAY (seconds per progress tick, ten ticks
a step, default 0.1), REFERENCE_INSTALL_FAIL (the id of a step that is to fail).

Exit code: 0 installed, 1 a step failed, 2 wrong options.
"""

import argparse
import hashlib
import json
import os
import shutil
import sys
import time
import zipfile

PROGRESS_PREFIX = "##vesk "
TICKS = 10
STEPS = (
    ("check", "Checking your files", 2),
    ("unpack", "Unpacking the game", 6),
    ("convert", "Converting the game's program", 4),
    ("build", "Building the game", 8),
    ("finish", "Finishing", 1),
)


class StepFailed(Exception):
    def __init__(self, msg, hint):
        super().__init__(msg)
        self.msg = msg
        self.hint = hint


# [SECTION] folders of the installation


def port_folder():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_folder():
    return os.path.join(port_folder(), "build")


def work_folder():
    return os.path.join(build_folder(), "work")


def scripts_version():
    """The first line of version.txt, trimmed as the launcher trims it."""
    try:
        with open(os.path.join(port_folder(), "version.txt"), "rb") as f:
            first = f.readline()[:63]
    except OSError:
        return ""
    return first.rstrip(b"\0\t\r\n ").decode("utf-8", "replace")


def write_json_atomic(path, value):
    """Written beside and renamed over, so a stop leaves the old file or the new one."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=1, ensure_ascii=False)
    os.replace(temporary, path)


# [SECTION] output


class Reporter:
    def __init__(self, json_events):
        self.json_events = json_events

    def line(self, text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def event(self, **members):
        if self.json_events:
            self.line(PROGRESS_PREFIX + json.dumps(members, ensure_ascii=False))


# [SECTION] the steps


class Install:
    def __init__(self, options, reporter):
        self.options = options
        self.report = reporter
        self.delay = float(os.environ.get("REFERENCE_INSTALL_DELAY", "0.1"))
        self.fail_step = os.environ.get("REFERENCE_INSTALL_FAIL", "")
        self.state_path = os.path.join(build_folder(), "state.json")

    def inputs(self):
        o = self.options
        return {"dump": o.dump, "base": o.base, "update": o.update, "keys": o.keys,
                "firmware": o.firmware}

    def game_folder(self):
        if self.options.dump:
            return os.path.abspath(self.options.dump)
        return os.path.join(build_folder(), "dump")

    def ticks(self, title):
        for tick in range(1, TICKS + 1):
            time.sleep(self.delay)
            self.report.event(ev="progress", done=tick, total=TICKS)
        self.report.line(title + ": done")

    # Each step checks or makes what it is about, then counts its ticks.

    def step_check(self):
        o = self.options
        if o.dump:
            folder = o.dump
            if not (os.path.isdir(os.path.join(folder, "exefs"))
                    and os.path.isdir(os.path.join(folder, "romfs"))):
                raise StepFailed("The dump folder is not a game dump: " + folder,
                                 "Choose the folder that holds exefs and romfs.")
            exefs = os.path.join(folder, "exefs")
            if not any(os.path.isfile(os.path.join(exefs, n)) for n in ("main", "main.elf")):
                raise StepFailed("The dump has no main program in exefs.",
                                 "Dump the game again, with its executable files.")
        else:
            for label, path in (("game package", o.base), ("update package", o.update)):
                if path and not zipfile.is_zipfile(path):
                    raise StepFailed("The %s cannot be read: %s" % (label, path),
                                     "Choose the %s again." % label)
            if not self.keys_present(o.keys):
                raise StepFailed("The keys file holds no keys: " + o.keys,
                                 "Dump the keys of your console again.")
        if o.firmware and not os.path.exists(o.firmware):
            raise StepFailed("The firmware is missing: " + o.firmware,
                             "Choose the firmware again, or leave it out.")
        self.report.line("Your files are in order.")
        self.ticks("Checking your files")

    @staticmethod
    def keys_present(path):
        try:
            with open(path, "r", encoding="utf-8", errors="replace") as f:
                return any("=" in line and line.split("=", 1)[1].strip() for line in f)
        except OSError:
            return False

    def step_unpack(self):
        if not self.options.dump:
            target = self.game_folder()
            shutil.rmtree(target, ignore_errors=True)
            for package in (self.options.base, self.options.update):
                if package:
                    self.report.line("Unpacking " + os.path.basename(package) + " ...")
                    unpack_inside(package, target)
        self.ticks("Unpacking the game")

    def step_convert(self):
        exefs = os.path.join(self.game_folder(), "exefs")
        main = os.path.join(exefs, "main")
        if not os.path.isfile(os.path.join(exefs, "main.elf")) and os.path.isfile(main):
            with open(main, "rb") as f:
                program = f.read()
            folder = os.path.join(build_folder(), "binaries",
                                  hashlib.sha256(program).hexdigest()[:12])
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "main.elf.tmp"), "wb") as f:
                f.write(program)
            os.replace(os.path.join(folder, "main.elf.tmp"), os.path.join(folder, "main.elf"))
            self.report.line("Converted the game's program into " + folder)
        self.ticks("Converting the game's program")

    def step_build(self):
        payload = os.path.join(os.path.dirname(os.path.abspath(__file__)), "payload",
                               "vorrin_native.exe")
        if not os.path.isfile(payload):
            raise StepFailed("The game program to place is missing: " + payload,
                             "Put the built game into the scripts' payload folder.")
        os.makedirs(work_folder(), exist_ok=True)
        native = os.path.join(work_folder(), "vorrin_native.exe")
        shutil.copyfile(payload, native + ".tmp")
        shutil.copymode(payload, native + ".tmp")
        os.replace(native + ".tmp", native)
        with open(os.path.join(work_folder(), "vorrin_game.dll"), "wb") as f:
            f.write(b"reference build\n")
        self.ticks("Building the game")

    def step_finish(self):
        write_json_atomic(os.path.join(build_folder(), "install_state.json"),
                          {"version": scripts_version(), "game": self.game_folder()})
        self.ticks("Finishing")

    # The run

    def load_done_steps(self):
        try:
            with open(self.state_path, "r", encoding="utf-8") as f:
                state = json.load(f)
        except (OSError, ValueError):
            return []
        if not isinstance(state, dict) or state.get("inputs") != self.inputs():
            return []
        done = state.get("done")
        return [step for step in done if isinstance(step, str)] if isinstance(done, list) else []

    def save_state(self, done):
        write_json_atomic(self.state_path, {"inputs": self.inputs(), "done": done})

    def run(self):
        self.report.event(ev="plan", steps=[{"id": i, "title": t, "est_s": s} for i, t, s in STEPS])
        done = self.load_done_steps()
        if done:
            self.report.line("Going on where the last install stopped.")
        self.save_state(done)
        for step_id, title, _ in STEPS:
            self.report.event(ev="step", id=step_id, state="start", msg=title)
            if step_id in done:
                self.report.event(ev="step", id=step_id, state="skip", msg="done before")
                continue
            try:
                if step_id == self.fail_step:
                    raise StepFailed("The step '%s' failed as asked." % title,
                                     "Unset REFERENCE_INSTALL_FAIL and try again.")
                getattr(self, "step_" + step_id)()
            except StepFailed as failure:
                self.report.event(ev="error", msg=failure.msg, hint=failure.hint)
                self.report.event(ev="step", id=step_id, state="fail", msg=failure.msg)
                self.report.event(ev="done", ok=False, msg=failure.msg)
                if not self.report.json_events:
                    self.report.line("FAILED: " + failure.msg + " " + failure.hint)
                return 1
            done.append(step_id)
            if step_id != "finish":
                self.save_state(done)
            self.report.event(ev="step", id=step_id, state="done", msg=title)
        os.remove(self.state_path)
        self.report.event(ev="done", ok=True, msg="Installed.")
        self.report.line("Installed.")
        return 0


def unpack_inside(archive, target):
    """Unpacks a zip archive; a member whose path leads outside the target is refused."""
    root = os.path.realpath(target)
    try:
        with zipfile.ZipFile(archive) as z:
            for member in z.infolist():
                destination = os.path.realpath(os.path.join(root, member.filename))
                if os.path.commonpath([root, destination]) != root:
                    raise StepFailed("The package holds a file outside its folder: "
                                     + member.filename, "Choose an untouched game package.")
                z.extract(member, root)
    except (zipfile.BadZipFile, OSError) as error:
        raise StepFailed("The package cannot be unpacked: %s (%s)" % (archive, error),
                         "Choose the game package again.")


def parse_options(argv):
    parser = argparse.ArgumentParser(prog="install.py", description="Reference installer.")
    parser.add_argument("--no-gui", action="store_true", help="no window (there is none)")
    parser.add_argument("--progress-json", action="store_true", help="'##vesk ' event lines")
    parser.add_argument("--dump", default="", help="a dump folder with exefs and romfs")
    parser.add_argument("--base", default="", help="the game package")
    parser.add_argument("--update", default="", help="its update package")
    parser.add_argument("--keys", default="", help="the console's keys file")
    parser.add_argument("--firmware", default="", help="a firmware folder or archive")
    return parser.parse_args(argv)


def main(argv):
    options = parse_options(argv[1:])
    reporter = Reporter(options.progress_json)
    if not options.dump and not (options.base and options.keys):
        msg = "The installer needs a dump folder, or a game package and a keys file."
        reporter.event(ev="error", msg=msg, hint="Choose your game files on the install page.")
        reporter.event(ev="done", ok=False, msg=msg)
        reporter.line(msg)
        return 2
    return Install(options, reporter).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
