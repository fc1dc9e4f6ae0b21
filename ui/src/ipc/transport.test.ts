import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { exportImage, fetchShotPng, pinImage, recognizeText } from "./commands";
import { blobBytes, invoke, invokeWithParams } from "./transport";

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

let sent: Sent[] = [];
let reply: () => Response;

beforeEach(() => {
  sent = [];
  reply = () => new Response("null", { headers: { "Content-Type": "application/json" } });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    sent.push({
      url,
      method: init.method ?? "GET",
      headers: init.headers as Record<string, string>,
      body: init.body,
    });
    return reply();
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255]);

describe("requests", () => {
  it("sends JSON commands as a JSON body to the ipc origin", async () => {
    await invoke("export_shot", { id: 7, target: { kind: "copy" } });
    expect(sent).toEqual([
      {
        url: "ipc://localhost/export_shot",
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: '{"id":7,"target":{"kind":"copy"}}',
      },
    ]);
  });

  it("sends an empty object when a command has no arguments", async () => {
    await invoke("current_shot");
    expect(sent[0]?.body).toBe("{}");
  });

  it("uses the base the host page sets and percent-encodes the name", async () => {
    vi.stubGlobal("__TOVRIN_IPC__", "http://ipc.localhost");
    await invoke("plugin:event|listen", {});
    await invoke("shot_png ", {});
    expect(sent.map((request) => request.url)).toEqual([
      "http://ipc.localhost/plugin%3Aevent%7Clisten",
      "http://ipc.localhost/shot_png%20",
    ]);
  });

  it("sends raw bodies as bytes with the parameters in x-params", async () => {
    await exportImage(png, 2, { kind: "saveAs", path: "/home/anna/Mein Bild ü.png" });
    const request = sent[0]!;
    expect(request.headers["Content-Type"]).toBe("application/octet-stream");
    expect(request.body).toBeInstanceOf(Uint8Array);
    expect([...(request.body as Uint8Array)]).toEqual([...png]);
    const header = request.headers["x-params"]!;
    expect(header).toMatch(/^[\x21-\x7e]+$/u);
    expect(header).toBe(
      "%7B%22scale%22%3A2%2C%22target%22%3A%7B%22kind%22%3A%22saveAs%22%2C%22path%22%3A%22%2Fhome%2Fanna%2FMein%20Bild%20%C3%BC.png%22%7D%7D",
    );
    expect(JSON.parse(decodeURIComponent(header))).toEqual({
      scale: 2,
      target: { kind: "saveAs", path: "/home/anna/Mein Bild ü.png" },
    });
  });

  it("keeps the encoding's unreserved marks as they are", async () => {
    await invokeWithParams("pin_image", png, { scale: 1, note: "a-b_c.d!e~f*g'h(i)" });
    expect(decodeURIComponent(sent[0]!.headers["x-params"]!)).toContain("a-b_c.d!e~f*g'h(i)");
    expect(sent[0]!.headers["x-params"]).toContain("a-b_c.d!e~f*g'h(i)");
  });

  it("always sends the scale 1 to text recognition and the given scale to a pin", async () => {
    await recognizeText(png);
    await pinImage(png, 1.5);
    expect(sent.map((request) => decodeURIComponent(request.headers["x-params"]!))).toEqual([
      '{"scale":1}',
      '{"scale":1.5}',
    ]);
  });

  it("turns an ArrayBuffer into a byte array", async () => {
    await invokeWithParams("pin_image", png.slice().buffer, { scale: 1 });
    expect(sent[0]!.body).toBeInstanceOf(Uint8Array);
  });

  it.each([
    ["a Blob", () => new Blob([png]), "Blob"],
    ["a FormData", () => new FormData(), "FormData"],
    ["a string", () => "abc", "string"],
  ])("refuses %s as a raw body before anything is sent", async (_name, body, kind) => {
    await expect(invokeWithParams("pin_image", body() as never, { scale: 1 })).rejects.toThrow(
      `Rohdaten müssen ein Uint8Array sein, nicht ${kind}`,
    );
    expect(sent).toEqual([]);
  });

  it("reads a Blob into the bytes that may be sent", async () => {
    const bytes = await blobBytes(new Blob([png]));
    await invokeWithParams("pin_image", bytes, { scale: 1 });
    expect([...(sent[0]!.body as Uint8Array)]).toEqual([...png]);
  });
});

describe("replies", () => {
  it("parses JSON replies, an empty body being null", async () => {
    reply = () =>
      new Response('{"id":1,"width":2,"height":1,"scale":1.0}', {
        headers: { "Content-Type": "application/json; charset=utf-8" },
      });
    await expect(invoke("current_shot")).resolves.toEqual({ id: 1, width: 2, height: 1, scale: 1 });
    reply = () => new Response("", { headers: { "Content-Type": "application/json" } });
    await expect(invoke("copy_text", { text: "x" })).resolves.toBeNull();
  });

  it("hands back raw replies as bytes and shot_png as a PNG blob", async () => {
    reply = () => new Response(png, { headers: { "Content-Type": "image/png" } });
    const bytes = await invoke<Uint8Array>("shot_png", { id: 1 });
    expect([...bytes]).toEqual([...png]);
    const blob = await fetchShotPng(1);
    expect(blob.type).toBe("image/png");
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([...png]);
  });

  it("throws a rejection as the back end's text itself", async () => {
    reply = () => new Response('"Bild 7 ist nicht mehr vorhanden"', { status: 400 });
    const error = await invoke("shot_png", { id: 7 }).catch((thrown: unknown) => thrown);
    expect(error).toBe("Bild 7 ist nicht mehr vorhanden");
  });

  it("treats other statuses and unreadable rejections as faults of the channel", async () => {
    reply = () => new Response("oops", { status: 500 });
    await expect(invoke("current_shot")).rejects.toThrow("Unerwarteter Status 500");
    reply = () => new Response("not json", { status: 400 });
    await expect(invoke("current_shot")).rejects.toThrow("Ablehnung ohne JSON-Text: not json");
  });
});
