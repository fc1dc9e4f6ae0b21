// A fake back end for the page's tests. It models the few commands the views need with state
// (shots, the current shot, the calling window's label) and answers everything else by
// replaying the contract fixtures in /contract, matched on the exact request. The model is
// itself checked against the same fixtures, so views are tested against the contract.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const contractRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../contract");
// Stands for ${dir}: the page never touches it, so any fixed folder will do.
export const fakeDir = "/tmp/tovrin-contract";
const updatesBySystem = "Tovrin wird über die Paketverwaltung des Systems aktualisiert.";

export interface ContractRequest {
  command: string;
  label?: string;
  args?: unknown;
  argsText?: string;
  body?: string | { hex: string };
  xParams?: string;
}

export type ContractReply =
  { json: string } | { bytes: string; contentType: string } | { reject: string };

export interface ContractShot {
  id: number;
  png: string;
  scale: number;
}

export interface ContractGiven {
  shots?: ContractShot[];
  dropped?: number[];
  current?: number;
  cursor?: { x: number; y: number };
  update?: string;
  settings?: Record<string, unknown>;
  autostart?: boolean;
  refused?: Record<string, string>;
  unwritable?: boolean;
  started?: boolean;
  folder?: string | null;
  folders?: string[];
  trayHost?: boolean;
  updateKey?: string;
  home?: string[];
  noKeyGrabber?: string;
  overlay?: unknown;
  recording?: "prepared" | { runningFor: number };
}

export interface ContractCase {
  file: string;
  name: string;
  given?: ContractGiven;
  request: ContractRequest;
  reply: ContractReply;
  effects?: Record<string, unknown>;
}

function substitute<T>(value: T): T {
  const text = JSON.stringify(value)
    .replaceAll("${dir}", fakeDir)
    .replaceAll("${contract}", contractRoot);
  return JSON.parse(text) as T;
}

export function loadContract(root: string = contractRoot): ContractCase[] {
  const files = [
    "dispatch.json",
    "raw-body.json",
    ...readdirSync(join(root, "commands"))
      .filter((name) => name.endsWith(".json"))
      .sort()
      .map((name) => `commands/${name}`),
  ];
  return files.flatMap((file) => {
    const parsed = JSON.parse(readFileSync(join(root, file), "utf8")) as {
      cases: Omit<ContractCase, "file">[];
    };
    return parsed.cases.map((entry) => substitute({ ...entry, file }));
  });
}

export function contractFile(path: string): Uint8Array {
  return new Uint8Array(readFileSync(join(contractRoot, path)));
}

function hexBytes(hex: string): Uint8Array {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

export type Payload = { kind: "json"; text: string } | { kind: "bytes"; bytes: Uint8Array };

export interface FakeRequest {
  command: string;
  label: string;
  payload: Payload;
  xParams: string | null;
}

export type FakeReply =
  | { status: 200; contentType: string; body: string | Uint8Array }
  | { status: 400; contentType: "application/json"; body: string }
  | { status: 500; contentType: "text/plain"; body: string };

// The request a fixture case describes, in the form the fake receives calls.
export function caseRequest(entry: ContractCase): FakeRequest {
  const { request } = entry;
  let payload: Payload;
  if (request.body !== undefined) {
    const bytes =
      typeof request.body === "string" ? contractFile(request.body) : hexBytes(request.body.hex);
    payload = { kind: "bytes", bytes };
  } else {
    payload = { kind: "json", text: request.argsText ?? JSON.stringify(request.args ?? {}) };
  }
  return {
    command: request.command,
    label: request.label ?? "editor",
    payload,
    xParams: request.xParams ?? null,
  };
}

export function caseReply(entry: ContractCase): FakeReply {
  const { reply } = entry;
  if ("json" in reply) return { status: 200, contentType: "application/json", body: reply.json };
  if ("bytes" in reply) {
    return { status: 200, contentType: reply.contentType, body: contractFile(reply.bytes) };
  }
  return { status: 400, contentType: "application/json", body: JSON.stringify(reply.reject) };
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

function samePayload(a: Payload, b: Payload): boolean {
  if (a.kind === "bytes" || b.kind === "bytes") {
    return a.kind === "bytes" && b.kind === "bytes" && sameBytes(a.bytes, b.bytes);
  }
  if (a.text === b.text) return true;
  // Spelling only matters where a case gives exact text; otherwise compare as JSON.
  try {
    return canonical(JSON.parse(a.text)) === canonical(JSON.parse(b.text));
  } catch {
    return false;
  }
}

function canonical(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  if (value !== null && typeof value === "object") {
    const entries = Object.entries(value as Record<string, unknown>).sort(([a], [b]) =>
      a < b ? -1 : a > b ? 1 : 0,
    );
    return `{${entries.map(([key, item]) => `${JSON.stringify(key)}:${canonical(item)}`).join(",")}}`;
  }
  return JSON.stringify(value);
}

export function sameRequest(a: FakeRequest, b: FakeRequest): boolean {
  return (
    a.command === b.command &&
    a.label === b.label &&
    a.xParams === b.xParams &&
    samePayload(a.payload, b.payload)
  );
}

// The native writer's float rule: shortest round-trip digits, plain from 1e-5 up to 1e16 with
// ".0" on whole numbers, exponent form outside, null for NaN and infinities.
export function writeF64(value: number): string {
  if (!Number.isFinite(value)) return "null";
  if (value === 0) return Object.is(value, -0) ? "-0.0" : "0.0";
  const magnitude = Math.abs(value);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    const text = String(value);
    return text.includes(".") ? text : `${text}.0`;
  }
  return value.toExponential();
}

export interface ShotInfo {
  id: number;
  width: number;
  height: number;
  scale: number;
}

export function writeShotInfo(info: ShotInfo): string {
  return `{"id":${info.id},"width":${info.width},"height":${info.height},"scale":${writeF64(info.scale)}}`;
}

// percent_decode: %XX escapes to bytes, everything else kept, then UTF-8 with U+FFFD for each
// maximal ill-formed subpart (what the WHATWG decoder does).
export function percentDecode(input: string): string {
  const bytes: number[] = [];
  for (let i = 0; i < input.length; i++) {
    const code = input.charCodeAt(i);
    const pair = input.slice(i + 1, i + 3);
    if (code === 0x25 && /^[0-9a-fA-F]{2}$/u.test(pair)) {
      bytes.push(parseInt(pair, 16));
      i += 2;
    } else {
      bytes.push(code);
    }
  }
  return new TextDecoder("utf-8", { fatal: false }).decode(new Uint8Array(bytes));
}

// Width and height from a PNG's header chunk.
export function pngSize(png: Uint8Array): { width: number; height: number } {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  if (png.length < 24 || view.getUint32(12) !== 0x49484452) throw new Error("kein PNG");
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The settings record as the back end writes it: nineteen keys in this order, the nested
// records in theirs. A record read from the page takes these for every key it leaves out.
export const defaultSettings = {
  hotkeys: {
    fullscreen: "CmdOrCtrl+Shift+1",
    area: "CmdOrCtrl+Shift+2",
    t3Area: "Control+Alt+CmdOrCtrl+T",
    repeatArea: null,
    anyWindow: null,
    activeWindow: null,
    ocr: "Control+Alt+CmdOrCtrl+O",
    record: "Control+Alt+CmdOrCtrl+R",
    recordFullscreen: "Control+Alt+CmdOrCtrl+F",
    showApp: null,
  } as Record<string, string | null>,
  saveFolder: null as string | null,
  saveFormat: "auto",
  downscaleOnSave: false,
  afterCapture: { show: true, copy: false, save: false } as Record<string, boolean>,
  areaOpens: "editor",
  thumbnailClosing: "manual",
  captureCursor: "auto",
  ocrRemoveLineBreaks: false,
  escCopies: true,
  escSaves: false,
  alwaysOnTop: false,
  preferActualSize: true,
  colorFormat: "hex",
  launchAtLogin: false,
  t3Window: "T3 Code",
  welcomeShown: false,
  autoUpdateCheck: true,
  permissionEpoch: 0,
};
export type SettingsRecord = typeof defaultSettings;

const settingsChoices: Record<string, readonly string[]> = {
  saveFormat: ["png", "auto"],
  areaOpens: ["editor", "thumbnail"],
  thumbnailClosing: ["manual", "automatic"],
  captureCursor: ["auto", "include", "exclude"],
  colorFormat: ["hex", "rgb", "cssRgba", "oklch"],
};

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// Fills what a record leaves out from the defaults, at every level, in the written order. A
// value of the wrong kind gives null: the fixtures hold those rejection texts.
export function readSettings(value: unknown): SettingsRecord | null {
  if (!isObject(value)) return null;
  const out: Record<string, unknown> = {};
  for (const [key, fallback] of Object.entries(defaultSettings)) {
    const given = value[key];
    if (given === undefined) {
      out[key] = structuredClone(fallback);
    } else if (key === "hotkeys" || key === "afterCapture") {
      if (!isObject(given)) return null;
      const inner: Record<string, unknown> = {};
      for (const [name, innerFallback] of Object.entries(fallback as object)) {
        const item = given[name];
        const ok =
          key === "hotkeys"
            ? item === undefined || item === null || typeof item === "string"
            : item === undefined || typeof item === "boolean";
        if (!ok) return null;
        inner[name] = item === undefined ? innerFallback : item;
      }
      out[key] = inner;
    } else if (key in settingsChoices) {
      if (!settingsChoices[key]!.includes(given as string)) return null;
      out[key] = given;
    } else if (key === "saveFolder") {
      if (given !== null && typeof given !== "string") return null;
      out[key] = given;
    } else if (key === "permissionEpoch") {
      if (typeof given !== "number" || !Number.isInteger(given) || given < 0) return null;
      out[key] = given;
    } else {
      if (typeof given !== typeof fallback) return null;
      out[key] = given;
    }
  }
  return out as SettingsRecord;
}

// The set hotkeys of a record, absent ones left out.
export function setHotkeys(record: SettingsRecord): Record<string, string> {
  return Object.fromEntries(
    Object.entries(record.hotkeys).filter((entry): entry is [string, string] => entry[1] !== null),
  );
}

interface StoredShot {
  png: Uint8Array;
  info: ShotInfo;
}

const u32Max = 4294967295;

export function json(body: string): FakeReply {
  return { status: 200, contentType: "application/json", body };
}

export function reject(text: string): FakeReply {
  return { status: 400, contentType: "application/json", body: JSON.stringify(text) };
}

interface WireRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface OverlayInfo {
  mode: string;
  display: { displayId: number; shotId: number; frame: WireRect; scale: number };
  windows: { id: number; frame: WireRect; app: string; title: string }[];
}

function writeRect(r: WireRect): string {
  return `{"x":${writeF64(r.x)},"y":${writeF64(r.y)},"width":${writeF64(r.width)},"height":${writeF64(r.height)}}`;
}

// The native writer's text for an OverlayInfo.
export function writeOverlayInfo(info: OverlayInfo): string {
  const d = info.display;
  const windows = info.windows.map(
    (w) =>
      `{"id":${w.id},"frame":${writeRect(w.frame)},"app":${JSON.stringify(w.app)},"title":${JSON.stringify(w.title)}}`,
  );
  return (
    `{"mode":${JSON.stringify(info.mode)},"display":{"displayId":${d.displayId},"shotId":${d.shotId},` +
    `"frame":${writeRect(d.frame)},"scale":${writeF64(d.scale)}},"windows":[${windows.join(",")}]}`
  );
}

// A selection as the overlay page writes it; anything else is left to the fixtures.
function pageSelection(value: unknown): boolean {
  if (value === null || typeof value !== "object") return false;
  const selection = value as Record<string, unknown>;
  const keys = Object.keys(selection).join(",");
  const rect = selection["rect"] as Record<string, unknown> | undefined;
  switch (selection["kind"]) {
    case "cancel":
      return keys === "kind";
    case "window":
      return keys === "kind,id" && Number.isInteger(selection["id"]);
    case "area":
      return (
        keys === "kind,rect" &&
        rect !== null &&
        typeof rect === "object" &&
        Object.keys(rect).join(",") === "x,y,width,height" &&
        Object.values(rect).every((v) => typeof v === "number")
      );
    default:
      return false;
  }
}

export class FakeBackend {
  readonly shots = new Map<number, StoredShot>();
  // The capture overlay's session: what overlay_info answers, and the finishes it received.
  overlay: unknown = null;
  readonly overlayFinishes: unknown[] = [];
  current: number | null = null;
  nextId = 1;
  readonly requests: FakeRequest[] = [];
  private givenKey = canonical({});

  // The settings model: the stored record, the start-at-login entry, the combinations another
  // program holds (accelerator → the grabber's text), the folder picker's answer.
  settings: SettingsRecord = readSettings({})!;
  autostart = false;
  refused: Record<string, string> = {};
  unwritable = false;
  folder: string | null = null;
  // A picked folder the model cannot judge (a fixture's path that may not exist): the fixtures
  // answer whether it is refused.
  private folderUnknown = false;
  // What program_status tells: the last registration's failures, the tray host, the update
  // road and the folder used while none is set.
  refusedHotkeys: string[] = [];
  trayShown = true;
  updatesBySystem = false;
  defaultSaveFolder = "/home/anna/Schreibtisch";
  // Why no key grabber could be opened; null while one is.
  noKeyGrabber: string | null = null;
  // Every record set_settings received, in order; each registration's set hotkeys.
  readonly saved: SettingsRecord[] = [];
  readonly registered: Record<string, string>[] = [];
  suspended = false;
  // When set, set_settings rejects with this text (a failed save) and changes nothing.
  settingsRejection: string | null = null;
  // When set, run_action rejects with this text.
  actionRejection: string | null = null;
  private readonly held = new Map<string, Promise<void>>();
  // The updater model: the pending update's version, what a check finds (a version, none or
  // its rejection; without an updater configuration every check fails), an install's rejection.
  update: string | null = null;
  checkFinds: { version: string | null } | { reject: string } = {
    reject: "Die Update-Suche ist fehlgeschlagen: Updater does not have any endpoints set.",
  };
  installRejection: string | null = null;
  // How long the running recording has run (ms); null while none runs.
  recordingElapsed: number | null = null;

  constructor(
    private readonly cases: ContractCase[] = [],
    private readonly options: { model?: boolean; replay?: boolean } = {},
  ) {}

  // Sets the state a fixture case starts from.
  setGiven(given: ContractGiven | undefined): void {
    this.shots.clear();
    this.current = given?.current ?? null;
    this.overlay = given?.overlay ?? null;
    let highest = 0;
    for (const shot of given?.shots ?? []) {
      const png = contractFile(shot.png);
      this.shots.set(shot.id, { png, info: { id: shot.id, ...pngSize(png), scale: shot.scale } });
      highest = Math.max(highest, shot.id);
    }
    for (const id of given?.dropped ?? []) highest = Math.max(highest, id);
    this.nextId = highest + 1;
    this.settings = readSettings(given?.settings ?? {})!;
    this.autostart = given?.autostart ?? false;
    this.refused = { ...given?.refused };
    this.noKeyGrabber = given?.noKeyGrabber ?? null;
    this.unwritable = given?.unwritable ?? false;
    this.folder = given?.folder ?? null;
    const made = (given?.folders ?? []).map((folder) => `${fakeDir}/${folder}`);
    this.folderUnknown =
      this.folder !== null && this.folder !== fakeDir && !made.includes(this.folder);
    this.trayShown = given?.trayHost ?? false;
    this.updatesBySystem = given?.updateKey === undefined;
    const home = `${fakeDir}/home`;
    this.defaultSaveFolder = given?.home?.includes("Desktop") ? `${home}/Desktop` : home;
    this.refusedHotkeys = given?.started ? this.failures(this.settings) : [];
    this.update = given?.update ?? null;
    const recording = given?.recording;
    this.recordingElapsed =
      typeof recording === "object" && recording !== null ? recording.runningFor : null;
    this.givenKey = canonical(given ?? {});
  }

  // Holds every call of the command until the returned function is called; the held calls are
  // then answered from the state of that moment (a picker closing with `folder`, say).
  hold(command: string): () => void {
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    this.held.set(command, released);
    return () => {
      this.held.delete(command);
      release();
    };
  }

  // As handle, but a held command answers only when it is released.
  async respond(request: FakeRequest): Promise<FakeReply> {
    const held = this.held.get(request.command);
    if (held) {
      this.requests.push(request);
      await held;
      return this.answer(request);
    }
    return this.handle(request);
  }

  private failures(record: SettingsRecord): string[] {
    // Without a grabber every set hotkey fails for the same reason.
    const reason = (accelerator: string) => this.noKeyGrabber ?? this.refused[accelerator];
    return Object.values(setHotkeys(record))
      .filter((accelerator) => reason(accelerator) !== undefined)
      .map((accelerator) => `${accelerator}: ${reason(accelerator)}`);
  }

  private registerHotkeys(record: SettingsRecord): FakeReply {
    this.suspended = false;
    this.registered.push(setHotkeys(record));
    this.refusedHotkeys = this.failures(record);
    return json(JSON.stringify(this.refusedHotkeys));
  }

  private setSettings(value: unknown): FakeReply | null {
    const sent = readSettings(value);
    if (sent === null || this.unwritable) return null;
    this.saved.push(sent);
    if (this.settingsRejection !== null) return reject(this.settingsRejection);
    this.autostart = sent.launchAtLogin;
    const old = this.settings;
    this.settings = sent;
    if (canonical(old.hotkeys) === canonical(sent.hotkeys)) return json("[]");
    return this.registerHotkeys(sent);
  }

  addShot(png: Uint8Array, scale = 1): ShotInfo {
    const info = { id: this.nextId++, ...pngSize(png), scale };
    this.shots.set(info.id, { png, info });
    return info;
  }

  dropShot(id: number): void {
    this.shots.delete(id);
    if (this.current === id) this.current = null;
  }

  // A test's own answers, asked before anything else (null: not answered here).
  answerWith: ((request: FakeRequest) => FakeReply | null) | null = null;

  handle(request: FakeRequest): FakeReply {
    this.requests.push(request);
    return this.answer(request);
  }

  private answer(request: FakeRequest): FakeReply {
    const own = this.answerWith?.(request) ?? null;
    if (own !== null) return own;
    if (request.command === "plugin:app|version") return json('"0.4.0"');
    if (request.command.startsWith("plugin:")) return json("null");
    if (this.options.model !== false) {
      const modelled = this.model(request);
      if (modelled) return modelled;
    }
    if (this.options.replay !== false) {
      const found = this.cases.find(
        (entry) =>
          canonical(entry.given ?? {}) === this.givenKey &&
          sameRequest(caseRequest(entry), request),
      );
      if (found) return caseReply(found);
    }
    const shown =
      request.payload.kind === "json"
        ? request.payload.text
        : `${request.payload.bytes.length} Bytes, x-params ${request.xParams === null ? "fehlt" : percentDecode(request.xParams)}`;
    return {
      status: 500,
      contentType: "text/plain",
      body: `Kein Vertragsfall für ${request.command} (${request.label}): ${shown}`,
    };
  }

  // Answers only page-shaped calls (JSON written as the page writes it); anything else is left
  // to the fixtures, which hold the exact rejection texts.
  private model(request: FakeRequest): FakeReply | null {
    if (request.payload.kind !== "json") return null;
    let args: unknown;
    try {
      args = JSON.parse(request.payload.text);
    } catch {
      return null;
    }
    if (args === null || typeof args !== "object" || Array.isArray(args)) return null;
    if (JSON.stringify(args) !== request.payload.text) return null;
    const record = args as Record<string, unknown>;
    const id = record["id"];
    const validId = typeof id === "number" && Number.isInteger(id) && id >= 0 && id <= u32Max;
    switch (request.command) {
      case "current_shot": {
        const shot = this.current === null ? undefined : this.shots.get(this.current);
        return json(shot ? writeShotInfo(shot.info) : "null");
      }
      case "shot_info": {
        if (!validId) return null;
        const shot = this.shots.get(id);
        return json(shot ? writeShotInfo(shot.info) : "null");
      }
      case "shot_png": {
        if (!validId) return null;
        const shot = this.shots.get(id);
        if (!shot) return reject(`Bild ${id} ist nicht mehr vorhanden`);
        return { status: 200, contentType: "image/png", body: shot.png };
      }
      case "shot_reduced": {
        const factor = record["factor"];
        if (!validId || typeof factor !== "number" || !Number.isInteger(factor)) return null;
        if (factor < 0 || factor > u32Max) return null;
        if (factor === 0) return reject("Ungültiger Maßstab");
        const shot = this.shots.get(id);
        if (!shot) return reject(`Bild ${id} ist nicht mehr vorhanden`);
        // No encoder here: any factor answers the stored PNG, which the page shows alike.
        return { status: 200, contentType: "image/png", body: shot.png };
      }
      case "pin_shot": {
        const match = /^pin-\+?([0-9]+)$/u.exec(request.label);
        const number = match ? Number(match[1]) : NaN;
        const shot = number <= u32Max ? this.shots.get(number) : undefined;
        return json(shot ? writeShotInfo(shot.info) : "null");
      }
      case "get_settings":
        return json(JSON.stringify({ ...this.settings, launchAtLogin: this.autostart }));
      case "set_settings":
        return this.setSettings(record["settings"]);
      case "suspend_hotkeys":
        this.suspended = true;
        return json("null");
      case "resume_hotkeys":
        return this.registerHotkeys(this.settings);
      case "choose_save_folder":
        return this.folderUnknown ? null : json(JSON.stringify(this.folder));
      case "program_status":
        return json(
          JSON.stringify({
            refusedHotkeys: this.refusedHotkeys,
            trayShown: this.trayShown,
            updatesBySystem: this.updatesBySystem,
            defaultSaveFolder: this.defaultSaveFolder,
            shortcutsInDesktopSettings: this.noKeyGrabber !== null,
          }),
        );
      case "run_action":
        if (typeof record["id"] !== "string") return null;
        return this.actionRejection === null ? json("null") : reject(this.actionRejection);
      case "close_window":
        return json("null");
      case "recording_elapsed":
        return json(this.recordingElapsed === null ? "null" : String(this.recordingElapsed));
      case "overlay_info":
        return json(this.overlay === null ? "null" : writeOverlayInfo(this.overlay as OverlayInfo));
      case "overlay_ready":
        return json("null");
      case "overlay_finish": {
        if (!pageSelection(record["selection"])) return null;
        this.overlayFinishes.push(record["selection"]);
        return json("null");
      }
      case "screen_access":
        return json('"granted"');
      case "open_screen_access_settings":
        return json("null");
      case "available_update":
        return json(this.update === null ? "null" : JSON.stringify({ version: this.update }));
      case "check_for_update":
        if (this.updatesBySystem) return reject(updatesBySystem);
        if ("reject" in this.checkFinds) return reject(this.checkFinds.reject);
        this.update = this.checkFinds.version;
        return json(this.update === null ? "null" : JSON.stringify({ version: this.update }));
      case "install_update":
        if (this.updatesBySystem) return reject(updatesBySystem);
        if (this.update === null)
          return reject("Es liegt kein Update vor. Bitte zuerst nach Updates suchen.");
        // A successful install never answers; the held call stands for it.
        return this.installRejection === null ? json("null") : reject(this.installRejection);
      default:
        return null;
    }
  }
}
