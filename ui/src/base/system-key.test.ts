import { describe, expect, it } from "vitest";
import { installSystemKeyTracker, systemKeyHeld } from "./system-key";

function key(type: string, code: string): Event {
  const event = new Event(type) as Event & { code: string };
  event.code = code;
  return event;
}

describe("system key tracker", () => {
  it("follows Super from key events although metaKey stays false", () => {
    const target = new EventTarget();
    installSystemKeyTracker(target);
    expect(systemKeyHeld({ metaKey: false })).toBe(false);
    target.dispatchEvent(key("keydown", "OSLeft"));
    expect(systemKeyHeld({ metaKey: false })).toBe(true);
    target.dispatchEvent(key("keyup", "OSLeft"));
    expect(systemKeyHeld({ metaKey: false })).toBe(false);
    expect(systemKeyHeld({ metaKey: true })).toBe(true);
  });

  it("forgets a held key when the window loses the focus", () => {
    const target = new EventTarget();
    installSystemKeyTracker(target);
    target.dispatchEvent(key("keydown", "OSRight"));
    target.dispatchEvent(new Event("blur"));
    expect(systemKeyHeld()).toBe(false);
  });
});
