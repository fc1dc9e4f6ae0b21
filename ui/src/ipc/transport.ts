// The page's one way to call the back end. Every command is a POST to <base>/<name>; the reply
// is JSON, raw bytes, or (status 400) the back end's error text as a JSON string, which is
// thrown as that string.

declare global {
  interface Window {
    __TOVRIN_IPC__?: string;
  }
}

const defaultBase = "ipc://localhost";

function ipcBase(): string {
  const base = (globalThis as { __TOVRIN_IPC__?: unknown }).__TOVRIN_IPC__;
  return typeof base === "string" ? base : defaultBase;
}

function commandUrl(name: string): string {
  return ipcBase() + "/" + encodeURIComponent(name);
}

// A call whose reply is not one of the agreed forms: a fault of the channel, not of the
// command, so it is an Error rather than a text.
export class IpcProtocolError extends Error {
  override name = "IpcProtocolError";
}

// Exported for the contract replay, which also feeds it replies to calls the page never makes.
export async function readReply(response: Response): Promise<unknown> {
  if (response.status === 400) {
    const text = await response.text();
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      throw new IpcProtocolError(`Ablehnung ohne JSON-Text: ${text}`);
    }
    throw typeof message === "string" ? message : JSON.stringify(message);
  }
  if (response.status !== 200) {
    throw new IpcProtocolError(`Unerwarteter Status ${response.status} von ${response.url}`);
  }
  const type = response.headers.get("content-type") ?? "";
  if (type.split(";")[0]?.trim().toLowerCase() === "application/json") {
    const text = await response.text();
    return text === "" ? null : JSON.parse(text);
  }
  return new Uint8Array(await response.arrayBuffer());
}

// Calls a command with a JSON argument object (none: an empty object).
export async function invoke<T>(name: string, args: object = {}): Promise<T> {
  const response = await fetch(commandUrl(name), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return (await readReply(response)) as T;
}

// The parameter record travels as percent-encoded JSON, so the header holds visible ASCII only.
export function encodeParams(params: object): string {
  return encodeURIComponent(JSON.stringify(params));
}

export type RawBody = Uint8Array<ArrayBuffer> | ArrayBuffer;

// WebKitGTK's custom-scheme handler crashes the UI process when a request body is a Blob (or a
// FormData holding one), so only byte arrays are ever sent. Callers holding a Blob pass
// `new Uint8Array(await blob.arrayBuffer())`, which is what `blobBytes` does.
function rawBody(bytes: unknown): Uint8Array<ArrayBuffer> {
  if (bytes instanceof Uint8Array) return bytes as Uint8Array<ArrayBuffer>;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  const kind =
    typeof Blob !== "undefined" && bytes instanceof Blob
      ? "Blob"
      : typeof FormData !== "undefined" && bytes instanceof FormData
        ? "FormData"
        : typeof bytes;
  throw new TypeError(`Rohdaten müssen ein Uint8Array sein, nicht ${kind}`);
}

export async function blobBytes(blob: Blob): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await blob.arrayBuffer());
}

// Sends a byte array as the raw request body with its other parameters in `x-params`.
export async function invokeWithParams<T>(
  name: string,
  bytes: RawBody,
  params: object,
): Promise<T> {
  return invokeRaw<T>(name, bytes, encodeParams(params));
}

// The raw-body call with a header value given as it is (null: no header). Only the fake back
// end's replay and `invokeWithParams` use it.
export async function invokeRaw<T>(
  name: string,
  bytes: RawBody,
  xParams: string | null,
): Promise<T> {
  const body = rawBody(bytes);
  const headers: Record<string, string> = { "Content-Type": "application/octet-stream" };
  if (xParams !== null) headers["x-params"] = xParams;
  const response = await fetch(commandUrl(name), { method: "POST", headers, body });
  return (await readReply(response)) as T;
}
