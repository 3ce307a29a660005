#!/usr/bin/python
# -*- coding: utf-8 -*-
# Sets the settings VELDOX keeps inside its executable, through veldox-settings.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: veldox_settings
short_description: Set the settings VELDOX keeps inside its own executable
version_added: "1.0.0"
author: veldox-install developers
description:
  - Makes the settings block inside one or more VELDOX executables on the host
    hold the given values. The other settings of each target are left as they are.
  - Runs C(veldox-settings) on the host and reads its JSON output and exit statuses;
    it never reads an executable itself. It always runs it in the C.UTF-8 locale,
    whatever the host's own, so values are UTF-8 text on both sides.
  - Each target is compared first (C(veldox-settings diff --json)); only the targets
    that differ are written (C(veldox-settings set)). A run with the settings a target
    already holds does not touch it, so its date stays as it was.
  - The settings are checked before anything is written. A value C(veldox-settings)
    refuses (too long, a character code page 437 cannot hold, an unknown name, a name
    given twice) fails the task on every host with its message, and no target is written.
  - A target that cannot be read or written (no such file, no settings block found,
    being edited by another program, write failed ...) fails the host's task, but only
    after the host's other targets have been set; I(targets) tells which were done.
requirements:
  - C(veldox-settings) on the host (built and installed with this project's C(make install)).
attributes:
  check_mode:
    support: full
    description: Nothing is written; the result tells what would change.
  diff_mode:
    support: full
    description: Shows each changed setting of each target as C(NAME=VALUE) lines, before and after.
options:
  path:
    description:
      - The VELDOX executable to set, or a list of them.
      - Each must be an absolute path (C(~) counts, as it is expanded); a relative path
        fails the task on the host before anything is written, since the folder the
        module runs in on a host is no folder a playbook names.
    type: list
    elements: path
    required: true
  settings:
    description:
      - The settings each target must hold, a mapping of names to values.
      - A name is one of the eight settings, C(ListCommand), C(ArcCommand), C(LzhCommand),
        C(ZipCommand), C(ZooCommand), C(PakCommand), C(MacroFile), C(TempPath), matched
        without regard to case, or a short form, C(list), C(arc), C(lzh), C(zip), C(zoo),
        C(pak), C(macro), C(temp).
      - A value is a string of up to 79 code page 437 characters (an empty string is
        allowed). Characters such as C(é) or C(░) go through as their code page 437 bytes;
        a byte below 32 is given as its glyph, as C(veldox-settings show) prints it.
        Quote values that YAML would read as numbers or booleans; any other type is refused.
    type: dict
    required: true
  keep_date:
    description:
      - Keep each written target's date as it was. By default a written target gets
        today's date and keeps its time of day, as the installer does.
      - Targets that are not written keep their date in any case.
    type: bool
    default: false
  executable:
    description:
      - The path of C(veldox-settings) on the host.
      - By default it is looked for on the host's PATH.
    type: path
notes:
  - Each target costs one run of C(veldox-settings) to compare it, and one more when it
    has to be written.
"""

EXAMPLES = r"""
- name: Same archive commands and temporary folder on every machine
  veldox.settings.veldox_settings:
    path: /opt/veldox/veldox.exe
    settings:
      zip: pkunzip -d
      arc: pkxarc
      temp: C:\TEMP

- name: Several copies at once, keeping their dates
  veldox.settings.veldox_settings:
    path:
      - /srv/dos/a/veldox.exe
      - /srv/dos/b/veldox.exe
    settings:
      ListCommand: "dir /w"
      MacroFile: C:\VELDOX\MACROS.MAC
    keep_date: true

- name: See what would change, without writing (run with --check --diff)
  veldox.settings.veldox_settings:
    path: /opt/veldox/veldox.exe
    settings:
      list: "dir /o"
    executable: /usr/local/bin/veldox-settings
  check_mode: true
  register: veldox_plan
"""

RETURN = r"""
changed:
  description: Whether any target was written (in check mode, would be).
  returned: always
  type: bool
  sample: true
targets:
  description:
    - Every target given, in the order given, with the settings that changed on it
      (in check mode, that would change).
  returned: always
  type: list
  elements: dict
  contains:
    path:
      description: The target as given.
      type: str
      sample: /opt/veldox/veldox.exe
    changed:
      description: Whether this target was written (in check mode, would be).
      type: bool
      sample: true
    settings:
      description:
        - The changed settings by their full names, each with its old and new value.
          Empty when the target already held the values.
      type: dict
      sample: {"ZipCommand": {"old": "pkunzip", "new": "pkunzip -d"}}
    failed:
      description: Whether this target failed. Its other keys then say how far it got.
      type: bool
      sample: false
    msg:
      description: Why the target failed, as C(veldox-settings) said it.
      type: str
      returned: when the target failed
      sample: "veldox-settings: /opt/veldox/veldox.exe: no settings block found"
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text
from ansible.module_utils.six import string_types

# veldox-settings' exit statuses: diff's, then set's (whose 2 is REFUSED too).
SAME = 0
DIFFERENT = 1
REFUSED = 2
UNREADABLE = 3
SET_OK = 0
SET_TARGET_FAILED = 1

# The program always speaks UTF-8 to us, whatever the host's locale.
LOCALE = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}


def setting_words(module, settings):
    """The NAME=VALUE words for the command line.

    Names and values are checked by veldox-settings; here only what would
    change the meaning of the command line is refused: a name that holds '='
    or starts with '-' (it would split elsewhere or read as an option), and
    values that are not strings (YAML turns 0123 into 83 and yes into true,
    so a number or boolean is a quoting mistake, not a value).
    """
    if not settings:
        module.fail_json(msg="settings: no setting given", targets=[])
    words = []
    for name, value in settings.items():
        name = to_text(name)
        if not name or "=" in name or name.startswith("-"):
            module.fail_json(msg="settings: %r is not a setting name" % name, targets=[])
        if not isinstance(value, string_types):
            module.fail_json(
                msg="settings: %s: the value must be a string, not %s %r; quote it"
                % (name, type(value).__name__, value),
                targets=[],
            )
        words.append(u"%s=%s" % (name, to_text(value)))
    return words


def find_program(module):
    exe = module.params["executable"]
    if exe is None:
        return module.get_bin_path("veldox-settings", required=True)
    if not os.path.isfile(exe):
        module.fail_json(msg="executable %s: no such file" % exe, targets=[])
    if not os.access(exe, os.X_OK):
        module.fail_json(msg="executable %s: not executable" % exe, targets=[])
    return exe


def run(module, exe, words):
    # No shell, and no expansion of ~ or $NAME: a value such as $TEMP\X is text.
    return module.run_command(
        [exe] + words, environ_update=LOCALE, expand_user_and_vars=False, check_rc=False
    )


def said(err, fallback):
    text = to_text(err).strip()
    return text if text else fallback


def parse_changes(module, out, target, targets):
    """The changes of one target from `diff --json`: {NAME: {old, new}}."""
    try:
        reports = json.loads(out)
        changes = reports[0]["changes"]
        if not isinstance(changes, dict) or not all(
            isinstance(c, dict) and "old" in c and "new" in c for c in changes.values()
        ):
            raise ValueError("changes")
    except (ValueError, TypeError, KeyError, IndexError):
        module.fail_json(
            msg="%s: veldox-settings diff --json printed what this module cannot read" % target,
            stdout=out,
            targets=targets,
        )
    return dict((to_text(n), {"old": c["old"], "new": c["new"]}) for n, c in changes.items())


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="list", elements="path", required=True),
            settings=dict(type="dict", required=True),
            keep_date=dict(type="bool", default=False),
            executable=dict(type="path"),
        ),
        supports_check_mode=True,
    )
    paths = module.params["path"]
    if not paths:
        module.fail_json(msg="path: no target given", targets=[])
    relative = [p for p in paths if not os.path.isabs(p)]
    if relative:
        module.fail_json(
            msg="path: %s: not an absolute path; give each target from the root (/)"
            % ", ".join(relative),
            targets=[],
        )
    words = setting_words(module, module.params["settings"])
    exe = find_program(module)

    # Compare every target before writing any, so that settings veldox-settings
    # refuses fail the task with nothing written.
    targets = []
    for path in paths:
        rc, out, err = run(module, exe, ["diff", "--json"] + words + ["--", path])
        entry = {"path": path, "changed": False, "settings": {}, "failed": False}
        if rc == DIFFERENT:
            entry["settings"] = parse_changes(module, out, path, targets)
            entry["changed"] = bool(entry["settings"])
        elif rc == UNREADABLE:
            entry["failed"] = True
            entry["msg"] = said(err, "%s: cannot be read" % path)
        elif rc != SAME:
            why = "refused the settings" if rc == REFUSED else "diff ended with status %d" % rc
            module.fail_json(
                msg="veldox-settings %s, nothing written: %s" % (why, said(err, "no message")),
                rc=rc,
                targets=targets,
            )
        targets.append(entry)

    if not module.check_mode:
        keep = ["--keep-date"] if module.params["keep_date"] else []
        for index, entry in enumerate(targets):
            if not entry["changed"]:
                continue
            path = entry["path"]
            rc, out, err = run(module, exe, ["set"] + keep + words + ["--", path])
            if rc == SET_OK:
                # Another writer may have set the same values in between.
                if to_text(out).strip().endswith(": unchanged"):
                    entry["changed"], entry["settings"] = False, {}
            elif rc == SET_TARGET_FAILED:
                entry["changed"], entry["settings"], entry["failed"] = False, {}, True
                entry["msg"] = said(err, "%s: could not be set" % path)
            else:
                # Not expected after diff accepted the settings: stop here,
                # and report this target and the ones after it as not done.
                for rest in targets[index:]:
                    rest["changed"], rest["settings"] = False, {}
                why = "refused the settings" if rc == REFUSED else "set ended with status %d" % rc
                module.fail_json(
                    msg="veldox-settings %s: %s" % (why, said(err, "no message")),
                    rc=rc,
                    changed=any(t["changed"] for t in targets),
                    targets=targets,
                )

    result = dict(changed=any(t["changed"] for t in targets), targets=targets)
    if module._diff:
        result["diff"] = [
            {
                "before_header": t["path"],
                "after_header": t["path"],
                "before": "".join(u"%s=%s\n" % (n, c["old"]) for n, c in t["settings"].items()),
                "after": "".join(u"%s=%s\n" % (n, c["new"]) for n, c in t["settings"].items()),
            }
            for t in targets
            if t["settings"]
        ]
    failed = [t for t in targets if t["failed"]]
    if failed:
        module.fail_json(
            msg="%d of %d targets failed: %s"
            % (len(failed), len(targets), "; ".join(t["msg"] for t in failed)),
            **result
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
