// The settings hook run on a minimal stand-in for Preact's hooks, so its read, re-read and
// unmount rules are tested without a DOM.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const state = { value: undefined as unknown, cleanup: undefined as (() => void) | undefined };

vi.mock("preact/hooks", () => ({
  useState: (initial: unknown) => {
    if (state.value === undefined) state.value = initial;
    return [state.value, (next: unknown) => (state.value = next)];
  },
  useEffect: (effect: () => (() => void) | void) => {
    state.cleanup = effect() ?? undefined;
  },
}));

const { useSettings } = await import("./hooks");

let replies: (() => Response)[] = [];
let calls = 0;
let focusTarget = new EventTarget();
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  state.value = undefined;
  state.cleanup = undefined;
  replies = [];
  calls = 0;
  focusTarget = new EventTarget();
  vi.stubGlobal("window", focusTarget);
  vi.stubGlobal("fetch", async () => {
    calls++;
    const next = replies.shift();
    if (!next) throw new Error("unexpected call");
    return next();
  });
});

afterEach(() => {
  state.cleanup?.();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const settings = (alwaysOnTop: boolean) => () =>
  new Response(JSON.stringify({ alwaysOnTop }), {
    headers: { "Content-Type": "application/json" },
  });
const failure = () => new Response('"Einstellungen nicht lesbar"', { status: 400 });

describe("useSettings", () => {
  it("reads at mount and again on every focus; a failed read keeps the last value", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    replies.push(settings(false), failure, settings(true));
    expect(useSettings()).toBeNull();
    await settle();
    expect(state.value).toEqual({ alwaysOnTop: false });
    focusTarget.dispatchEvent(new Event("focus"));
    await settle();
    expect(state.value).toEqual({ alwaysOnTop: false });
    expect(logged).toHaveBeenCalledWith("Einstellungen nicht lesbar");
    focusTarget.dispatchEvent(new Event("focus"));
    await settle();
    expect(state.value).toEqual({ alwaysOnTop: true });
  });

  it("discards a read that completes after unmount and stops listening for focus", async () => {
    replies.push(settings(true));
    useSettings();
    state.cleanup?.();
    await settle();
    expect(state.value).toBeNull();
    focusTarget.dispatchEvent(new Event("focus"));
    await settle();
    expect(calls).toBe(1);
  });
});
