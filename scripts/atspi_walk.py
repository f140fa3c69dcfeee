#!/usr/bin/env python3
"""Walks Tonelift's accessible tree through AT-SPI and checks what a screen
reader finds: every control of the panel, the toolbar and the brush bar with a
name and a role, the sliders with their values and ranges, the preview with
its description; then moves a slider through AT-SPI and reads its field.

Run by scripts/atspi_walk.sh, which provides the display and the session bus:
    atspi_walk.py PROGRAM PHOTO
"""
import os
import subprocess
import sys
import time

import pyatspi

# The panel's rows as the person reads them: (group, label, minimum, maximum).
PANEL_SLIDERS = [
    ("HDR", "Amount", 10, 100),
    ("Tone", "Contrast", -100, 100), ("Tone", "Highlights", 0, 100), ("Tone", "Shadows", -100, 100),
    ("Light & Detail", "Exposure", -50, 50), ("Light & Detail", "Brightness", -100, 100),
    ("Light & Detail", "Sharpness", 0, 100), ("Light & Detail", "Glow", 0, 100),
    ("Light & Detail", "Softness", 0, 100),
    ("Color", "Temperature", -100, 100), ("Color", "Tint", -50, 50), ("Color", "Vibrance", -100, 100),
    ("Color", "Gamma", -20, 25), ("Color", "Hue", -180, 180), ("Color", "Saturation", 0, 100),
    ("Saturation", "Red", -100, 100), ("Saturation", "Blue", -100, 100),
    ("Vignette", "Amount", -100, 100), ("Vignette", "Size", 0, 100),
    ("Noise Reduction", "Amount", 0, 20),
]
SWITCH_COUNT = 2
TOOLBAR = ["Open Image", "Save", "Share", "Undo", "Redo", "Reset", "Show original (hold)"]
BRUSH_SLIDERS = [("Brush size", 2, 200), ("Brush hardness", 0, 100)]
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
}

failures = []


def check(ok, what):
    print(("  ok   " if ok else "  FAIL ") + what)
    if not ok:
        failures.append(what)


def find_application(pid, deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.3)
    return None


def walk(node, out, depth=0):
    if node is None or depth > 60:
        return
    try:
        states = node.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            return
        out.append(node)
        for child in node:
            walk(child, out, depth + 1)
    except Exception:
        pass


def snapshot(app):
    nodes = []
    for window in app:
        walk(window, nodes)
    return nodes


def value_of(node):
    v = node.queryValue()
    return v.currentValue, v.minimumValue, v.maximumValue


def text_of(node):
    t = node.queryText()
    return t.getText(0, -1)


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()


def main():
    program, photo = sys.argv[1], sys.argv[2]
    log = open(os.environ.get("TONELIFT_WALK_LOG", os.devnull), "w")
    app_process = subprocess.Popen([program, photo], stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 60
        app = find_application(app_process.pid, deadline)
        if app is None:
            print("  FAIL the window never appeared on the accessibility bus")
            return 1
        print(f"== {app.name}: {photo}")

        # The panel shows once the photo is open and its first result is on screen.
        nodes = []
        while time.time() < deadline:
            nodes = snapshot(app)
            sliders = [n for n in nodes if n.getRole() == pyatspi.ROLE_SLIDER]
            preview = [n for n in nodes if n.name == "Preview" and "result" in (n.description or "")]
            if len(sliders) >= 10 and preview:
                break
            time.sleep(0.5)
        else:
            check(False, "the panel and a result showed within 60 s")
            return 1

        controls = [n for n in nodes if n.getRole() in CONTROL_ROLES]
        unnamed = [f"{n.getRoleName()} in {n.parent.name or n.parent.getRoleName()}" for n in controls
                   if not n.name.strip()]
        check(not unnamed, f"every one of {len(controls)} shown controls has a name"
              + (f" (unnamed: {', '.join(unnamed)})" if unnamed else ""))

        sliders = [n for n in nodes if n.getRole() == pyatspi.ROLE_SLIDER]
        fields = [n for n in nodes if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)]
        for group, label, low, high in PANEL_SLIDERS:
            matches = [n for n in sliders if n.name == label and n.description == group]
            if not matches:
                check(False, f"{group} > {label}: slider found")
                continue
            current, minimum, maximum = value_of(matches[0])
            in_range = minimum <= current <= maximum and (minimum, maximum) == (low, high)
            field = [n for n in fields if n.name == label and n.description == group]
            shown = text_of(field[0]) if field else None
            check(in_range and shown is not None,
                  f"{group} > {label}: slider {current:g} in {minimum:g}..{maximum:g}, field '{shown}'")
            if shown is not None:
                try:
                    check(abs(float(shown.replace(",", ".")) - current) < 0.01,
                          f"{group} > {label}: the field says the slider's value")
                except ValueError:
                    check(False, f"{group} > {label}: field '{shown}' is a number")

        switches = [n for n in nodes if n.getRole() == pyatspi.ROLE_CHECK_BOX]
        check(len(switches) >= SWITCH_COUNT and all(n.name for n in switches),
              "switches: " + ", ".join(f"{n.name} ({'on' if n.getState().contains(pyatspi.STATE_CHECKED) else 'off'})"
                                       for n in switches))

        modes = [n for n in nodes if n.getRole() == pyatspi.ROLE_RADIO_BUTTON]
        checked = [n.name for n in modes if n.getState().contains(pyatspi.STATE_CHECKED)]
        check({"Hue", "Saturation", "Luminance", "Full", "Mask", "Paint", "Erase"} <= {n.name for n in modes},
              f"segments as radio buttons: {', '.join(n.name for n in modes)}; on: {', '.join(checked)}")

        buttons = {n.name for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        missing = [name for name in TOOLBAR if name not in buttons]
        check(not missing, "toolbar buttons: " + ", ".join(TOOLBAR) + (f" (missing {missing})" if missing else ""))
        resets = sorted(name for name in buttons if name.startswith("Reset "))
        check(len(resets) >= 4, "reset buttons: " + ", ".join(resets))

        for label, low, high in BRUSH_SLIDERS:
            matches = [n for n in sliders if n.name == label]
            if matches:
                current, minimum, maximum = value_of(matches[0])
                check((minimum, maximum) == (low, high), f"brush bar > {label}: {current:g} in {minimum:g}..{maximum:g}")
            else:
                check(False, f"brush bar > {label}: slider found")

        preview = [n for n in nodes if n.name == "Preview"]
        description = preview[0].description if preview else ""
        check(os.path.basename(photo) in description, f"preview described as '{description}'")

        # A value set through AT-SPI is a finished change: the field follows.
        contrast = [n for n in sliders if n.name == "Contrast"][0]
        contrast_field = [n for n in fields if n.name == "Contrast"][0]
        contrast.queryValue().currentValue = 20.0
        end = time.time() + 5
        while time.time() < end and text_of(contrast_field) != "20":
            time.sleep(0.1)
        check(text_of(contrast_field) == "20" and value_of(contrast)[0] == 20,
              f"Contrast set to 20 through AT-SPI; its field says '{text_of(contrast_field)}'")
    finally:
        stop(app_process)

    # An alert reaches the screen reader as one: a photo that is not there.
    missing = os.path.join(os.path.dirname(photo), "no-such-photo.jpg")
    app_process = subprocess.Popen([program, missing], stdout=log, stderr=subprocess.STDOUT)
    try:
        deadline = time.time() + 30
        app = find_application(app_process.pid, deadline)
        alerts = []
        while app is not None and time.time() < deadline and not alerts:
            alerts = [n for n in snapshot(app) if n.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                      and n.name]
            time.sleep(0.3)
        said = " / ".join(f"{n.getRoleName()} '{n.name}'" for n in alerts)
        check(any(n.getRole() == pyatspi.ROLE_ALERT for n in alerts), f"the open failure is an alert: {said}")
    finally:
        stop(app_process)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
