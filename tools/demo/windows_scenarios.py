"""Writes what the stand-in interpreter (fake_python.exe, the Windows demo's installer Python)
plays back for the two installer scripts: the search's answer naming the demo's inputs, and an
install that prints the reference script's events at its pace and leaves the same files.

  windows_scenarios.py <scripts folder> <inputs folder as Windows sees it> [seconds per tick]
"""
import json
import sys

STEPS = [
    ("check", "Checking your files", 2),
    ("unpack", "Unpacking the game", 6),
    ("convert", "Converting the game's program", 4),
    ("build", "Building the game", 8),
    ("finish", "Finishing", 1),
]
TICKS = 10


def event(value):
    return "out ##vesk " + json.dumps(value, ensure_ascii=False)


def main():
    scripts, inputs = sys.argv[1], sys.argv[2].rstrip("\\")
    pause_ms = int(float(sys.argv[3]) * 1000) if len(sys.argv) > 3 else 300
    dump = inputs + "\\Vorrin dump"
    keys = inputs + "\\prod.keys"
    answer = {"best": {"prod_keys": keys, "dump": dump},
              "found": {"base": [], "update": [], "prod_keys": [keys], "firmware": [],
                        "dump": [dump]}}
    with open(scripts + "/find_inputs.scenario", "w", encoding="utf-8", newline="\n") as f:
        f.write("# the search's answer for the demo's inputs\n")
        f.write("out " + json.dumps(answer, ensure_ascii=False) + "\n")

    lines = ["# the reference install's events, played back",
             event({"ev": "plan", "steps": [{"id": i, "title": t, "est_s": s}
                                            for i, t, s in STEPS]})]
    for step_id, title, _ in STEPS:
        lines.append(event({"ev": "step", "id": step_id, "state": "start", "msg": title}))
        for done in range(1, TICKS + 1):
            lines.append("sleep %d" % pause_ms)
            lines.append(event({"ev": "progress", "done": done, "total": TICKS}))
        if step_id == "convert":
            # The dump holds the console's own program (exefs/main): its converted copy.
            lines.append("copy build\\binaries\\demo\\main.elf " + dump + "\\exefs\\main")
        if step_id == "build":
            # The current folder is the port folder.
            lines.append("copy build\\work\\vorrin_native.exe scripts\\payload\\vorrin_native.exe")
            lines.append("file build\\work\\vorrin_game.dll stand-in game library\\n")
        if step_id == "finish":
            state = {"version": "1.0.0", "game": dump}
            lines.append("file build\\install_state.json " +
                         json.dumps(state, ensure_ascii=False).replace("\\", "\\\\"))
        lines.append("out " + title + ": done")
        lines.append(event({"ev": "step", "id": step_id, "state": "done", "msg": title}))
    lines.append(event({"ev": "done", "ok": True, "msg": "Installed."}))
    with open(scripts + "/install.scenario", "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
