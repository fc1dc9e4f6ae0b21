#!/usr/bin/python3
"""Reads the text that `gdbus call ... com.canonical.dbusmenu.GetLayout` prints from standard
input and prints the top-level items, one per line: "<id>\t<label>\t<shortcut>", a separator as
"<id>\t-\t", a shortcut as its keys joined by "+" ("Control+Shift+1")."""
import sys

from gi.repository import GLib

text = sys.stdin.read().strip()
reply = GLib.Variant.parse(GLib.VariantType.new("(u(ia{sv}av))"), text, None, None).unpack()
_revision, (_root, _props, children) = reply
for child in children:
    item_id, props, _ = child
    if props.get("type") == "separator":
        print(f"{item_id}\t-\t")
        continue
    shortcut = "+".join(props["shortcut"][0]) if props.get("shortcut") else ""
    print(f"{item_id}\t{props.get('label', '')}\t{shortcut}")
