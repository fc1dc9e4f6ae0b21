import { describe, expect, it } from "vitest";
import { installSystemKeyTracker } from "../../base/system-key";
import {
  acceleratorFromEvent,
  acceleratorLabel,
  keyLabel,
  recorderCaption,
  refusalLine,
  refusalOf,
  sameKeysAs,
  type KeyPress,
} from "./accelerators";

const none = { ctrlKey: false, altKey: false, shiftKey: false, metaKey: false };
const press = (code: string, held: Partial<KeyPress> = {}): KeyPress => ({
  ...none,
  code,
  ...held,
});

function keyEvent(type: string, code: string): Event {
  const event = new Event(type) as Event & { code: string };
  event.code = code;
  return event;
}

describe("acceleratorFromEvent", () => {
  const ctrlShift = { ctrlKey: true, shiftKey: true };
  it.each([
    ["a modifier alone", press("ShiftLeft", { shiftKey: true }), null],
    ["Control held alone", press("ControlRight", { ctrlKey: true }), null],
    ["Super alone (WebKitGTK)", press("OSLeft"), null],
    ["Super alone (metaKey)", press("MetaLeft", { metaKey: true }), null],
    ["Caps Lock", press("CapsLock"), null],
    ["Caps Lock with modifiers", press("CapsLock", ctrlShift), null],
    ["Fn", press("Fn"), null],
    ["an empty code", press("", ctrlShift), null],
    ["a letter alone", press("KeyA"), null],
    ["a digit alone", press("Digit1"), null],
    ["Space alone", press("Space"), null],
    ["an arrow alone", press("ArrowUp"), null],
    ["F5 alone", press("F5"), "F5"],
    ["F13 alone", press("F13"), "F13"],
    ["F123 is no function key", press("F123"), null],
    ["Escape with modifiers", press("Escape", ctrlShift), "Control+Shift+Escape"],
    ["Control+Shift+A", press("KeyA", ctrlShift), "Control+Shift+KeyA"],
    [
      "every modifier",
      press("KeyT", { ...ctrlShift, altKey: true, metaKey: true }),
      "Control+Alt+Shift+Super+KeyT",
    ],
    ["Alt+Super+1", press("Digit1", { altKey: true, metaKey: true }), "Alt+Super+Digit1"],
  ])("%s", (_, event, expected) => {
    expect(acceleratorFromEvent(event, false)).toBe(expected);
  });

  it("writes CmdOrCtrl for the system key on macOS", () => {
    expect(acceleratorFromEvent(press("KeyS", { shiftKey: true, metaKey: true }), true)).toBe(
      "Shift+CmdOrCtrl+KeyS",
    );
  });

  it("counts Super that only the tracker saw go down", () => {
    const target = new EventTarget();
    installSystemKeyTracker(target);
    target.dispatchEvent(keyEvent("keydown", "OSLeft"));
    expect(acceleratorFromEvent(press("KeyS", { shiftKey: true }), false)).toBe("Shift+Super+KeyS");
    target.dispatchEvent(keyEvent("keyup", "OSLeft"));
    expect(acceleratorFromEvent(press("KeyS", { shiftKey: true }), false)).toBe("Shift+KeyS");
  });
});

describe("keyLabel", () => {
  it.each([
    ["KeyA", "A"],
    ["Digit1", "1"],
    ["Numpad1", "NUM 1"],
    ["NumpadAdd", "NUM ADD"],
    ["PrintScreen", "PRINTSCREEN"],
    ["T", "T"],
    ["F5", "F5"],
    ["Space", "Leertaste"],
    ["Escape", "⎋"],
    ["Backquote", "`"],
    ["Backslash", "\\"],
    ["Quote", "'"],
    ["ArrowLeft", "←"],
    ["", ""],
  ])("%s → %s", (key, label) => {
    expect(keyLabel(key)).toBe(label);
  });
});

describe("acceleratorLabel", () => {
  it.each([
    ["CmdOrCtrl+Shift+1", "Strg+Umschalt+1", "⇧⌘1"],
    ["Control+Alt+CmdOrCtrl+T", "Strg+Alt+T", "⌃⌥⌘T"],
    ["Control+Shift+KeyA", "Strg+Umschalt+A", "⌃⇧A"],
    ["Alt+Super+Digit1", "Alt+Super+1", "⌥⌘1"],
    ["Shift+Super+KeyS", "Umschalt+Super+S", "⇧⌘S"],
    ["Super+Cmd+Command+KeyX", "Super+X", "⌘⌘⌘X"],
    ["Shift+Space", "Umschalt+Leertaste", "⇧Leertaste"],
    ["Control+Numpad1", "Strg+NUM 1", "⌃NUM 1"],
    ["F13", "F13", "F13"],
    ["Hyper+Shift+KeyQ", "Hyper+Umschalt+Q", "Hyper⇧Q"],
    ["", "", ""],
  ])("%s", (accelerator, linux, mac) => {
    expect(acceleratorLabel(accelerator, false)).toBe(linux);
    expect(acceleratorLabel(accelerator, true)).toBe(mac);
  });
});

describe("recorderCaption", () => {
  it.each([
    [true, null, "Kürzel drücken …"],
    [true, "Control+Shift+KeyA", "Kürzel drücken …"],
    [false, null, "Aufnehmen"],
    [false, "Control+Shift+KeyA", "Strg+Umschalt+A"],
  ])("listening %s, value %s", (listening, value, caption) => {
    expect(recorderCaption(listening, value)).toBe(caption);
  });
});

describe("refused hotkeys", () => {
  const taken = "Das Kürzel ist schon von einem anderen Programm belegt";
  const refused = [`Control+Alt+CmdOrCtrl+R: ${taken}`, "Control+: Die Taste fehlt"];

  it.each([
    ["Control+Alt+CmdOrCtrl+R", taken],
    ["Control+", "Die Taste fehlt"],
    // Only the exact stored text was refused: the same keys written otherwise were not asked for.
    ["Control+Alt+KeyR", null],
    ["Control+Alt", null],
    [null, null],
  ])("%s was refused for %s", (accelerator, reason) => {
    expect(refusalOf(accelerator, refused)).toBe(reason);
  });

  it.each([
    [`Control+Alt+CmdOrCtrl+R: ${taken}`, `Kürzel nicht verfügbar: Strg+Alt+R: ${taken}`],
    ["Shift+Super+KeyS: a: b", "Kürzel nicht verfügbar: Umschalt+Super+S: a: b"],
    ["kein Trenner", "Kürzel nicht verfügbar: kein Trenner"],
  ])("%s reads %s", (text, line) => {
    expect(refusalLine(text)).toBe(line);
  });

  const hotkeys = [
    ["fullscreen", "CmdOrCtrl+Shift+1"],
    ["area", null],
    ["record", "Control+Alt+CmdOrCtrl+R"],
  ] as const;
  it.each([
    ["Control+Shift+Digit1", "fullscreen"],
    ["Control+Alt+KeyR", "record"],
    ["Alt+Control+KeyR", "record"],
    ["Control+Alt+Shift+KeyR", null],
    ["Control+Numpad1", null],
  ])("%s names the same keys as %s", (accelerator, holder) => {
    expect(sameKeysAs(accelerator, hotkeys)).toBe(holder);
  });
});
