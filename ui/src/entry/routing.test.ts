import { describe, expect, it } from "vitest";
import { kinds } from "../../../config/windows.json";
import { routeView, viewName } from "./routing";

describe("routing by label", () => {
  it.each([
    ["overlay-3", "overlay", "overlay"],
    ["pin-12", "pin", "pin"],
    ["pin-x", "pin", "pin-x"],
    ["overlay", "editor", "overlay"],
    ["recording-frame-2", "editor", "recording-frame"],
    ["recording-frame", "recording-frame", "recording-frame"],
    ["recording-bar", "recording-bar", "recording-bar"],
    ["settings", "settings", "settings"],
    ["thumbnail", "thumbnail", "thumbnail"],
    ["welcome", "welcome", "welcome"],
    ["permission", "permission", "permission"],
    ["editor", "editor", "editor"],
    ["Settings", "editor", "Settings"],
    ["", "editor", ""],
    ["a-1-2", "editor", "a-1"],
  ])("%s shows %s with data-view %s", (label, view, name) => {
    expect(routeView(label)).toBe(view);
    expect(viewName(label)).toBe(name);
  });

  it("gives every window the program makes a view of its own", () => {
    const made = kinds.map((k) => (k.numbered ? k.label + "4" : k.label));
    const views = made.map(routeView);
    expect(new Set(views).size).toBe(kinds.length);
    // Its view is what the page marks the document with.
    made.forEach((label, i) => expect(views[i]).toBe(viewName(label)));
  });
});
