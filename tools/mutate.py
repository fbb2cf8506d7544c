#!/usr/bin/env python3
"""A small mutation run: does the suite catch realistic faults?

Each mutant below is one fault a developer could make: a file, an exact
piece of its text (it must occur there once), what it becomes, and why that
is a fault worth catching.  The run copies the working tree to a scratch
folder (build-mutate/src, inside the tree, which git ignores), builds it
once in build-mutate/build as `make test` does, checks that the suite
passes unmutated, then for each mutant in turn writes the fault into the
copy, rebuilds, runs the tests (the whole suite, or the CTest regex the
mutant names), and puts the file back.  A mutant is caught when a test
fails, survives when every test passes, and is stillborn when the copy no
longer builds (a fault the compiler catches is not the suite's).

Usage: tools/mutate.py [--jobs N] [--only ID,...] [--list]
Writes build-mutate/report.md; the build stays for the next run (remove
build-mutate/ to start afresh).  It takes about a minute a mutant, so CI
does not run it; run it after changing the tests or the code they guard.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build-mutate")
SRC = os.path.join(WORK, "src")
BUILD = os.path.join(WORK, "build")

# (id, file, original, replacement, why[, ctest regex]) -- without a regex
# the whole suite runs. Where one fault needs two edits of a file, original
# and replacement are each [original, replacement] of one edit.
MUTANTS = [
    # -- what issue 25 found surviving or caught by chance
    ("frame-room-dropped", "ui/kit/qt/Scale.cpp",
     "constexpr kit::Size FrameRoom{16, 48};", "constexpr kit::Size FrameRoom{0, 0};",
     "the window fitted to the screen without room for the frame"),
    ("frame-room-width-dropped", "ui/kit/qt/Scale.cpp",
     "constexpr kit::Size FrameRoom{16, 48};", "constexpr kit::Size FrameRoom{0, 48};",
     "only the frame's height counted"),
    ("goal-special-opaque", "ui/Layout.cpp",
     '.stretch = true, .transparent = SeeThrough("Koma2s")', ".stretch = true, .transparent = false",
     "the goal's special piece drawn with its key colour"),
    ("bevel-unfilled", "tools/prepare/prepare.cpp",
     "        look.fill(Qt::transparent);\n", "",
     "bevels drawn over whatever the memory held"),
    ("copy-from-origin", "ui/kit/qt/Image.cpp",
     "p.drawImage(dest, pixels, sourceRect);",
     "p.drawImage(dest, pixels, QRect(QPoint(0, 0), sourceRect.size()));",
     "CopyRect takes its pixels from the source's corner, not its rectangle"),
    ("notice-without-the-box", "ui/kit/qt/Application.cpp",
     ["#include <QLocale>\n", "#include <QLocale>\n#include <QMessageBox>\n"],
     ["    return ShowNoticeBox(QString::fromUtf8(text), QString::fromUtf8(caption),\n"
      "                         native_->MainWindow());",
      "    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),\n"
      "                    QMessageBox::Ok, native_->MainWindow());\n"
      "    return box.exec();"],
     "the game's notice a plain Qt box, not the system's message box"),
    ("readme-stage-count", "README.md", "all 30 stages", "all 31 stages",
     "a count of the stages in the README that the table does not have"),
    # -- the scale rule and the place
    ("scale-rounds-down", "ui/kit/ScaleRule.cpp",
     "std::floor(std::min(desktop, most) + 0.5)", "std::floor(std::min(desktop, most))",
     "150 % rounded down to 1x (the old rule)"),
    ("scale-fits-strictly", "ui/kit/ScaleRule.cpp",
     "return width <= room.width && height <= room.height;",
     "return width < room.width && height < room.height;",
     "a window that fits exactly counted as not fitting"),
    ("scale-not-lowered", "ui/kit/ScaleRule.cpp",
     "    while (scale > 1 && !Fits(scale, client, frame, room))\n        --scale;\n", "",
     "a scale kept although the window does not fit"),
    ("place-clamp-far-edge", "ui/kit/ScaleRule.cpp",
     "return std::clamp(wanted, low, high - length);", "return std::max(wanted, low);",
     "a window kept inside at the top and left only"),
    ("place-not-applied", "ui/kit/qt/Form.cpp",
     "widget->move(PlaceOnScreen(QPoint(origin->x, origin->y), widget->size()));",
     "widget->move(origin->x, origin->y);",
     "the stored place used whatever the screen"),
    ("place-before-size", "ui/kit/qt/Form.cpp",
     "    if (native_->origin)\n        native_->Place();\n", "",
     "a form sized after it was placed kept a place where it no longer fits"),
    ("place-ignores-ratio", "ui/kit/qt/Scale.cpp",
     "const kit::Size outer{int(client.width() * ratio) + FrameRoom.width,",
     "const kit::Size outer{client.width() + FrameRoom.width,",
     "the enlarged window placed as if it were 1x wide"),
    ("scale-policy-floor", "ui/kit/qt/Scale.cpp",
     "Qt::HighDpiScaleFactorRoundingPolicy::PassThrough", "Qt::HighDpiScaleFactorRoundingPolicy::Floor",
     "Qt rounds the desktop's scale down before the rule sees it"),
    ("setting-too-large-kept", "ui/kit/qt/Scale.cpp",
     "if (ratio < wanted && asked) {", "if (ratio < wanted && !asked) {",
     "a scale setting that does not fit silently lowered, without its line"),
    ("native-scale-undone", "ui/kit/qt/Scale.cpp",
     "ratio = std::max(ratio, int(std::ceil(native - 1e-6)));", "",
     "a Wayland output's own scale undone below what it draws"),
    ("font-dpi-kept", "ui/kit/qt/Scale.cpp", '    qunsetenv("QT_FONT_DPI");\n', "",
     "QT_FONT_DPI enlarges the window"),
    # -- the start-up
    ("dir-left-by-watch", "ui/kit/qt/Session.cpp",
     "extern \"C\" void StartTookTooLong(int) {\n    RemoveMadeDir();",
     "extern \"C\" void StartTookTooLong(int) {",
     "the runtime directory left behind when the watch ends the start"),
    ("dir-left-by-fatal", "ui/kit/qt/Session.cpp",
     "        RemoveMadeDir();\n        PrintLine(constructing ? DisplayProblem() : StartProblem(text));",
     "        PrintLine(constructing ? DisplayProblem() : StartProblem(text));",
     "the runtime directory left behind by a start that finds no display"),
    ("dir-left-by-signal", "ui/kit/qt/Session.cpp",
     "        RemoveMadeDirOnSignals();\n        if (mkdtemp(madeDir)) {",
     "        if (mkdtemp(madeDir)) {",
     "the runtime directory left behind by a SIGTERM during the start"),
    ("signal-swallowed", "ui/kit/qt/Session.cpp", "    raise(signal);\n", "",
     "a signal that should end the start removes the directory and is then ignored"),
    ("fatal-after-app-aborts", "ui/kit/qt/Session.cpp",
     "if (type == QtFatalMsg && beforeFirstTurn) {", "if (type == QtFatalMsg && constructing) {",
     "a fatal message after the application object aborts with Qt's lines"),
    ("vnc-allowed", "ui/kit/qt/Session.cpp", 'else if (name == "vnc")', 'else if (name == "vnc-none")',
     "vnc listens on the network unauthenticated"),
    ("minimal-allowed", "ui/kit/qt/Session.cpp",
     'if (name == "offscreen" || name == "minimal")', 'if (name == "offscreen")',
     "minimal runs forever with no window"),
    ("fallback-entry-missed", "ui/kit/qt/Session.cpp",
     "    const QByteArray setting = qgetenv(\"QT_QPA_PLATFORM\");\n    for (const QByteArray& entry : setting.split(';')) {",
     "    const QByteArray setting = qgetenv(\"QT_QPA_PLATFORM\");\n    for (const QByteArray& entry : setting.split(';').mid(0, 1)) {",
     "a hidden platform behind another one as a fall-back let through"),
    ("platform-options-kept", "ui/kit/qt/Session.cpp",
     "return (colon < 0 ? entry : entry.left(colon)).trimmed().toLower();",
     "return entry.trimmed().toLower();",
     "vnc:port=5901 not seen as vnc"),
    ("null-category-empty", "ui/kit/qt/Session.cpp",
     "m.hasCategory ? m.category.constData() : nullptr", "m.category.constData()",
     "a message without a category replayed with an empty one (': ...')"),
    ("failed-attempt-shown", "ui/kit/qt/Session.cpp",
     "        held.clear();\n        return;\n    }\n    Record(text);", "    }\n    Record(text);",
     "what a platform attempt that Qt fell back from said shown to the player"),
    ("replay-unescaped", "ui/kit/qt/Session.cpp", "            line = Printable(line);\n", "",
     "control characters of a replayed message written raw"),
    ("held-dropped", "ui/kit/qt/Session.cpp",
     "        qt_message_output(m.type, context, lines.join(u'\\n'));\n", "",
     "Qt's start-up messages held back and never shown"),
    ("watch-too-short", "ui/kit/qt/Session.cpp", "constexpr unsigned StartSeconds = 6;",
     "constexpr unsigned StartSeconds = 1;", "a slow start ended after a second"),
    # -- the lines
    ("line-unescaped", "ui/kit/qt/Say.cpp", "qPrintable(Printable(text))", "qPrintable(text)",
     "DISPLAY's control characters reach the terminal"),
    ("c1-unescaped", "ui/kit/qt/Say.cpp", "(u >= 0x7f && u < 0xa0)", "(u == 0x7f)",
     "C1 control characters written raw"),
    ("bidi-unescaped", "ui/kit/qt/Say.cpp", "(c >= 0x202a && c <= 0x202e)", "(c == 0x202a)",
     "a right-to-left override written raw"),
    # -- one size for every window
    ("notice-stays-maximised", "ui/kit/qt/MessageBox.cpp",
     "        // One size and no maximise button, as the game window.\n        LeaveEnlargedState(this, event);\n",
     "", "the notice keeps a maximised state its title bar gave it"),
    ("form-stays-maximised", "ui/kit/qt/Form.cpp", "    LeaveEnlargedState(this, event);\n", "",
     "the game window keeps a maximised state"),
    ("maximise-hint-inverted", "ui/kit/qt/OneSize.cpp",
     "(window->windowFlags() & Qt::WindowMaximizeButtonHint))",
     "!(window->windowFlags() & Qt::WindowMaximizeButtonHint))",
     "only windows with a maximise button leave the state"),
    ("notice-maximise-button", "ui/kit/qt/MessageBox.cpp",
     "Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);",
     "Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |\n"
     "                       Qt::WindowMaximizeButtonHint);",
     "the notice asks for a maximise button"),
    ("notice-keys-dropped", "ui/kit/qt/MessageBox.cpp",
     "shortcut->setContext(Qt::ApplicationShortcut);", "shortcut->setContext(Qt::WindowShortcut);",
     "Return does not close a notice after a click on the game window"),
    # -- the game's rules and keys
    ("keypad-off-by-one", "ui/Unit1.cpp", "static_cast<uint16_t>(Key - kit::VK_NUMPAD1)",
     "static_cast<uint16_t>(Key - kit::VK_NUMPAD0)", "keypad 1 does what 2 should"),
    ("keypad-too-wide", "ui/Unit1.cpp", "if (index >= KeypadOps.size())", "if (index > KeypadOps.size())",
     "keypad 7 reads past the table"),
    ("keypad-swapped-turns", "core/Puzzle.h", "    {Op::Turn, TurnCCW},\n    {Op::Move, DirUp},\n    {Op::Turn, TurnCW},",
     "    {Op::Turn, TurnCW},\n    {Op::Move, DirUp},\n    {Op::Turn, TurnCCW},",
     "keypad 4 and 6 turn the wrong way"),
    ("move-through-edge", "core/Puzzle.cpp", "        if (col < 2)\n            WakuPos += 1;",
     "        if (col < 3)\n            WakuPos += 1;", "the frame moves off the board's right edge"),
    ("turn-count-unlimited", "core/Puzzle.cpp",
     "    if (PuzzleState.MoveCount > MaxMoveCount)\n        PuzzleState.MoveCount = MaxMoveCount;\n", "",
     "the turn counter passes 99"),
    ("stage-advance-first", "core/Puzzle.cpp",
     "    view->ShowNotice(NoticeClear, NoticeCaption);\n    PuzzleState.StageNo += 1;",
     "    PuzzleState.StageNo += 1;\n    view->ShowNotice(NoticeClear, NoticeCaption);",
     "the next stage counted before the notice is closed"),
    ("last-stage-loads-on", "core/Puzzle.cpp", "if (PuzzleState.StageNo + 1 == StageCount) {",
     "if (PuzzleState.StageNo + 2 == StageCount) {", "the closing notices a stage early"),
    ("load-keeps-count", "core/Puzzle.cpp", "    PuzzleState.MoveCount = 0;\n", "",
     "a new stage starts with the last one's turns"),
    ("special-on-last-cell", "ui/Unit1.cpp",
     "            special->SetTop(top[k / 5]);\n            return;",
     "            special->SetTop(top[k / 5]);", "the special piece put on the last of two '2' cells"),
    ("cells-hide-special", "ui/Unit1.cpp", "SetVisible(cells[k] == CellPiece);",
     "SetVisible(cells[k] != CellEmpty);", "a cell holding the special piece also shows an ordinary one"),
    ("doc-toggle-place", "ui/Unit1.cpp", "Memo1->SetTop(2);", "Memo1->SetTop(88);",
     "the documentation shown at its stored place"),
    # -- the pictures and the keys of the kit
    ("key-colour-corner", "assets/manifest/Manifest.h", "return {0, height - 1};", "return {0, 0};",
     "the key colour taken from the top-left pixel"),
    ("autorepeat-acts", "ui/kit/qt/Buttons.cpp",
     "const bool repeated = event->isAutoRepeat() && !KeyReleasesAreReal();",
     "const bool repeated = false;", "an auto-repeated release acts as a key let go"),
    ("glyph-masked-twice", "tools/prepare/prepare.cpp",
     "QImage img = Keyed(e) ? MaskKeyColour(picture) : picture;", "QImage img = picture;",
     "a see-through picture prepared with its key colour"),
    # -- the harness's waits
    ("pointer-move-once", "tools/xharness/keyboard.py",
     "            self.x.xtest_fake_input(X.MotionNotify, 0, root=self.root.id, x=x, y=y)\n            self.x.sync()\n            return self.pointer() == (x, y)",
     "            return False",
     "a pointer move another client's grab held back is not sent again", "e2e_harness"),
]


def run(argv, cwd, log, timeout=None):
    with open(log, "ab") as out:
        out.write(("\n$ %s\n" % " ".join(argv)).encode())
        out.flush()
        try:
            return subprocess.run(argv, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return -1


def copy_tree():
    """The working tree as it is (tracked and untracked files, no builds)."""
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                           capture_output=True, check=True).stdout.decode().split("\0")
    wanted = {f for f in files if f}
    for top, dirs, names in os.walk(SRC):
        for name in names:
            rel = os.path.relpath(os.path.join(top, name), SRC)
            if rel not in wanted:
                os.remove(os.path.join(top, name))
    for rel in sorted(wanted):
        src, dst = os.path.join(ROOT, rel), os.path.join(SRC, rel)
        if not os.path.isfile(src):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(src, "rb") as a:
            data = a.read()
        old = None
        if os.path.exists(dst):
            with open(dst, "rb") as b:
                old = b.read()
        if old != data:  # unchanged files keep their times: the build stays incremental
            with open(dst, "wb") as b:
                b.write(data)
            shutil.copymode(src, dst)


def build(jobs, log):
    if not os.path.exists(os.path.join(BUILD, "build.ninja")):
        code = run(["cmake", "-S", SRC, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DPATAMOKO_BUILD_TESTS=ON", "-DPATAMOKO_REQUIRE_ALL_TESTS=ON"], ROOT, log)
        if code:
            return code
    return run(["cmake", "--build", BUILD, "-j", str(jobs)], ROOT, log)


def tests(jobs, regex, log):
    """The failing tests' names, or None when CTest could not run."""
    argv = ["ctest", "--test-dir", BUILD, "-j", str(jobs), "--timeout", "300", "--output-on-failure"]
    if regex:
        argv += ["-R", regex]
    run(argv, ROOT, log)
    failed = os.path.join(BUILD, "Testing", "Temporary", "LastTestsFailed.log")
    if not os.path.exists(failed):
        return []
    with open(failed) as f:
        names = [line.strip().split(":", 1)[-1] for line in f if line.strip()]
    os.remove(failed)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", help="comma-separated mutant ids")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop")
    args = ap.parse_args()

    mutants = [m if len(m) == 6 else m + (None,) for m in MUTANTS]
    # One list of (original, replacement) edits each.
    mutants = [(mid, path, [tuple(original), tuple(replacement)] if isinstance(original, list)
                else [(original, replacement)], why, regex)
               for mid, path, original, replacement, why, regex in mutants]
    if args.only:
        ids = set(args.only.split(","))
        unknown = ids - {m[0] for m in mutants}
        if unknown:
            sys.exit("unknown mutants: %s" % ", ".join(sorted(unknown)))
        mutants = [m for m in mutants if m[0] in ids]
    if args.list:
        for mid, path, _, why, _ in mutants:
            print("%-26s %-30s %s" % (mid, path, why))
        return 0

    os.makedirs(SRC, exist_ok=True)
    log = os.path.join(WORK, "mutate.log")
    open(log, "w").close()
    copy_tree()
    # Every original must stand in its file exactly once.
    for mid, path, edits, *_ in mutants:
        with open(os.path.join(SRC, path), encoding="utf-8") as f:
            text = f.read()
        for original, _ in edits:
            if text.count(original) != 1:
                sys.exit("%s: its text occurs %d times in %s" % (mid, text.count(original), path))
    print("building the copy in %s" % BUILD, flush=True)
    if build(args.jobs, log):
        sys.exit("the unmutated copy does not build; see %s" % log)
    failing = tests(args.jobs, None, log)
    if failing:
        sys.exit("the unmutated suite fails (%s); see %s" % (", ".join(failing), log))

    results = []
    for mid, path, edits, why, regex in mutants:
        started = time.monotonic()
        file = os.path.join(SRC, path)
        with open(file, encoding="utf-8") as f:
            text = f.read()
        mutated = text
        for original, replacement in edits:
            mutated = mutated.replace(original, replacement, 1)
        with open(file, "w", encoding="utf-8") as f:
            f.write(mutated)
        try:
            if build(args.jobs, log):
                outcome, caught_by = "stillborn", []
            else:
                caught_by = tests(args.jobs, regex, log)
                outcome = "caught" if caught_by else "survived"
        finally:
            with open(file, "w", encoding="utf-8") as f:
                f.write(text)
        results.append((mid, path, why, outcome, caught_by))
        print("%-9s %-26s %4.0fs %s" % (outcome, mid, time.monotonic() - started,
                                      ", ".join(caught_by[:4]) + (" ..." if len(caught_by) > 4 else "")),
              flush=True)
    build(args.jobs, log)  # the copy as it was

    counts = {k: sum(r[3] == k for r in results) for k in ("caught", "survived", "stillborn")}
    report = os.path.join(WORK, "report.md")
    with open(report, "w", encoding="utf-8") as f:
        f.write("# Mutation run\n\n%d mutants: %d caught, %d survived, %d stillborn.\n\n"
                % (len(results), counts["caught"], counts["survived"], counts["stillborn"]))
        f.write("| Mutant | File | Fault | Outcome | Caught by |\n|---|---|---|---|---|\n")
        for mid, path, why, outcome, caught_by in results:
            f.write("| %s | %s | %s | %s | %s |\n" % (mid, path, why, outcome, ", ".join(caught_by)))
    print("\n%d mutants: %d caught, %d survived, %d stillborn; %s"
          % (len(results), counts["caught"], counts["survived"], counts["stillborn"], report))
    return 1 if counts["survived"] else 0


if __name__ == "__main__":
    sys.exit(main())
