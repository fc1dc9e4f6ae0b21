import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { onRecordingStarted, onSettingsTab, onShotReady } from "./commands";
import { listen } from "./events";

type Deliver = (name: string, payloadJson: string) => void;
const deliver = (name: string, payload: string) =>
  (globalThis as unknown as { __ipc_event: Deliver }).__ipc_event(name, payload);

let shellCalls: string[] = [];

beforeEach(() => {
  shellCalls = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    shellCalls.push(
      `${decodeURIComponent(url.slice(url.lastIndexOf("/") + 1))} ${typeof init.body === "string" ? init.body : ""}`,
    );
    return new Response("null", { headers: { "Content-Type": "application/json" } });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("event entry", () => {
  it("hands each listener of a name the parsed payload, and none of another name", async () => {
    const shots: unknown[] = [];
    const tabs: unknown[] = [];
    const stopShots = await onShotReady((info) => shots.push(info));
    const stopTabs = await onSettingsTab((tab) => tabs.push(tab));
    deliver("shot-ready", '{"id":3,"width":4,"height":2,"scale":2.0}');
    deliver("settings-tab", '"updates"');
    deliver("menu", '"copy"');
    expect(shots).toEqual([{ id: 3, width: 4, height: 2, scale: 2 }]);
    expect(tabs).toEqual(["updates"]);
    stopShots();
    stopTabs();
  });

  it("stops delivering after unsubscribing, and unsubscribing twice is harmless", async () => {
    const seen: unknown[] = [];
    const stop = await listen("update-progress", (payload) => seen.push(payload));
    deliver("update-progress", '{"downloaded":10,"total":null}');
    stop();
    stop();
    deliver("update-progress", '{"downloaded":20,"total":null}');
    expect(seen).toEqual([{ downloaded: 10, total: null }]);
    expect(shellCalls.filter((call) => call.startsWith("plugin:event|unlisten"))).toHaveLength(1);
  });

  it("tells the shell about subscriptions but does not depend on it", async () => {
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Load failed");
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    let started = 0;
    const stop = await onRecordingStarted(() => started++);
    deliver("recording-started", "null");
    expect(started).toBe(1);
    stop();
    await vi.waitFor(() => expect(logged).toHaveBeenCalledTimes(2));
  });

  it("sends listen with the event name and a handler id", async () => {
    const stop = await listen("shot-ready", () => {});
    stop();
    expect(shellCalls[0]).toMatch(
      /^plugin:event\|listen \{"event":"shot-ready","target":\{"kind":"Any"\},"handler":\d+\}$/u,
    );
    expect(shellCalls[1]).toMatch(
      /^plugin:event\|unlisten \{"event":"shot-ready","eventId":\d+\}$/u,
    );
  });

  it("keeps delivering to the others when a listener throws or the payload is unreadable", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: unknown[] = [];
    const stopA = await listen("menu", () => {
      throw new Error("boom");
    });
    const stopB = await listen("menu", (payload) => seen.push(payload));
    deliver("menu", '"undo"');
    deliver("menu", "{not json");
    expect(seen).toEqual(["undo"]);
    expect(logged).toHaveBeenCalledTimes(2);
    stopA();
    stopB();
  });
});
