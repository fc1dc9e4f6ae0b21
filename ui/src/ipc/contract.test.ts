// Replays the contract fixtures on the page's side: every reply through the page's transport,
// the fake back end's model against the fixtures, and the bindings' requests against the
// requests the fixtures name.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  caseReply,
  caseRequest,
  contractFile,
  contractRoot,
  FakeBackend,
  loadContract,
  percentDecode,
  sameRequest,
  writeShotInfo,
  type ContractCase,
  type FakeReply,
  type FakeRequest,
} from "../../tests/fake-backend";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import * as bindings from "./commands";
import { invoke, invokeRaw, readReply } from "./transport";
import type { ShotInfo } from "./types";

const cases = loadContract();
const fake = new FakeBackend(cases);
let label = "editor";

function toResponse(reply: FakeReply): Response {
  return new Response(reply.body as BodyInit, {
    status: reply.status,
    headers: { "Content-Type": reply.contentType },
  });
}

// Routes the page's fetch into the fake, as the shell routes it into the dispatcher.
async function route(url: string, init: RequestInit): Promise<Response> {
  const name = decodeURIComponent(url.slice("ipc://localhost/".length));
  const headers = init.headers as Record<string, string>;
  const request: FakeRequest = {
    command: name,
    label,
    payload:
      headers["Content-Type"] === "application/json"
        ? { kind: "json", text: typeof init.body === "string" ? init.body : "" }
        : { kind: "bytes", bytes: init.body as Uint8Array },
    xParams: headers["x-params"] ?? null,
  };
  return toResponse(fake.handle(request));
}

beforeEach(() => {
  vi.stubGlobal("fetch", route);
  fake.requests.length = 0;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function prepare(entry: ContractCase): FakeRequest {
  fake.setGiven(entry.given);
  label = entry.request.label ?? "editor";
  return caseRequest(entry);
}

async function outcome(
  run: () => Promise<unknown>,
): Promise<{ value?: unknown; thrown?: unknown }> {
  try {
    return { value: await run() };
  } catch (thrown) {
    return { thrown };
  }
}

async function expectReply(entry: ContractCase, result: { value?: unknown; thrown?: unknown }) {
  const { reply } = entry;
  if ("reject" in reply) {
    expect(result).toEqual({ thrown: reply.reject });
  } else if ("json" in reply) {
    expect(result).toEqual({ value: JSON.parse(reply.json) as unknown });
  } else {
    const bytes =
      result.value instanceof Blob
        ? new Uint8Array(await result.value.arrayBuffer())
        : result.value;
    expect(bytes).toEqual(contractFile(reply.bytes));
  }
}

const label_ = (entry: ContractCase) => `${entry.file}: ${entry.name}`;

describe("contract through the page's transport", () => {
  it.each(cases.map((entry) => [label_(entry), entry] as const))("%s", async (_name, entry) => {
    const request = prepare(entry);
    const result = await outcome(async () => {
      if (entry.request.argsText !== undefined) {
        // Exact spellings the page never writes: hand the fake's reply to the page's reader.
        return readReply(toResponse(fake.handle(request)));
      }
      if (request.payload.kind === "bytes") {
        return invokeRaw(
          request.command,
          request.payload.bytes as Uint8Array<ArrayBuffer>,
          request.xParams,
        );
      }
      if (request.xParams !== null) {
        // A JSON payload with the header beside it.
        const response = await fetch(`ipc://localhost/${encodeURIComponent(request.command)}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "x-params": request.xParams },
          body: request.payload.text,
        });
        return readReply(response);
      }
      return invoke(request.command, JSON.parse(request.payload.text) as object);
    });
    await expectReply(entry, result);
  });
});

// The fake's stateful model answers exactly as the fixtures say wherever it answers at all.
describe("the fake back end's model agrees with the contract", () => {
  const model = new FakeBackend([], { replay: false });
  const modelled = cases.filter((entry) => {
    model.setGiven(entry.given);
    return model.handle(caseRequest(entry)).status !== 500;
  });

  it("covers the commands the views rely on", () => {
    const commands = new Set(modelled.map((entry) => entry.request.command));
    expect([...commands].sort()).toEqual([
      "available_update",
      "check_for_update",
      "choose_save_folder",
      "current_shot",
      "get_settings",
      "install_update",
      "open_screen_access_settings",
      "overlay_finish",
      "overlay_info",
      "overlay_ready",
      "pin_ready",
      "pin_shot",
      "program_status",
      "recording_elapsed",
      "resume_hotkeys",
      "screen_access",
      "set_settings",
      "shot_info",
      "shot_png",
      "shot_reduced",
      "suspend_hotkeys",
    ]);
  });

  it.each(modelled.map((entry) => [label_(entry), entry] as const))("%s", (_name, entry) => {
    model.setGiven(entry.given);
    const reply = model.handle({ ...caseRequest(entry), label: entry.request.label ?? "editor" });
    expect(reply).toEqual(caseReply(entry));
  });
});

type Call = (
  args: Record<string, unknown>,
  bytes: Uint8Array<ArrayBuffer>,
  params: Record<string, unknown>,
) => Promise<unknown>;

// How each binding is driven from a fixture's arguments, and which keys it sends.
const drivers: Record<string, { keys: string[]; raw?: true; call: Call }> = {
  shot_png: { keys: ["id"], call: (a) => bindings.fetchShotPng(a["id"] as number) },
  shot_reduced: {
    keys: ["id", "factor"],
    call: (a) => bindings.fetchShotReduced(a["id"] as number, a["factor"] as number),
  },
  current_shot: { keys: [], call: () => bindings.fetchCurrentShot() },
  pin_shot: { keys: [], call: () => bindings.fetchPinShot() },
  export_shot: {
    keys: ["id", "target"],
    call: (a) => bindings.exportShot(a["id"] as number, a["target"] as never),
  },
  open_images: { keys: ["paths"], call: (a) => bindings.openImages(a["paths"] as string[]) },
  copy_text: { keys: ["text"], call: (a) => bindings.copyText(a["text"] as string) },
  screen_access: { keys: [], call: () => bindings.queryScreenAccess() },
  recording_elapsed: { keys: [], call: () => bindings.queryRecordingElapsed() },
  open_screen_access_settings: { keys: [], call: () => bindings.openScreenAccessSettings() },
  get_settings: { keys: [], call: () => bindings.getSettings() },
  set_settings: {
    keys: ["settings"],
    call: (a) => bindings.setSettings(a["settings"] as never),
  },
  suspend_hotkeys: { keys: [], call: () => bindings.suspendHotkeys() },
  resume_hotkeys: { keys: [], call: () => bindings.resumeHotkeys() },
  choose_save_folder: { keys: [], call: () => bindings.chooseSaveFolder() },
  program_status: { keys: [], call: () => bindings.queryProgramStatus() },
  export_image: {
    keys: ["scale", "target"],
    raw: true,
    call: (_a, bytes, p) => bindings.exportImage(bytes, p["scale"] as number, p["target"] as never),
  },
  export_patches: {
    keys: ["scale", "target", "shot", "crop", "boxes", "alpha"],
    raw: true,
    call: (_a, bytes, p) =>
      bindings.exportPatches(bytes, p["scale"] as number, p["target"] as never, {
        shot: p["shot"] as number,
        crop: p["crop"] as never,
        boxes: p["boxes"] as never,
        alpha: p["alpha"] as boolean,
      }),
  },
  pin_image: {
    keys: ["scale"],
    raw: true,
    call: (_a, bytes, p) => bindings.pinImage(bytes, p["scale"] as number),
  },
  recognize_text: {
    keys: ["scale"],
    raw: true,
    call: (_a, bytes) => bindings.recognizeText(bytes),
  },
};

const droppedReplies = new Set([
  "open_images",
  "copy_text",
  "open_screen_access_settings",
  "pin_image",
  "suspend_hotkeys",
]);

// A case a binding can make: the payload kind it sends, exactly its keys, and for raw bodies a
// header that is the page's own encoding of the parameters.
function drivable(
  entry: ContractCase,
): { args: Record<string, unknown>; params: Record<string, unknown> } | null {
  const driver = drivers[entry.request.command];
  if (!driver || entry.request.argsText !== undefined) return null;
  const request = caseRequest(entry);
  if ((request.payload.kind === "bytes") !== (driver.raw === true)) return null;
  if (request.payload.kind === "json") {
    if (request.xParams !== null) return null;
    const args = JSON.parse(request.payload.text) as unknown;
    if (args === null || typeof args !== "object" || Array.isArray(args)) return null;
    const keys = Object.keys(args).sort();
    return keys.join() === [...driver.keys].sort().join()
      ? { args: args as Record<string, unknown>, params: {} }
      : null;
  }
  if (request.xParams === null) return null;
  try {
    const params = JSON.parse(decodeURIComponent(request.xParams)) as Record<string, unknown>;
    if (encodeURIComponent(JSON.stringify(params)) !== request.xParams) return null;
    if (Object.keys(params).join() !== driver.keys.join()) return null;
    if (entry.request.command === "recognize_text" && params["scale"] !== 1) return null;
    return { args: {}, params };
  } catch {
    return null;
  }
}

describe("bindings send the contract's requests", () => {
  const driven = cases.filter((entry) => drivable(entry) !== null);

  it("drives every command the fixtures cover and the page calls", () => {
    const covered = new Set(driven.map((entry) => entry.request.command));
    const inFixtures = new Set(
      cases.map((entry) => entry.request.command).filter((name) => name in drivers),
    );
    expect([...covered].sort()).toEqual([...inFixtures].sort());
  });

  it.each(driven.map((entry) => [label_(entry), entry] as const))("%s", async (_name, entry) => {
    const request = prepare(entry);
    const { args, params } = drivable(entry)!;
    const bytes = (
      request.payload.kind === "bytes" ? request.payload.bytes : new Uint8Array()
    ) as Uint8Array<ArrayBuffer>;
    const result = await outcome(() => drivers[entry.request.command]!.call(args, bytes, params));
    const sent = fake.requests.filter((call) => !call.command.startsWith("plugin:"));
    expect(sent).toHaveLength(1);
    expect(sameRequest(sent[0]!, request)).toBe(true);
    if (droppedReplies.has(entry.request.command) && "json" in entry.reply) {
      expect(result).toEqual({ value: undefined });
    } else {
      await expectReply(entry, result);
    }
  });
});

describe("records and percent decoding", () => {
  const records = JSON.parse(readFileSync(join(contractRoot, "records.json"), "utf8")) as {
    cases: { name: string; record: string; value: unknown; json: string }[];
  };

  it.each(records.cases.map((entry) => [entry.name, entry] as const))("%s", (_name, entry) => {
    expect(JSON.parse(entry.json)).toEqual(entry.value);
    if (entry.record === "ShotInfo" || entry.record === "event:shot-ready") {
      expect(writeShotInfo(entry.value as ShotInfo)).toBe(entry.json);
    }
  });

  const table = JSON.parse(readFileSync(join(contractRoot, "percent-decode.json"), "utf8")) as {
    cases: { input: string; output: string }[];
  };

  it.each(table.cases.map((entry) => [entry.input, entry.output] as const))(
    "%j decodes to %j",
    (input, output) => {
      expect(percentDecode(input)).toBe(output);
    },
  );

  it("decodes what the page encodes back to the same text", () => {
    const path = "/home/anna/Mein Bild ü → ✓ 😀 (1).png";
    expect(percentDecode(encodeURIComponent(JSON.stringify({ path })))).toBe(
      JSON.stringify({ path }),
    );
  });
});
